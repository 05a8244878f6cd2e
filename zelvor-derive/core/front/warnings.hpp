// The derive's warnings: parameters that make a broken field, and helper attributes given
// twice. The derive still expands; emit/diagnostics.hpp carries each to the compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front/params.hpp"
#include "num/numtheory.hpp"
#include "text/diagnostics.hpp"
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
// The orders are checked against at most this many primes of m - 1 (the checks cost about the
// product's bits per halving of the list).
constexpr std::size_t kMaxOrderPrimes = 16;

// What the derive's checks find about the field of a record with a field modulus, each found
// once: the warnings and zelvor-expand --explain read them from here.
struct ParamChecks {
  numtheory::Primality primality;  // of m, by Baillie-PSW
  // The primes of m - 1 the orders are checked against: the smallest odd ones below
  // kWarnTrialBound, at most kMaxOrderPrimes of them (2 is the residue check); `rest` is m - 1
  // with every prime below the bound divided out, and `all_small` says none was dropped.
  std::vector<BigUint> order_primes;
  BigUint rest;
  bool all_small = false;
  // For a prime m only: whether g mod m is a quadratic non-residue (its Jacobi symbol is -1),
  // and the primes of order_primes whose subgroup g lies in (all of them when g is 0 mod m).
  bool nonresidue = false;
  std::vector<BigUint> missed;
};
ParamChecks check_params(const Params& params);

// The warnings for the field `struct_name` of `params` (a field modulus) and its `checks`, in
// the order of the attributes: the modulus, the generator, then every repeated helper
// attribute. A composite modulus draws only its own warning: a ring that is not a field has no
// generator to suggest. The generator warnings suggest `smallest_generator` when it is given (a
// full check of m - 1 has proved it the smallest), otherwise what the derive's bounded search
// finds.
std::vector<ParamWarning> parameter_warnings(
    std::string_view struct_name, const Params& params, const ParamChecks& checks,
    std::optional<std::uint32_t> smallest_generator = std::nullopt);

// The compile error of an attribute given more than once whose second one is an error by
// attributes::repeated_rule (the companion's lists), at that second one; the others' later ones
// are warnings of parameter_warnings.
std::optional<CompileError> repeated_attribute_error(const Given& given);

// Why the primality test found a number composite, in the words of messages.hpp ("divisible by
// 7"): the warning of a composite modulus and --explain's report both say it so. Empty for a
// prime, and for a number below 2, which is composite for no reason worth a word.
std::string composite_reason(const numtheory::Primality& primality);

}  // namespace zelvor
