// A field's parameters: the helper attributes read once from the parsed item, each with where it
// was given and how often, and what follows from them. The entry, the emitters, the warnings and
// zelvor-expand read this record; nothing else reads a helper attribute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front/byte_order.hpp"
#include "front/item.hpp"
#include "front/meta.hpp"
#include "num/bigint.hpp"
#include "text/diagnostics.hpp"
#include "text/span.hpp"

namespace zelvor {

// One helper attribute as the derive read it: the first readable one of its name counts.
struct Given {
  std::string_view name;        // attributes.hpp's name of it
  SpanId span = kCallSite;      // the first one's value: its string literal
  std::string text;             // the first one's string value, as written
  std::vector<SpanId> ignored;  // the values of the later ones of the same name, in order
  std::size_t count() const { return 1 + ignored.size(); }
};

// Its value, parsed.
template <typename T>
struct Attr : Given {
  T value;
};

// How `sqrt` finds a root: m = 3 (mod 4) needs only a fixed power, self^((m + 1) / 4); any other
// odd m takes Tonelli-Shanks from w = self^((t - 1) / 2), which is `ONE` when t = 1 (m = 2^s + 1).
enum class SqrtForm { FixedPower, TonelliShanks, TonelliShanksOne };

// The arithmetic the derive emits: the default, or the one `#[PrimeFieldArithmetic =
// "constant-time"]` selects, with no branch or memory access that depends on a value and the
// limb rule 2^(64N) > m.
enum class Arithmetic { Default, ConstantTime };

// The record.
struct Params {
  // The attributes as given, and what follows from them.
  Params(Attr<BigUint> modulus, Attr<BigUint> generator, Attr<ByteOrder> endianness,
         Attr<Arithmetic> arithmetic);

  Attr<BigUint> modulus;
  Attr<BigUint> generator;  // as written: it may be at or above the modulus
  Attr<ByteOrder> endianness;
  // Optional: when it is not given, the default at the call site, with an empty text.
  Attr<Arithmetic> arithmetic;
  // The compile error of an arithmetic attribute the derive cannot read (an unknown value, a
  // list, a value that is not a string), which the entry reports before the shape checks:
  // without the arithmetic the limb count is unknown.
  std::optional<CompileError> arithmetic_error;

  // The limb count N: the smallest n >= 1 with 2^(64n) >= 2m, or with 2^(64n) > m under the
  // constant-time arithmetic.
  std::size_t limbs = 1;

  bool constant_time() const { return arithmetic.value == Arithmetic::ConstantTime; }
  // Whether 2m <= 2^(64N): a sum or a double of two values below m leaves no carry out of the
  // top limb. Always so under the default limb rule.
  bool spare_top_bit = true;
  // Whether the top limb of m is at most 2^63 - 2, so that the product can run without the
  // words above the top limb (the carry-saving Montgomery product).
  bool carry_free_product = true;

  // Whether the modulus can make a field at all: Montgomery arithmetic needs it odd, the
  // constants need a field, so above 2. The rest is set only when it can; each is computed here
  // once, and the emitters, the warnings and zelvor-expand --explain read it from here.
  bool field_modulus = false;
  BigUint generator_residue;       // g mod m
  std::uint32_t modulus_bits = 0;  // MODULUS_BITS
  std::uint32_t shave_bits = 0;    // REPR_SHAVE_BITS: 64 limbs - modulus_bits
  std::uint32_t s = 0;             // m - 1 = 2^s * t, t odd
  BigUint t;
  SqrtForm sqrt = SqrtForm::FixedPower;
  // The exponents of the emitted fixed powers: `invert` is self^(m - 2); `sqrt` raises self to
  // (m + 1) / 4 for a fixed power, to (t - 1) / 2 for w in Tonelli-Shanks, and to nothing when
  // w is ONE (sqrt_exponent 0).
  BigUint inversion_exponent;
  BigUint sqrt_exponent;
  // Montgomery's constants: R = 2^(64 limbs) mod m, R^2 mod m, and -(m^-1) mod 2^64.
  BigUint r;
  BigUint r2;
  std::uint64_t inv = 0;

  // The companion derive's own attributes, when it has read them (read_extras_attrs); the main
  // derive never reads them.
  std::optional<Given> extras_skip;  // PrimeFieldExtrasSkip
  std::optional<Given> extras_with;  // PrimeFieldExtrasWith

  // The attributes given, in the order of attributes::kExtrasHelpers, for what concerns each
  // one alike: a second one given (parameter_warnings and repeated_attribute_error,
  // front/warnings.hpp).
  std::vector<const Given*> given() const;

  // Throws the stop of a modulus that makes no field, at its literal; after the shape checks,
  // so that a struct of the wrong shape gets its compile error first.
  void require_field_modulus() const;
};

// The record of `item`: the three attributes in the order of their stops, each read by
// fetch_attr and parsed, then what follows from them. Throws Stop for a missing attribute (at the
// call site), one of another shape, a number that is not one or above the size limit, and a
// byte order that is neither "big" nor "little" (each at the attribute's value).
Params read_params(const Item& item);

// Reads the companion derive's own attributes from `item` into `params.extras_skip` and
// `params.extras_with` (each nullopt when it is not given). Reading one throws Stop("attribute
// {name} should be a string") at its value for any other shape. Read after the checks the main
// derive reports too, since the companion stays quiet where the main derive stops.
void read_extras_attrs(const Item& item, Params& params);

// The record for values with no attributes behind them (every span the call site), as tests and
// benchmarks call the emitters.
Params params_of(BigUint modulus, BigUint generator, ByteOrder endianness,
                 Arithmetic arithmetic = Arithmetic::Default);

// The first readable attribute named `name` (one of attributes.hpp's names) among `metas`: its
// string value and the span of its literal, and the spans of the others of that name; nullopt
// if there is none. Throws Stop("attribute {name} should be a string") at its value for any
// other shape of that first one.
std::optional<Given> fetch_attr(std::string_view name, const std::vector<MetaAttr>& metas);

// The smallest n >= 1 with 2^(64n) >= 2m; under the constant-time arithmetic, whose operations
// keep the carry out of the top limb, the smallest with 2^(64n) > m.
std::size_t limb_count(const BigUint& modulus, Arithmetic arithmetic = Arithmetic::Default);

// The text of the arithmetic attribute's one accepted value.
inline constexpr std::string_view kConstantTime = "constant-time";

}  // namespace zelvor
