// The derive entry: its stops in order, compile errors as the whole output, and the order of
// the generated pieces.
#include "boundary/entry.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "emit/constants.hpp"
#include "emit/element.hpp"
#include "emit/repr.hpp"
#include "emit/sqrt.hpp"
#include "front/item.hpp"
#include "front/lexer.hpp"
#include "front/literals.hpp"
#include "golden.hpp"
#include "text/stop.hpp"
#include "text/tokens.hpp"

namespace zelvor {
namespace {

// 2^255 - 19 and 2^256 - 2^32 - 977: 4 and 5 limbs.
const std::string k255 =
    "57896044618658097711785492504343953926634992332820282019728792003956564819949";
// 256 bits would fill four limbs exactly, yet the derive asks for a fifth: its addition keeps no
// carry out of the top limb, so the modulus must leave a spare bit.
const std::string k256 =
    "115792089237316195423570985008687907853269984665640564039457584007908834671663";

// Writes the three attributes in a fixed order on one line, with a blank at the end so that an
// item can follow directly. The values go in unescaped. EntryWarnings computes a column from this
// text, which works only as long as it holds no line break.
std::string attrs(const std::string& modulus, const std::string& generator = "2",
                  const std::string& endianness = "little") {
  return "#[PrimeFieldModulus = \"" + modulus + "\"] #[PrimeFieldGenerator = \"" + generator +
         "\"] #[PrimeFieldReprEndianness = \"" + endianness + "\"] ";
}

// The stop `prime_field` throws for `source`, or "<no stop>".
std::string stop_of(const std::string& source) {
  // Lexing happens outside the try block, so a Stop thrown by the lexer would escape and fail the
  // test instead of being taken for one of prime_field's.
  Tokens input = lex(source);
  try {
    prime_field(input);
  } catch (const Stop& stop) {
    return stop.message();
  }
  return "<no stop>";
}

// The checks run one after another and the first to fail decides the message: the item's syntax,
// the modulus, the generator, then the byte order.
TEST(EntryStops, RunInTheirOrder) {
  struct Case {
    std::string source;
    std::string message;
  };
  const std::string kSupplyModulus = "Please supply a PrimeFieldModulus attribute";
  const std::string kSupplyGenerator = "Please supply a PrimeFieldGenerator attribute";
  const std::string kSupplyEndianness = "Please supply a PrimeFieldReprEndianness attribute";
  // The message ends in a literal `()` for whatever value was given, so one text serves the cases
  // for `Big`, `le` and ` little` alike.
  const std::string kBadEndianness = "PrimeFieldReprEndianness should be 'big' or 'little': ()";
  const std::string kInvalid = "invalid digit found in string";
  const std::string kEmpty = "cannot parse integer from empty string";
  const std::string kStruct = "struct Fp([u64; 1]);";
  // Several inputs hold two faults to pin the order: modulus "x" with a malformed generator
  // reports the modulus, and generator "_2" with byte order "middle" reports the generator. An
  // attribute whose value is a name, such as `some_constant`, counts as absent, while a number or
  // a list is an attribute of the wrong kind. For "+" the sign is taken off first, so the
  // complaint is about an empty string.
  const Case cases[] = {
      // Step 1.
      {"fn f() {}",
       "called `Result::unwrap()` on an `Err` value: expected one of: `struct`, `enum`, `union`"},
      {attrs("7") + "struct Fp([u64; 1])",
       "called `Result::unwrap()` on an `Err` value: expected one of: `where`, `;`"},
      // Step 2, whatever the item's shape.
      {kStruct, kSupplyModulus},
      {"enum Fp { A }", kSupplyModulus},
      {"union Fp { a: u64 }", kSupplyModulus},
      {"/// Doc.\n#[repr(C)] #[PrimeFieldGenerator = \"2\"] " + kStruct, kSupplyModulus},
      {"#[PrimeFieldModulus = some_constant] " + kStruct, kSupplyModulus},
      {"#[PrimeFieldModulus = 7] " + kStruct, "attribute PrimeFieldModulus should be a string"},
      {"#[PrimeFieldModulus(\"7\")] " + kStruct, "attribute PrimeFieldModulus should be a string"},
      {"#[PrimeFieldModulus] " + kStruct, "attribute PrimeFieldModulus should be a string"},
      {attrs("0x73") + kStruct, "PrimeFieldModulus should be a number: " + kInvalid},
      {attrs("-7") + kStruct, "PrimeFieldModulus should be a number: " + kInvalid},
      {attrs("") + kStruct, "PrimeFieldModulus should be a number: " + kEmpty},
      {attrs("+") + "enum Fp {}", "PrimeFieldModulus should be a number: " + kEmpty},
      // Step 3.
      {"#[PrimeFieldModulus = \"7\"] " + kStruct, kSupplyGenerator},
      {"#[PrimeFieldGenerator(7)] #[PrimeFieldModulus = \"7\"] " + kStruct,
       "attribute PrimeFieldGenerator should be a string"},
      {"#[PrimeFieldModulus = \"x\"] #[PrimeFieldGenerator(7)] " + kStruct,
       "PrimeFieldModulus should be a number: " + kInvalid},
      {"#[PrimeFieldModulus = \"7\"] #[PrimeFieldGenerator = \"two\"] " + kStruct,
       "PrimeFieldGenerator should be a number: " + kInvalid},
      {"#[PrimeFieldModulus = \"7\"] #[PrimeFieldGenerator = \"_2\"] "
       "#[PrimeFieldReprEndianness = \"middle\"] " +
           kStruct,
       "PrimeFieldGenerator should be a number: " + kInvalid},
      // Step 4.
      {"#[PrimeFieldModulus = \"7\"] #[PrimeFieldGenerator = \"3\"] " + kStruct, kSupplyEndianness},
      {attrs("7", "3", "Big") + kStruct, kBadEndianness},
      {attrs("7", "3", "LITTLE") + kStruct, kBadEndianness},
      {attrs("7", "3", "Little") + kStruct, kBadEndianness},
      {attrs("7", "3", "le") + kStruct, kBadEndianness},
      {attrs("7", "3", " little") + kStruct, kBadEndianness},
      {attrs("7", "3", "little ") + kStruct, kBadEndianness},
      // A bad byte order stops before the shape is looked at.
      {attrs("7", "3", "le") + "enum Fp {}", kBadEndianness},
      {"#[PrimeFieldModulus = \"7\"] #[PrimeFieldGenerator = \"3\"] "
       "#[PrimeFieldReprEndianness = b\"big\"] " +
           kStruct,
       "attribute PrimeFieldReprEndianness should be a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(stop_of(c.source), c.message);
  }
}

// Zero, one, two and even numbers have no Montgomery form with R a power of two, which needs an
// odd modulus. The stop comes after the struct has been checked, so the struct here must fit.
TEST(EntryStops, ModuliWithoutAMontgomeryFieldStopOnceTheShapeIsSound) {
  for (const char* modulus : {"0", "1", "2", "4", "18446744073709551616"}) {
    SCOPED_TRACE(modulus);
    // 18446744073709551616 is 2^64, which takes 65 bits and so two limbs. With one limb the output
    // would be the limb-count compile error and no stop would be thrown.
    std::string limbs = std::string(modulus) == "18446744073709551616" ? "2" : "1";
    EXPECT_EQ(stop_of(attrs(modulus) + "struct Fp([u64; " + limbs + "]);"),
              "PrimeFieldModulus must be an odd number greater than 2");
  }
  // The shape checks come first: an even modulus with a wrong struct is a compile error.
  EXPECT_EQ(stop_of(attrs("4") + "enum Fp {}"), "<no stop>");
}

// The message of a compile-error output, or "" when the output is something else.
std::string compile_error_message(const Tokens& out) {
  // Accepts exactly `compile_error`, `!` and a brace group with a single token. Any further output
  // gives "", which matches none of the expected messages, so this also proves that nothing else
  // was emitted.
  if (out.size() != 3 || !out[0].is_ident("compile_error") || !out[1].is_punct('!') ||
      !out[2].is_group(Delimiter::Brace) || out[2].children.size() != 1) {
    return "";
  }
  // Compares the literal's value, not its source text, so quotes and escapes do not matter.
  return string_literal_value(out[2].children[0].text).value_or("");
}

// These faults in the struct's shape are returned as output, unlike the stops above, which are
// thrown.
TEST(EntryCompileErrors, AreTheWholeOutput) {
  struct Case {
    std::string source;
    std::string message;
  };
  // The order of the shape checks is fixed here too: `pub [u64; 5]` for a 4-limb modulus reports
  // the limb count, and only with the right count is the `pub` reported. `[u32; 8]` is refused
  // although it holds the same 256 bits as `[u64; 4]`.
  const Case cases[] = {
      {attrs("7") + "enum Fp { A }", "PrimeField derive only works for structs."},
      {attrs("7") + "union Fp { a: u64 }", "PrimeField derive only works for structs."},
      {attrs("7") + "struct Fp { limbs: [u64; 1] }",
       "The struct must contain an array of limbs. Change this to `Fp([u64; 1])`"},
      {attrs(k255) + "struct Fp([u64; 4], u8);",
       "The struct must contain an array of limbs. Change this to `Fp([u64; 4])`"},
      {attrs(k255) + "struct Fp(Vec<u64>);",
       "The inner field must be an array of limbs. Change this to `[u64; 4]`"},
      {attrs(k255) + "struct Fp([u32; 8]);",
       "PrimeField derive requires 64-bit limbs. Change this to `[u64; 4]"},
      {attrs(k255) + "struct Fp([u64; LIMBS]);",
       "To derive PrimeField, change this to `[u64; 4]`."},
      {attrs(k256) + "struct Fp([u64; 4]);", "The given modulus requires 5 limbs."},
      {attrs(k255) + "struct Fp([u64; 5]);", "The given modulus requires 4 limbs."},
      {attrs(k255) + "struct Fp(pub [u64; 5]);", "The given modulus requires 4 limbs."},
      {attrs(k255) + "struct Fp(pub [u64; 4]);", "Field must not be public."},
      // The limb count follows the modulus: 1_000_003 and 007 are read as numbers.
      {attrs("1_000_003") + "struct Fp([u64; 2]);", "The given modulus requires 1 limbs."},
      {attrs("+007") + "struct Fp([u64; 2]);", "The given modulus requires 1 limbs."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    SpanTable spans;
    // The span table gives the input tokens real positions, which the comparison with kCallSite at
    // the end of the loop depends on.
    const Expansion out = prime_field(lex(c.source, &spans));
    EXPECT_EQ(compile_error_message(out.tokens), c.message) << print(out.tokens);
    // Its one note says the same, where the compiler's report starts.
    ASSERT_EQ(out.notes.size(), 1u);
    EXPECT_EQ(out.notes[0].level, Note::Level::Error);
    EXPECT_EQ(out.notes[0].text, c.message);
    // The note and the emitted macro must point to the same place, so that a reader of either one
    // is led to the same source.
    EXPECT_EQ(out.notes[0].span, out.tokens.at(0).span);
    EXPECT_NE(out.notes[0].span, kCallSite);
  }
}

TEST(EntryCompileErrors, PointAtTheInputsSpans) {
  SpanTable spans;
  Tokens input = lex(attrs(k255) + "struct Fp([u64; 5]);", &spans);
  Tokens out = prime_field(input).tokens;
  // Fatal, since out[0] and out[2] are read below.
  ASSERT_EQ(out.size(), 3u);
  // The literal `5` inside the fields' `([u64; 5])`.
  const Token& fields = input[input.size() - 2];
  ASSERT_TRUE(fields.is_group(Delimiter::Parenthesis));
  // The first child of the parentheses is the bracket group `[u64; 5]`, whose children are `u64`,
  // `;` and `5`; index 2 is the length.
  SpanId five = fields.children.at(0).children.at(2).span;
  EXPECT_NE(five, kCallSite);
  // The error has to start and end on the wrong length: both the macro's name and its brace group
  // carry that literal's span.
  EXPECT_EQ(out[0].span, five);
  EXPECT_EQ(out[2].span, five);
}

// The generators called the way the entry must call them.
Tokens expected_output(const Token& name, const std::string& repr, const std::string& modulus,
                       std::uint64_t generator, ReprEndianness endianness, std::size_t limbs) {
  // Rebuilds the output from the public generators, so the test fixes their order and arguments
  // without repeating the generated text. The limb count is checked against the case's own figure,
  // so a wrong derivation cannot cancel out on both sides.
  const Params params = params_of(*BigUint::from_decimal(modulus), generator, endianness);
  EXPECT_EQ(params.limbs, limbs);
  Token repr_ident = Token::ident(repr);
  Tokens out = prime_field_constants(name, params);
  // The representation is sized in bytes, eight per limb: 4 limbs make 32 bytes, 5 make 40.
  append(out, prime_field_repr_impl(repr_ident, endianness, limbs * 8));
  append(out, prime_field_impl(name, repr_ident, params, sqrt_impl(name, params)));
  return out;
}

// Looks for `needle` as a run of neighbouring tokens at the top level; it does not look inside
// groups.
bool contains(const Tokens& haystack, const Tokens& needle) {
  if (needle.size() > haystack.size()) return false;
  // The bound is written as a sum because the sizes are unsigned and a difference could wrap
  // around.
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    if (testing::same_tokens(
            Tokens(haystack.begin() + static_cast<std::ptrdiff_t>(i),
                   haystack.begin() + static_cast<std::ptrdiff_t>(i + needle.size())),
            needle)) {
      return true;
    }
  }
  return false;
}

TEST(EntryOutput, IsConstantsThenRepresentationThenElement) {
  struct Case {
    std::string source;
    Token name;
    std::string repr;
    std::string modulus;
    std::uint64_t generator;
    ReprEndianness endianness;
    std::size_t limbs;
  };
  // The second case mixes notations that must come to plain numbers: a sign and underscores in the
  // modulus, leading zeros in the generator, a hexadecimal array length. The third has a raw
  // identifier: the element keeps `r#Fp`, while the representation's name is built from the bare
  // `Fp`.
  const Case cases[] = {
      {attrs(k255, "2", "little") + "struct Fp([u64; 4]);", Token::ident("Fp"), "FpRepr", k255, 2,
       ReprEndianness::Little, 4},
      {"/// Doc.\n" + attrs("+1_000_003", "0002", "big") +
           "#[derive(Debug)] pub struct Fq([u64; 0x1]);",
       Token::ident("Fq"), "FqRepr", "1000003", 2, ReprEndianness::Big, 1},
      {attrs(k256, "3") + "struct r#Fp([u64; 5]);", Token::ident("Fp", kCallSite, true), "FpRepr",
       k256, 3, ReprEndianness::Little, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Tokens out = prime_field(lex(c.source)).tokens;
    Tokens want = expected_output(c.name, c.repr, c.modulus, c.generator, c.endianness, c.limbs);
    EXPECT_TRUE(testing::same_tokens(out, want));
    std::string bytes = std::to_string(c.limbs * 8) + "usize";
    // Checks the declaration against literal text as well, since the comparison above takes both
    // sides from the same generators.
    EXPECT_TRUE(contains(out, lex("pub struct " + c.repr + "(pub [u8; " + bytes + "]);")));
  }
}

// The representation's name is made up by the derive and does not stand in the input, so its span
// is the call site even when the input has real positions.
TEST(EntryOutput, NamesTheRepresentationAtTheCallSite) {
  SpanTable spans;
  Tokens out = prime_field(lex(attrs("7") + "struct Fp([u64; 1]);", &spans)).tokens;
  Tokens decl = lex("pub struct FpRepr");
  bool found = false;
  for (std::size_t i = 0; i + decl.size() <= out.size() && !found; ++i) {
    if (testing::same_tokens(Tokens(out.begin() + static_cast<std::ptrdiff_t>(i),
                                    out.begin() + static_cast<std::ptrdiff_t>(i + decl.size())),
                             decl)) {
      found = true;
      // `pub`, `struct`, then the name: offset 2 within the match.
      EXPECT_EQ(out[i + 2].span, kCallSite);
    }
  }
  // Without this the test would pass even if the declaration were never found.
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace zelvor

namespace zelvor {
namespace {

// Sound parameters add nothing; each flagged one adds an item under the struct's lint
// attributes, whose use of the deprecated struct carries the literal's span.
TEST(EntryWarnings, OnlyFlaggedParametersAddAnItem) {
  // 2^64 - 2^32 + 1 fills one limb to its top bit, so the struct needs two. 7 generates its
  // multiplicative group; 4 = 2^2 is a square, so it cannot.
  const std::string gold = "18446744069414584321";
  // Two attributes, so the expected item also shows which are carried over: the lint attribute is,
  // the doc attribute is not.
  const std::string item = "#[allow(dead_code)] #[doc = \"x\"] struct Fp([u64; 2]);";
  const Expansion sound = prime_field(lex(attrs(gold, "7") + item));
  // The word is searched in the whole output, because a warning takes the form of a deprecated
  // struct that is then used.
  EXPECT_EQ(print(sound.tokens).find("deprecated"), std::string::npos);
  EXPECT_TRUE(sound.notes.empty());
  SpanTable spans;
  const Expansion expansion = prime_field(lex(attrs(gold, "4") + item, &spans));
  const Tokens& flagged = expansion.tokens;
  // The triple escapes leave `\"` in the lexed text, so the quotes around 7 are escaped inside the
  // Rust string as well.
  const Tokens tail =
      lex("#[allow(dead_code)] const _: () = { #[deprecated(note = \"the generator 4 of Fp is a "
          "quadratic residue: ROOT_OF_UNITY does not have order 2^S and sqrt misses roots; write "
          "`#[PrimeFieldGenerator = \\\"7\\\"]`, the smallest generator\")] struct "
          "PrimeFieldGenerator; let _ = PrimeFieldGenerator; };");
  // Guards the iterator arithmetic below, which steps back by the length of the tail.
  ASSERT_GT(flagged.size(), tail.size());
  EXPECT_TRUE(testing::same_tokens(
      Tokens(flagged.end() - static_cast<std::ptrdiff_t>(tail.size()), flagged.end()), tail))
      << print(flagged).substr(print(flagged).size() - 400);
  // An expectation stays the struct's to fulfil: the item only allows its lints.
  const Tokens expecting =
      prime_field(lex(attrs(gold, "4") + "#[expect(dead_code)] " + item)).tokens;
  // The input has an `expect` in front of its `allow`, so the item must start with two attributes:
  // the converted one, two tokens long, directly before the tail.
  ASSERT_GT(expecting.size(), tail.size() + 7);
  EXPECT_TRUE(
      testing::same_tokens(Tokens(expecting.end() - static_cast<std::ptrdiff_t>(tail.size() + 2),
                                  expecting.end() - static_cast<std::ptrdiff_t>(tail.size())),
                           lex("#[allow(dead_code)]")))
      << print(expecting).substr(print(expecting).size() - 400);
  // The search starts 600 characters before the end, which limits it to the closing part of the
  // output, where the added item stands.
  EXPECT_EQ(print(expecting).find("expect", print(expecting).size() - 600), std::string::npos);
  // The use's span is the generator literal's: `"4"` at column 83 of the one line.
  const Token& block = flagged[flagged.size() - 2];
  // The output ends in the block and `;`, and the block in `let _ = PrimeFieldGenerator;`, so the
  // second token from the end is the right one both times.
  const Token& use = block.children[block.children.size() - 2];
  ASSERT_TRUE(use.is_ident("PrimeFieldGenerator"));
  ASSERT_NE(use.span, kCallSite);
  // Span ids count from 1, hence the index less one. Columns count from 1 too, hence the offset
  // plus one; the attributes open the source, so an offset in them is an offset in the line.
  EXPECT_EQ(spans[use.span - 1].column, attrs(gold, "4").find("\"4\"") + 1);
  // The item's note, at the same span, is the expansion's note.
  ASSERT_EQ(expansion.notes.size(), 1u);
  EXPECT_EQ(expansion.notes[0].level, Note::Level::Warning);
  EXPECT_EQ(expansion.notes[0].span, use.span);
  // The path goes from the bracket group after `#` to the parentheses after `deprecated`, then to
  // the literal after `note` and `=`.
  const Token& note = block.children.at(1).children.at(1).children.at(2);  // in `#[deprecated(…)]`
  EXPECT_EQ(string_literal_value(note.text), expansion.notes[0].text) << print(block.children);
}

// Where m = 3 (mod 4) sqrt is a fixed power that needs no generator: a zero generator's
// warning says sqrt fails only where it runs Tonelli-Shanks.
TEST(EntryWarnings, ZeroGeneratorBreaksSqrtOnlyForTonelliShanks) {
  // The expected flag follows the remainder mod 4: 7 and 1000000007 leave 3, so sqrt does not
  // depend on the generator; 13 and 1000000009 leave 1, so it does.
  for (const auto& [m, misses] : {std::pair<const char*, bool>{"7", false},
                                  {"13", true},
                                  {"1000000007", false},
                                  {"1000000009", true}}) {
    const std::string text = print(prime_field(lex(attrs(m, "0") + "struct Fp([u64; 1]);")).tokens);
    const std::size_t at = text.find("is 0 modulo the modulus");
    ASSERT_NE(at, std::string::npos) << m;
    // The search starts at the zero-generator message, so only text from there on can satisfy it.
    EXPECT_EQ(text.find("sqrt finds no root", at) != std::string::npos, misses) << m;
  }
}

// 3511^2 passes the strong test to base 2, and every Jacobi symbol mod a square is 1: it is
// found composite instead of 2 being called a quadratic residue.
TEST(EntryWarnings, ASquareThatPassesTheStrongTestIsComposite) {
  // 3511 is a Wieferich prime: 2^1755 leaves 1 even modulo its square. 12327121 - 1 = 2^4 * 770445
  // and 770445 = 439 * 1755, so 2^770445 leaves 1 as well and the strong test is passed at its
  // first step.
  const Tokens out = prime_field(lex(attrs("12327121", "2") + "struct Fp([u64; 1]);")).tokens;
  const std::string text = print(out);
  EXPECT_NE(text.find("the modulus of Fp is not prime (it is a perfect square)"), std::string::npos)
      << text.substr(text.size() - 400);
  // One cause must give one message: a second warning about the generator would send the user
  // after the wrong parameter.
  EXPECT_EQ(text.find("quadratic residue"), std::string::npos) << text.substr(text.size() - 400);
}

}  // namespace
}  // namespace zelvor
