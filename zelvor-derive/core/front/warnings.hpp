// The derive's warnings: parameters that make a broken field, and helper attributes given
// twice. The derive still expands; emit/warning_items.hpp carries each to the compiler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front/params.hpp"
#include "num/numtheory.hpp"
#include "text/span.hpp"

namespace zelvor {

struct ParamWarning {
  // What the warning is about; zelvor-expand --explain tells its own findings from these.
  enum class Kind {
    CompositeModulus,
    ZeroGenerator,
    GeneratorNotBelow,
    ResidueGenerator,
    SubgroupGenerator,
    RepeatedAttribute
  };
  std::string attr;  // the helper attribute it is about; the name the warning's use shows
  SpanId span;       // the attribute's value
  std::string note;  // what is wrong and what to write instead
  Kind kind;
};

// Trial division of m - 1 stops below this: the factors it finds (the 16 smallest odd ones)
// prove that a generator misses a subgroup, cheaply; when none is found the derive stays quiet.
constexpr std::uint32_t kWarnTrialBound = 1u << 10;

// The warnings for the field `struct_name` of `params` (a field modulus), in the order of the
// attributes: the modulus, the generator, then every repeated helper attribute. A composite
// modulus draws only its own warning: a ring that is not a field has no generator to suggest.
// The generator warnings suggest `smallest_generator` when it is given (a full check of m - 1
// has proved it the smallest), otherwise what the derive's bounded search finds.
std::vector<ParamWarning> parameter_warnings(
    std::string_view struct_name, const Params& params,
    std::optional<std::uint32_t> smallest_generator = std::nullopt);

// Why the primality test found a number composite, in the words of messages.hpp ("divisible by
// 7"): the warning of a composite modulus and --explain's report both say it so. Empty for a
// prime, and for a number below 2, which is composite for no reason worth a word.
std::string composite_reason(const numtheory::Primality& primality);

}  // namespace zelvor
