// The companion derive: its opt-out list, the emitted items, and its entry, which must never
// add a second report to what the main derive says about the same item.
#include "emit/extras.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundary/entry.hpp"
#include "emit/repr.hpp"
#include "front/lexer.hpp"
#include "front/literals.hpp"
#include "golden.hpp"
#include "text/stop.hpp"
#include "text/tokens.hpp"

namespace zelvor {
namespace {

const Token kFp = Token::ident("Fp");

// Whether the printed tokens hold the tokens of `rust`, a run of Rust text.
bool holds(const std::string& printed, const std::string& rust) {
  // Lexing and printing `rust` gives it the same spacing as the printed output, so the layout of
  // the expected text does not matter. The search is on text and can also match inside a longer
  // name, which makes the checks that something is absent stricter.
  return printed.find(print(lex(rust))) != std::string::npos;
}

ExtrasSkip skip_of(const std::string& text) {
  // For lists that should be valid: an unknown name fails the test here, but the parsed list is
  // still returned so the caller can go on.
  ExtrasSkipParse parsed = parse_extras_skip(text);
  EXPECT_FALSE(parsed.unknown) << text;
  return parsed.skip;
}

TEST(ExtrasSkipParse, TakesTheNamesOfTheItems) {
  // Blanks and tabs around a name are dropped, and so are the empty entries left by a double or
  // trailing comma.
  ExtrasSkip skip = skip_of(" Hash,Display ,, From<u8>,\tFrom<i128> ,");
  for (const char* name : {"Hash", "Display", "From<u8>", "From<i128>"}) {
    EXPECT_TRUE(skip.skips(name)) << name;
  }
  // Leaving out single conversions touches neither their neighbours nor `From` as a whole.
  for (const char* name : {"LowerHex", "From<u16>", "From", "Div"}) {
    EXPECT_FALSE(skip.skips(name)) << name;
  }
  // `From` leaves out every conversion.
  EXPECT_TRUE(skip_of("From").skips("From<bool>"));
  EXPECT_FALSE(skip_of("").skips("Hash"));

  struct Case {
    const char* text;
    const char* unknown;
  };
  // The reported name is trimmed at its ends but otherwise kept as written. Case matters, and only
  // a comma separates, so `Display Hash` is one unknown name rather than two known ones.
  // `From<u64>` is refused because this derive does not emit that conversion.
  for (const Case& c :
       {Case{"Hash,  Debug ", "Debug"}, Case{"hash", "hash"}, Case{"From<u64>", "From<u64>"},
        Case{"Display Hash", "Display Hash"}, Case{"Hash; Display", "Hash; Display"},
        // Blanks inside a name make another name, not the one without them.
        Case{"Has h", "Has h"}, Case{"Display, Fr om", "Fr om"},
        Case{"From < i128 >", "From < i128 >"}}) {
    ExtrasSkipParse parsed = parse_extras_skip(c.text);
    // The name is read through the optional on the next line, so a missing one has to end the test
    // here.
    ASSERT_TRUE(parsed.unknown) << c.text;
    EXPECT_EQ(*parsed.unknown, c.unknown);
  }
  // The first 44 characters reach exactly to the comma after `Display`, which fixes the order at
  // the start of the list without repeating all of it.
  EXPECT_EQ(extras_skip_names().substr(0, 44), "from_decimal, from_canonical_limbs, Display,");
}

// The rules are those of the skip list: a trailing comma is fine, case counts, and a blank does
// not separate. `Serialize` is refused because this list takes the names of crates, not of traits.
TEST(ExtrasWithParse, TakesTheOptionalCrates) {
  const ExtrasWithParse serde = parse_extras_with("serde,");
  EXPECT_TRUE(serde.with.serde && !serde.with.zeroize && !serde.unknown);
  EXPECT_FALSE(parse_extras_with("").with.serde);
  for (const char* text : {"serde, Zeroize", "ser de", "serde zeroize", "Serialize"}) {
    EXPECT_TRUE(parse_extras_with(text).unknown) << text;
  }
  EXPECT_EQ(*parse_extras_with("serde, bincode").unknown, "bincode");
  EXPECT_EQ(extras_with_names(), "serde, zeroize");
}

// The constants can be checked by hand. 2^16 mod 97 is 61 and 2^48 mod 97 is 1, so 2^64 mod 97 is
// 61 again; 61^2 = 3721 leaves 35. For `inv`, 97 * 6656041676080766047 = 35 * 2^64 - 1, which is
// -1 mod 2^64.
TEST(ExtrasItems, ConstConstructorsCarryTheMontgomeryConstants) {
  // m = 97, N = 1: R = 2^64 mod 97 = 61, R^2 mod 97 = 35, -97^-1 mod 2^64.
  const std::string constants =
      "::zelvor::derive::extras::Montgomery { modulus: [97u64,], r2: [35u64,], inv: "
      "6656041676080766047u64 }";
  const Params p97 = params_of(97, 5, ReprEndianness::Little);
  Tokens tokens = const_constructors(kFp, p97, ExtrasSkip{});
  std::string text = print(tokens);
  EXPECT_TRUE(holds(text, "pub const fn from_decimal ( s : & str ) -> Fp { Fp ( " + constants +
                              " . from_decimal ( s ) ) }"))
      << text;
  EXPECT_TRUE(holds(text, "pub const fn from_canonical_limbs ( limbs : [ u64 ; 1usize ] ) -> Fp"))
      << text;
  // Two limbs for a modulus of 64 bits, limb 0 first.
  const Params goldilocks =
      params_of(*BigUint::from_decimal("18446744069414584321"), 7, ReprEndianness::Little);
  // The modulus is 2^64 - 2^32 + 1. It fills all 64 bits of one limb, and the spare bit needs a
  // second limb, whose value is 0. Without two limbs the order checked below would show nothing.
  ASSERT_EQ(goldilocks.limbs, 2u);
  text = print(const_constructors(kFp, goldilocks, skip_of("from_decimal")));
  EXPECT_FALSE(holds(text, "from_decimal"));
  EXPECT_TRUE(holds(text, "modulus : [ 18446744069414584321u64 , 0u64 , ]")) << text;
  // With both constructors left out there must be no tokens at all, not an empty `impl` block.
  EXPECT_TRUE(const_constructors(kFp, p97, skip_of("from_decimal, from_canonical_limbs")).empty());
}

TEST(ExtrasItems, Golden) {
  EXPECT_TOKENS(hash_impl(kFp, ExtrasSkip{}), R"rs(
    impl ::core::hash::Hash for Fp {
      fn hash<H: ::core::hash::Hasher>(&self, state: &mut H) {
        ::zelvor::derive::extras::hash(self, state)
      }
    }
  )rs");
  // Leaving out the other operators brings the output down to one impl that can be compared whole.
  // The two lifetimes are separate so that the operands may be borrowed for different spans of
  // time.
  EXPECT_TOKENS(reference_operators(kFp, skip_of("Sub, Mul, Neg")), R"rs(
    impl<'a, 'b> ::core::ops::Add<&'b Fp> for &'a Fp {
      type Output = Fp;
      #[inline]
      fn add(self, other: &'b Fp) -> Fp {
        ::zelvor::derive::extras::add(self, other)
      }
    }
  )rs");
  EXPECT_TOKENS(formatting_traits(kFp, skip_of("Display, LowerHex")), R"rs(
    impl ::core::fmt::UpperHex for Fp {
      fn fmt(&self, f: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result {
        ::zelvor::derive::extras::fmt_upper_hex(self, f)
      }
    }
  )rs");
  const ExtrasWith both = parse_extras_with("serde, zeroize").with;
  // `serde` covers two items that can be skipped one by one: without `Deserialize`, the call for
  // serializing stays. What zeroize emits is not affected.
  EXPECT_TOKENS(feature_impls(kFp, skip_of("Deserialize"), both), R"rs(
    ::zelvor::derive::extras::serialize_impl!(Fp);
    ::zelvor::derive::extras::zeroize_impl!(Fp);
  )rs");
  // Only what is asked for: a feature turned on elsewhere changes nothing here.
  EXPECT_TRUE(feature_impls(kFp, ExtrasSkip{}, ExtrasWith{}).empty());
  EXPECT_TOKENS(feature_impls(kFp, ExtrasSkip{}, parse_extras_with(" zeroize ").with),
                "::zelvor::derive::extras::zeroize_impl!(Fp);");
  EXPECT_TOKENS(extras_marker(kFp), "impl ::zelvor::derive::extras::ExtrasDerived for Fp {}");
  // The constants are the same three as for `from_decimal`, but the reader called here returns a
  // `Result`, and `.map(Fp)` wraps the limbs only when reading succeeded.
  EXPECT_TOKENS(from_str_impl(kFp, params_of(97, 5, ReprEndianness::Little), ExtrasSkip{}), R"rs(
    #[doc = r" Reads the decimal number as `from_decimal` does, with the reason as an error"]
    #[doc = r" where that would panic."]
    impl ::core::str::FromStr for Fp {
      type Err = ::zelvor::ParseFieldError;
      fn from_str(s: &str) -> ::core::result::Result<Fp, ::zelvor::ParseFieldError> {
        ::zelvor::derive::extras::Montgomery { modulus: [97u64,], r2: [35u64,], inv: 6656041676080766047u64 }
          .parse_decimal(s).map(Fp)
      }
    }
  )rs");
  EXPECT_TRUE(
      from_str_impl(kFp, params_of(97, 5, ReprEndianness::Little), skip_of("FromStr")).empty());
}

// Small unsigned types and `bool` go through u64, signed ones through i64, and the 128-bit types
// have helpers of their own. `usize` and `isize` are cast with `as`, because Rust has no `From`
// that turns them into u64 or i64.
TEST(ExtrasItems, ConversionsWidenEachTypeToItsHelper) {
  std::string text = print(integer_conversions(kFp, ExtrasSkip{}));
  EXPECT_TRUE(holds(text, R"rs(
    impl ::core::convert::From<u8> for Fp {
      #[inline]
      fn from(v: u8) -> Fp {
        ::zelvor::derive::extras::from_u64(u64::from(v))
      }
    }
  )rs"));
  for (const char* want :
       {"fn from(v: u128) -> Fp { ::zelvor::derive::extras::from_u128(v) }",
        "fn from(v: usize) -> Fp { ::zelvor::derive::extras::from_u64(v as u64) }",
        "fn from(v: bool) -> Fp { ::zelvor::derive::extras::from_u64(u64::from(v)) }",
        "fn from(v: i32) -> Fp { ::zelvor::derive::extras::from_i64(i64::from(v)) }",
        "fn from(v: i128) -> Fp { ::zelvor::derive::extras::from_i128(v) }",
        "fn from(v: isize) -> Fp { ::zelvor::derive::extras::from_i64(v as i64) }"}) {
    EXPECT_TRUE(holds(text, want)) << want;
  }
  // u64 is the main derive's.
  EXPECT_FALSE(holds(text, "From<u64>"));
  EXPECT_TRUE(integer_conversions(kFp, skip_of("From")).empty());
  text = print(integer_conversions(kFp, skip_of("From<bool>")));
  EXPECT_FALSE(holds(text, "bool"));
  EXPECT_TRUE(holds(text, "From<i8>"));
}

// `/` takes its operands as two values, a value and a reference, or two references, and `/=` takes
// a value or a reference on the right. `Div` and `DivAssign` are separate names in the skip list.
TEST(ExtrasItems, DivisionComesInFiveForms) {
  std::string text = print(division(kFp, ExtrasSkip{}));
  for (const char* want :
       {"impl ::core::ops::Div for Fp", "impl<'r> ::core::ops::Div<&'r Fp> for Fp",
        "impl<'a, 'b> ::core::ops::Div<&'b Fp> for &'a Fp", "impl ::core::ops::DivAssign for Fp",
        "impl<'r> ::core::ops::DivAssign<&'r Fp> for Fp"}) {
    EXPECT_TRUE(holds(text, want)) << want;
  }
  // `#[track_caller]` is part of the expected text: it passes on the place of the user's `/=`, so
  // that a panic can be reported there and not inside the generated code.
  EXPECT_TRUE(holds(text,
                    "#[track_caller] fn div_assign(&mut self, other: Fp) { *self = "
                    "::zelvor::derive::extras::div(self, &other); }"));
  text = print(division(kFp, skip_of("Div")));
  // The `<` keeps the search from matching `DivAssign`, which begins with the same letters and has
  // to stay.
  EXPECT_FALSE(holds(text, "::core::ops::Div<"));
  EXPECT_TRUE(holds(text, "DivAssign"));
}

// 2^255 - 19: four limbs.
const std::string k255 =
    "57896044618658097711785492504343953926634992332820282019728792003956564819949";

// Builds the three attributes the main derive needs; `more` comes after them, and the caller adds
// the struct. The generator is 2 for every modulus, even where it does not generate the group: mod
// 7 its order is 3, as 2^3 = 8 = 1. That does not stop an expansion.
std::string attrs(const std::string& modulus, const std::string& more = "") {
  return "#[PrimeFieldModulus = \"" + modulus +
         "\"] #[PrimeFieldGenerator = \"2\"] #[PrimeFieldReprEndianness = \"little\"] " + more;
}

TEST(ExtrasEntry, AddsNothingWhereTheMainDeriveStops) {
  // Each item fails for its own reason: no attributes, a modulus that is no number, an even
  // modulus, no byte order. The last one has a fault in each derive's attributes, and only the
  // main derive's may be reported.
  for (const std::string& source :
       {std::string("struct Fp([u64; 1]);"), attrs("x") + "struct Fp([u64; 1]);",
        attrs("4") + "struct Fp([u64; 1]);",
        std::string(
            "#[PrimeFieldModulus = \"7\"] #[PrimeFieldGenerator = \"3\"] struct Fp([u64; 1]);"),
        // Its own attribute is not read then.
        attrs("x", "#[PrimeFieldExtrasSkip = \"Nope\"]") + "struct Fp([u64; 1]);"}) {
    SCOPED_TRACE(source);
    // The main derive reports these by throwing. The companion, run on the same item, has to
    // return normally with nothing, or the user would read about one mistake twice.
    EXPECT_THROW(prime_field(lex(source)), Stop);
    const Expansion extras = prime_field_extras(lex(source));
    EXPECT_TRUE(extras.tokens.empty());
    EXPECT_TRUE(extras.notes.empty());
  }
}

TEST(ExtrasEntry, RepeatsTheMainDerivesCompileError) {
  // Here the main derive answers with tokens instead of a Stop: five limbs where 2^255 - 19 takes
  // four, an enum, a `pub` field, a generic struct. The third item also has a bad skip list, and
  // the main derive's error still comes first.
  for (const std::string& source :
       {attrs(k255) + "struct Fp([u64; 5]);", attrs("7") + "enum Fp { A }",
        attrs("7", "#[PrimeFieldExtrasSkip = \"Nope\"]") + "struct Fp(pub [u64; 1]);",
        attrs("7") + "struct Fp<T>([u64; 1]);"}) {
    SCOPED_TRACE(source);
    // Both entries get the same lexed tokens, so their spans can be compared directly.
    const Tokens input = lex(source);
    const Expansion main = prime_field(input);
    const Expansion extras = prime_field_extras(input);
    // A compile error is three tokens: the macro's name, the `!` and the group with the message.
    // The loop below relies on that count.
    ASSERT_TRUE(main.tokens.size() == 3 && main.tokens[0].is_ident("compile_error"));
    EXPECT_EQ(extras.tokens, main.tokens);
    // The place has to agree as well as the text, since the same words at another spot would read
    // as a second error.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(extras.tokens[i].span, main.tokens[i].span);
    ASSERT_EQ(extras.notes.size(), 1u);
    // `at` throws when the main derive left no note, so the plain index on the next line is in
    // range.
    EXPECT_EQ(extras.notes[0].text, main.notes.at(0).text);
    EXPECT_EQ(extras.notes[0].span, main.notes[0].span);
  }
}

// The message of a compile error and its span, or "" for any other output; its note says the
// same.
std::pair<std::string, SpanId> compile_error_of(const Expansion& expansion) {
  const Tokens& out = expansion.tokens;
  // The size is tested before any token is read, so other output, an empty one included, gives the
  // empty message.
  if (out.size() != 3 || !out[0].is_ident("compile_error")) return {"", kCallSite};
  // The message is the first token inside the macro's group. It is still a quoted literal, so it
  // is decoded before being compared; one that cannot be decoded becomes the empty message.
  std::pair<std::string, SpanId> error{string_literal_value(out[2].children[0].text).value_or(""),
                                       out[2].span};
  EXPECT_EQ(expansion.notes.size(), 1u);
  if (expansion.notes.size() == 1) {
    EXPECT_EQ(expansion.notes[0].text, error.first);
    EXPECT_EQ(expansion.notes[0].span, error.second);
  }
  return error;
}

TEST(ExtrasEntry, ReportsItsOwnAttributeAtItsLiteral) {
  SpanTable spans;
  // The first list also holds the unknown name `Debug`, yet the error expected below is the one
  // about the repeated attribute, so that check takes precedence.
  const std::string source = attrs("7") +
                             "#[PrimeFieldExtrasSkip = \"Hash, Debug\"] "
                             "#[PrimeFieldExtrasSkip = \"Display\"] struct Fp([u64; 1]);";
  const Tokens input = lex(source, &spans);
  auto [message, span] = compile_error_of(prime_field_extras(input));
  EXPECT_EQ(message,
            "PrimeFieldExtrasSkip is given more than once; list every name in the first one");
  // The next line uses span - 1 as an index into the table, which makes sense only for a span that
  // came from the source.
  ASSERT_NE(span, kCallSite);
  // Spans count from 1 in the table and columns count from 1 in the line, hence the - 1 and the +
  // 1. The error has to point at the second literal, the one that is too many.
  EXPECT_EQ(spans[span - 1].column, source.find("\"Display\"") + 1);

  std::tie(message, span) = compile_error_of(
      prime_field_extras(lex(attrs("7") + "#[PrimeFieldExtrasSkip = \"Hash, Debug\"] "
                                          "struct Fp([u64; 1]);")));
  // 86 characters take in the wording and the start of the list of names. The list itself can grow
  // at its end without touching this test.
  EXPECT_EQ(message.substr(0, 86),
            "PrimeFieldExtrasSkip has no item `Debug`; it takes a comma-separated list of: "
            "from_dec");

  // The same two faults in the other attribute: the repetition is reported ahead of the unknown
  // `json`, again at the second literal.
  const std::string with = attrs("7") +
                           "#[PrimeFieldExtrasWith = \"serde, json\"] "
                           "#[PrimeFieldExtrasWith = \"zeroize\"] struct Fp([u64; 1]);";
  const Tokens with_input = lex(with, &spans);
  std::tie(message, span) = compile_error_of(prime_field_extras(with_input));
  EXPECT_EQ(message,
            "PrimeFieldExtrasWith is given more than once; list every name in the first one");
  EXPECT_EQ(spans[span - 1].column, with.find("\"zeroize\"") + 1);
  std::tie(message, span) = compile_error_of(prime_field_extras(
      lex(attrs("7") + "#[PrimeFieldExtrasWith = \"serde, json\"] struct Fp([u64; 1]);")));
  EXPECT_EQ(message,
            "PrimeFieldExtrasWith has no crate `json`; it takes a comma-separated list of: serde, "
            "zeroize");

  // An attribute that is not a string ends in a Stop instead of a compile error. The inner `catch`
  // checks the message and throws again, because EXPECT_THROW has to see the exception as well.
  EXPECT_THROW(
      try {
        prime_field_extras(lex(attrs("7") + "#[PrimeFieldExtrasSkip(Hash)] struct Fp([u64; 1]);"));
      } catch (const Stop& stop) {
        EXPECT_EQ(stop.message(), "attribute PrimeFieldExtrasSkip should be a string");
        throw;
      },
      Stop);
}

TEST(ExtrasEntry, EmitsTheMarkerFirstAndTheSkipLeavesOut) {
  const Tokens out = prime_field_extras(lex(attrs("97", "#[PrimeFieldExtrasSkip = \"Hash\"]") +
                                            "struct Fp([u64; 1]);"))
                         .tokens;
  const std::string text = print(out);
  // Position 0 means that nothing may be emitted ahead of the marker.
  EXPECT_EQ(text.find(print(lex("impl ::zelvor::derive::extras::ExtrasDerived for Fp {}"))), 0u);
  EXPECT_FALSE(holds(text, "Hash"));
  // Without PrimeFieldExtrasWith the crates' impls stay out, and asking for one of them below must
  // not bring in the other.
  EXPECT_FALSE(holds(text, "zeroize_impl"));
  const std::string with =
      print(prime_field_extras(
                lex(attrs("97", "#[PrimeFieldExtrasWith = \"zeroize\"]") + "struct Fp([u64; 1]);"))
                .tokens);
  EXPECT_TRUE(holds(with, "zeroize_impl"));
  EXPECT_FALSE(holds(with, "serialize_impl"));
  // The main derive ignores the companion's attribute.
  EXPECT_EQ(
      prime_field(lex(attrs("97", "#[PrimeFieldExtrasSkip = \"Nope\"]") + "struct Fp([u64; 1]);"))
          .tokens,
      prime_field(lex(attrs("97") + "struct Fp([u64; 1]);")).tokens);
}

}  // namespace
}  // namespace zelvor
