// The companion derive's items.
//
// Each body calls a generic function of `::zelvor::derive::extras` bounded by its
// `PrimeFieldExtras` trait, which `extras_marker` implements: the items need nothing else of
// the struct, so a struct without `PrimeField` fails once, at the marker. The numbers of the
// const constructors are computed here and emitted as literals for the same reason.
#include "emit/extras.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "emit/constants.hpp"
#include "text/chars.hpp"
#include "text/template.hpp"

namespace zelvor {
namespace {

// The names `PrimeFieldExtrasSkip` takes besides `From<T>` for each conversion, in output
// order; `From` stands for every conversion.
constexpr std::array<std::string_view, 17> kExtraNames = {
    "from_decimal", "from_canonical_limbs",
    "Display",      "LowerHex",
    "UpperHex",     "Hash",
    "FromStr",      "Add",
    "Sub",          "Mul",
    "Neg",          "Div",
    "DivAssign",    "From",
    "Serialize",    "Deserialize",
    "Zeroize",
};

// The integer conversions: the source type, the helper and how the value reaches it.
struct Conversion {
  // Becomes both the `T` of the emitted `From<T>` and, through `from_name`, the name that skips
  // it, so it has to be a single Rust identifier.
  std::string_view type;
  // The function of `::zelvor::derive::extras` that builds the element; its parameter type has to
  // match what `argument` evaluates to.
  std::string_view helper;
  std::string_view argument;  // Rust text over `v`
};
// `u64` is absent because the element's own conversions already implement `From<u64>`, and a
// second impl would conflict. Narrow types are widened to 64 bits and share a helper by sign, so
// `u8` and `bool` go through `from_u64` and `i8` through `from_i64`; the 128-bit types have
// helpers of their own, as their values may not fit in 64 bits.
constexpr std::array<Conversion, 12> kConversions = {{
    {"u8", "from_u64", "u64::from(v)"},
    {"u16", "from_u64", "u64::from(v)"},
    {"u32", "from_u64", "u64::from(v)"},
    {"u128", "from_u128", "v"},
    // Lossless: Rust's pointer widths are at most 64 bits.
    {"usize", "from_u64", "v as u64"},
    {"bool", "from_u64", "u64::from(v)"},
    {"i8", "from_i64", "i64::from(v)"},
    {"i16", "from_i64", "i64::from(v)"},
    {"i32", "from_i64", "i64::from(v)"},
    {"i64", "from_i64", "v"},
    {"i128", "from_i128", "v"},
    {"isize", "from_i64", "v as i64"},
}};

// Spells the name without inner blanks, as in `From<u8>`. The accepted names and the test in
// `integer_conversions` both come from here, so they cannot drift apart; a list that says `From<
// u8 >` matches nothing.
std::string from_name(const Conversion& c) { return "From<" + std::string(c.type) + ">"; }

// Every name `PrimeFieldExtrasSkip` takes, in output order.
std::vector<std::string> skip_names() {
  // Expands to 29 names: the 17 fixed ones, with the 12 conversions placed right after `From`.
  std::vector<std::string> out;
  for (std::string_view k : kExtraNames) {
    out.emplace_back(k);
    if (k != "From") continue;
    for (const Conversion& c : kConversions) out.push_back(from_name(c));
  }
  return out;
}

// The names `PrimeFieldExtrasWith` takes: the optional crates whose traits it implements.
std::vector<std::string> with_names() { return {"serde", "zeroize"}; }

// A comma-separated list of names of `known`, blanks around each, empty entries passed over.
struct NameList {
  // In the order written, repeats included; when an unknown entry ends the parse, this holds the
  // names before it.
  std::vector<std::string> names;
  std::optional<std::string> unknown;  // the first entry that is none of them, if any
};

// Cuts the text at commas, trims each entry and looks it up, stopping at the first one that is not
// known. ` Hash, ,Add` gives Hash and Add; `Hash, Foo, Add` gives Hash with `unknown` set to Foo,
// and Add is not read. Empty text gives no names and no unknown entry.
NameList parse_names(std::string_view text, const std::vector<std::string>& known) {
  NameList out;
  while (true) {
    const std::size_t comma = text.find(',');
    // Without a comma the count is `npos`, and `substr` then takes all the remaining text, which
    // is the last entry.
    std::string_view entry = text.substr(0, comma);
    while (!entry.empty() && is_blank(entry.front())) entry.remove_prefix(1);
    while (!entry.empty() && is_blank(entry.back())) entry.remove_suffix(1);
    if (!entry.empty()) {
      // Blanks only around a name: `Has h` names nothing, rather than `Hash`.
      if (std::find(known.begin(), known.end(), entry) == known.end()) {
        // Copied because `entry` is a view into the caller's text, which the result may outlive.
        out.unknown = std::string(entry);
        return out;
      }
      out.names.emplace_back(entry);
    }
    // Must be tested before the next line: `npos + 1` wraps to 0, nothing would be removed and the
    // loop would read the same entry for ever. A trailing comma is fine, as it leaves an empty
    // last entry that is passed over.
    if (comma == std::string_view::npos) return out;
    text.remove_prefix(comma + 1);
  }
}

// The separator goes in front of a name once `out` holds something, so there is none at either end
// and an empty list gives an empty string.
std::string comma_list(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& k : names) {
    if (!out.empty()) out += ", ";
    out += k;
  }
  return out;
}

// `::zelvor::derive::extras::Montgomery { modulus: [...], r2: [...], inv: ... }`.
Tokens montgomery_constants(const Params& params) {
  // Both arrays are made with `params.limbs`, so their lengths agree with each other and with the
  // element's own array. The fragment is an expression on which the callers invoke a method.
  return quote(R"rs(
    ::zelvor::derive::extras::Montgomery { modulus: $modulus, r2: $r2, inv: $inv }
  )rs",
               {{"modulus", biguint_to_u64_vec(params.modulus.value, params.limbs)},
                {"r2", biguint_to_u64_vec(params.r2, params.limbs)},
                {"inv", u64_lit(params.inv)}});
}

}  // namespace

// A conversion is skipped by its own name or by the general `From`. With `From<u8>` alone in the
// set, `From<u16>` is still emitted; with `From` in it, neither is.
bool ExtrasSkip::skips(std::string_view name) const {
  if (names_.count(name) > 0) return true;
  // The `<` belongs to the test: it keeps `FromStr`, which has a name of its own, from being
  // dropped along with the conversions. `substr` shortens its count for names under five
  // characters, so these simply fail to match.
  return name.substr(0, 5) == "From<" && names_.count(std::string_view("From")) > 0;
}

// An unknown entry does not discard the names read before it: `skip` is then filled in part, and a
// caller has to look at `unknown` before relying on it.
ExtrasSkipParse parse_extras_skip(std::string_view text) {
  ExtrasSkipParse out;
  NameList list = parse_names(text, skip_names());
  for (std::string& name : list.names) out.skip.add(std::move(name));
  out.unknown = std::move(list.unknown);
  return out;
}

// Built from the same list the parser checks against, so a name added to the tables shows up here
// too.
std::string extras_skip_names() { return comma_list(skip_names()); }

// As with the skip list, flags set before an unknown entry stay set. Naming a crate twice has the
// same effect as naming it once.
ExtrasWithParse parse_extras_with(std::string_view text) {
  ExtrasWithParse out;
  NameList list = parse_names(text, with_names());
  // `parse_names` lets through just the two names of `with_names`, so whatever is not `serde` is
  // `zeroize`. A third name added there needs its own case here, or it would switch on `zeroize`.
  for (const std::string& name : list.names) {
    (name == "serde" ? out.with.serde : out.with.zeroize) = true;
  }
  out.unknown = std::move(list.unknown);
  return out;
}

std::string extras_with_names() { return comma_list(with_names()); }

// Takes no skip list, as the marker is what the other items rest on. The name is rebuilt with the
// call-site span but keeps its text and its raw flag, so a struct named with a raw identifier is
// still spelled correctly.
Tokens extras_marker(const Token& name) {
  // At the derive's own name, where a missing `PrimeField` beside it is reported.
  return quote("impl ::zelvor::derive::extras::ExtrasDerived for $Name {}",
               {{"Name", Token::ident(name.text, kCallSite, name.raw)}});
}

// Both constructors wrap what the helper returns in `$Name(...)` with no further multiplication,
// so the helper's limbs must already be in Montgomery form. The work is done by `const` methods on
// the literal constants, because the operator traits cannot be called from a `const fn`.
Tokens const_constructors(const Token& name, const Params& params, const ExtrasSkip& skip) {
  const std::size_t limbs = params.limbs;
  const Tokens constants = montgomery_constants(params);
  Tokens methods;
  if (!skip.skips("from_decimal")) {
    append(methods, quote(R"rs(
      #[doc = r" The element whose canonical value is the decimal number `s`, written as"]
      #[doc = r" `PrimeFieldModulus` is: digits, `_` separators after the first digit and an"]
      #[doc = r" optional leading `+`. A `const fn`, for `const` and `static` items."]
      #[doc = r""]
      #[doc = r" # Panics"]
      #[doc = r""]
      #[doc = r" When `s` is empty, holds another character, or is a number not below the"]
      #[doc = r" modulus; in a `const` item that is a compile error with the reason. It takes"]
      #[doc = r" time that depends on `s`."]
      pub const fn from_decimal(s: &str) -> $Name {
        $Name($constants.from_decimal(s))
      }
    )rs",
                          {{"Name", name}, {"constants", constants}}));
  }
  // The array length in the signature is the limb count, so passing too few or too many limbs is a
  // type error and needs no check at run time.
  if (!skip.skips("from_canonical_limbs")) {
    append(methods, quote(R"rs(
      #[doc = r" The element whose canonical value has these 64-bit limbs, least significant"]
      #[doc = r" first. A `const fn`, for `const` and `static` items."]
      #[doc = r""]
      #[doc = r" # Panics"]
      #[doc = r""]
      #[doc = r" When the value is not below the modulus; in a `const` item that is a compile"]
      #[doc = r" error."]
      pub const fn from_canonical_limbs(limbs: [u64; $N]) -> $Name {
        $Name($constants.from_canonical_limbs(limbs))
      }
    )rs",
                          {{"Name", name}, {"N", usize_lit(limbs)}, {"constants", constants}}));
  }
  // With both constructors skipped there is nothing to wrap, and no empty `impl` block is emitted.
  if (methods.empty()) return {};
  return quote("impl $Name { $methods }", {{"Name", name}, {"methods", std::move(methods)}});
}

// The formatter is handed on unchanged, so width, fill and the `#` flag reach the helper, which
// decides what to do with them.
Tokens formatting_traits(const Token& name, const ExtrasSkip& skip) {
  const Template format(R"rs(
    impl ::core::fmt::$Trait for $Name {
      fn fmt(&self, f: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result {
        ::zelvor::derive::extras::$helper(self, f)
      }
    }
  )rs");
  // The first string serves twice, as the name looked up in the skip list and as the trait's
  // identifier in the output, so it must be spelled as Rust spells the trait.
  const std::pair<const char*, const char*> traits[] = {
      {"Display", "fmt_display"}, {"LowerHex", "fmt_lower_hex"}, {"UpperHex", "fmt_upper_hex"}};
  Tokens out;
  for (auto [trait, helper] : traits) {
    if (skip.skips(trait)) continue;
    format.fill_into(
        out, {{"Name", name}, {"Trait", Token::ident(trait)}, {"helper", Token::ident(helper)}});
  }
  return out;
}

// Rust requires that elements equal under `==` hash alike, so the helper and the element's
// equality have to rest on the same notion of value.
Tokens hash_impl(const Token& name, const ExtrasSkip& skip) {
  if (skip.skips("Hash")) return {};
  return quote(R"rs(
    impl ::core::hash::Hash for $Name {
      fn hash<H: ::core::hash::Hasher>(&self, state: &mut H) {
        ::zelvor::derive::extras::hash(self, state)
      }
    }
  )rs",
               {{"Name", name}});
}

// Carries its own copy of the constants instead of calling `from_decimal`, so it still compiles
// when that constructor is skipped. `map($Name)` uses the tuple struct's constructor as a function
// to wrap the limbs.
Tokens from_str_impl(const Token& name, const Params& params, const ExtrasSkip& skip) {
  if (skip.skips("FromStr")) return {};
  return quote(
      R"rs(
    #[doc = r" Reads the decimal number as `from_decimal` does, with the reason as an error"]
    #[doc = r" where that would panic."]
    impl ::core::str::FromStr for $Name {
      type Err = ::zelvor::ParseFieldError;
      fn from_str(s: &str) -> ::core::result::Result<$Name, ::zelvor::ParseFieldError> {
        $constants.parse_decimal(s).map($Name)
      }
    }
  )rs",
      {{"Name", name}, {"constants", montgomery_constants(params)}});
}

// Adds the forms with a borrowed left operand, such as `&a + &b`, which the element's own
// operators lack. Skipping `Add` here therefore removes this form alone; `a + b` and `a + &b`
// stay.
Tokens reference_operators(const Token& name, const ExtrasSkip& skip) {
  const Template binary(R"rs(
    impl<'a, 'b> ::core::ops::$Op<&'b $Name> for &'a $Name {
      type Output = $Name;
      #[inline]
      fn $op(self, other: &'b $Name) -> $Name {
        ::zelvor::derive::extras::$op(self, other)
      }
    }
  )rs");
  const std::pair<const char*, const char*> ops[] = {
      {"Add", "add"}, {"Sub", "sub"}, {"Mul", "mul"}};
  Tokens out;
  for (auto [op_trait, op] : ops) {
    if (skip.skips(op_trait)) continue;
    binary.fill_into(out,
                     {{"Name", name}, {"Op", Token::ident(op_trait)}, {"op", Token::ident(op)}});
  }
  // Apart from the loop because negation takes one operand and the binary template would not fit.
  if (!skip.skips("Neg")) {
    append(out, quote(R"rs(
      impl<'a> ::core::ops::Neg for &'a $Name {
        type Output = $Name;
        #[inline]
        fn neg(self) -> $Name {
          ::zelvor::derive::extras::neg(self)
        }
      }
    )rs",
                      {{"Name", name}}));
  }
  return out;
}

// The three `Div` and two `DivAssign` impls all lead to the one `div` helper and differ just in
// what they borrow for it. `#[track_caller]` hands on the location of the division in the user's
// code, so a panic for a zero divisor can be reported there.
Tokens division(const Token& name, const ExtrasSkip& skip) {
  Tokens out;
  if (!skip.skips("Div")) {
    append(out, quote(R"rs(
      #[doc = r" Multiplies by the inverse; panics when the divisor is zero."]
      impl ::core::ops::Div for $Name {
        type Output = $Name;
        #[inline]
        #[track_caller]
        fn div(self, other: $Name) -> $Name {
          ::zelvor::derive::extras::div(&self, &other)
        }
      }

      #[doc = r" Multiplies by the inverse; panics when the divisor is zero."]
      impl<'r> ::core::ops::Div<&'r $Name> for $Name {
        type Output = $Name;
        #[inline]
        #[track_caller]
        fn div(self, other: &'r $Name) -> $Name {
          ::zelvor::derive::extras::div(&self, other)
        }
      }

      #[doc = r" Multiplies by the inverse; panics when the divisor is zero."]
      impl<'a, 'b> ::core::ops::Div<&'b $Name> for &'a $Name {
        type Output = $Name;
        #[inline]
        #[track_caller]
        fn div(self, other: &'b $Name) -> $Name {
          ::zelvor::derive::extras::div(self, other)
        }
      }
    )rs",
                      {{"Name", name}}));
  }
  // These impls call the helper and not the `/` operator, so `/=` keeps working when `Div` is
  // skipped, and the other way round.
  if (!skip.skips("DivAssign")) {
    append(out, quote(R"rs(
      #[doc = r" Multiplies by the inverse; panics when the divisor is zero."]
      impl ::core::ops::DivAssign for $Name {
        #[inline]
        #[track_caller]
        fn div_assign(&mut self, other: $Name) {
          *self = ::zelvor::derive::extras::div(self, &other);
        }
      }

      #[doc = r" Multiplies by the inverse; panics when the divisor is zero."]
      impl<'r> ::core::ops::DivAssign<&'r $Name> for $Name {
        #[inline]
        #[track_caller]
        fn div_assign(&mut self, other: &'r $Name) {
          *self = ::zelvor::derive::extras::div(self, other);
        }
      }
    )rs",
                      {{"Name", name}}));
  }
  return out;
}

// One impl per table row that is not skipped. For `u8` the body becomes `from_u64(u64::from(v))`;
// for `i64` it is `from_i64(v)`.
Tokens integer_conversions(const Token& name, const ExtrasSkip& skip) {
  const Template from(R"rs(
    impl ::core::convert::From<$T> for $Name {
      #[inline]
      fn from(v: $T) -> $Name {
        ::zelvor::derive::extras::$helper($argument)
      }
    }
  )rs");
  Tokens out;
  for (const Conversion& c : kConversions) {
    if (skip.skips(from_name(c))) continue;
    // The argument is lexed with `quote` because it can be several tokens, as in `v as u64`, while
    // the type and the helper are single identifiers.
    from.fill_into(out, {{"Name", name},
                         {"T", Token::ident(std::string(c.type))},
                         {"helper", Token::ident(std::string(c.helper))},
                         {"argument", quote(c.argument)}});
  }
  return out;
}

// Emits macro calls instead of impls, so the output itself never names the `serde` or `zeroize`
// crates. An impl appears only when its crate was asked for and its trait is not skipped.
Tokens feature_impls(const Token& name, const ExtrasSkip& skip, const ExtrasWith& with) {
  const Template call("::zelvor::derive::extras::$macro!($Name);");
  // `trait` is used for the skip test alone; the output holds just the `macro` name and the
  // struct.
  struct Impl {
    const char* trait;
    const char* macro;
    bool asked;
  };
  // One `serde` request covers two traits, which can still be skipped one by one: asking for
  // `serde` and skipping `Deserialize` leaves `Serialize`.
  const Impl impls[] = {{"Serialize", "serialize_impl", with.serde},
                        {"Deserialize", "deserialize_impl", with.serde},
                        {"Zeroize", "zeroize_impl", with.zeroize}};
  Tokens out;
  for (const Impl& i : impls) {
    if (!i.asked || skip.skips(i.trait)) continue;
    call.fill_into(out, {{"Name", name}, {"macro", Token::ident(i.macro)}});
  }
  return out;
}

// Skipped groups come back as empty token lists and add nothing to the result, so no push needs a
// condition. With everything skipped, the marker remains.
Tokens prime_field_extras_impl(const Token& name, const Params& params, const ExtrasSkip& skip,
                               const ExtrasWith& with) {
  std::vector<Tokens> pieces;
  pieces.reserve(9);
  pieces.push_back(extras_marker(name));
  pieces.push_back(const_constructors(name, params, skip));
  pieces.push_back(formatting_traits(name, skip));
  pieces.push_back(hash_impl(name, skip));
  pieces.push_back(from_str_impl(name, params, skip));
  pieces.push_back(reference_operators(name, skip));
  pieces.push_back(division(name, skip));
  pieces.push_back(integer_conversions(name, skip));
  pieces.push_back(feature_impls(name, skip, with));
  return concat(std::move(pieces));
}

}  // namespace zelvor
