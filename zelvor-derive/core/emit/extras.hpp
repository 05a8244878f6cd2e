// The companion derive's items: const constructors, formatting, hashing, operators on
// references, division, integer conversions and the feature-dependent serde and zeroize impls.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "front/params.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// The items `PrimeFieldExtrasSkip` leaves out, by the names it takes (`kExtraNames`).
class ExtrasSkip {
 public:
  // Whether the item of this name is left out; `From<T>` is left out by `From` as well.
  bool skips(std::string_view name) const;
  void add(std::string name) { names_.insert(std::move(name)); }

 private:
  std::set<std::string, std::less<>> names_;
};

// The value of `PrimeFieldExtrasSkip`: names separated by commas, blanks around them ignored, empty
// entries passed over. `unknown` holds the first entry that names no item, as written between
// its blanks.
struct ExtrasSkipParse {
  ExtrasSkip skip;
  std::optional<std::string> unknown;
};
ExtrasSkipParse parse_extras_skip(std::string_view text);

// The names `PrimeFieldExtrasSkip` takes, comma-separated, for the error about another.
std::string extras_skip_names();

// What `PrimeFieldExtrasWith` asks for: the traits of optional crates, which the companion
// implements only when asked, so that a feature of zelvor's turned on by another crate of the
// build never changes what it emits.
struct ExtrasWith {
  bool serde = false;    // Serialize and Deserialize
  bool zeroize = false;  // Zeroize
};
// Its value: `serde` and `zeroize`, comma-separated, as `PrimeFieldExtrasSkip`'s names are.
struct ExtrasWithParse {
  ExtrasWith with;
  std::optional<std::string> unknown;
};
ExtrasWithParse parse_extras_with(std::string_view text);
// The names `PrimeFieldExtrasWith` takes, comma-separated.
std::string extras_with_names();

// `impl ::zelvor::derive::extras::ExtrasDerived for $Name {}`: the one item that needs
// `PrimeField` on the struct, so that without it there is one error.
Tokens extras_marker(const Token& name);
// `impl $Name { pub const fn from_decimal …; pub const fn from_canonical_limbs … }`, with the
// constants of the Montgomery conversion as literals; empty when both are skipped.
Tokens const_constructors(const Token& name, const Params& params, const ExtrasSkip& skip);
// Display, LowerHex, UpperHex.
Tokens formatting_traits(const Token& name, const ExtrasSkip& skip);
// Hash, from the canonical bytes.
Tokens hash_impl(const Token& name, const ExtrasSkip& skip);
// FromStr, in from_decimal's grammar, with the Montgomery constants as literals.
Tokens from_str_impl(const Token& name, const Params& params, const ExtrasSkip& skip);
// `&a + &b`, `&a - &b`, `&a * &b`, `-&a`.
Tokens reference_operators(const Token& name, const ExtrasSkip& skip);
// Div and DivAssign with an owned or borrowed right operand, and `&a / &b`.
Tokens division(const Token& name, const ExtrasSkip& skip);
// From for the integer types other than u64, and bool.
Tokens integer_conversions(const Token& name, const ExtrasSkip& skip);
// The calls of zelvor's macros that implement serde's traits and Zeroize, for what `with` asks
// and `skip` keeps; each call is a compile error naming zelvor's feature when it is off.
Tokens feature_impls(const Token& name, const ExtrasSkip& skip, const ExtrasWith& with);

// Every item of the companion derive, in output order.
Tokens prime_field_extras_impl(const Token& name, const Params& params, const ExtrasSkip& skip,
                               const ExtrasWith& with);

}  // namespace zelvor
