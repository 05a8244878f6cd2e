// Robustness: the resource bounds of the derive, inputs across the C boundary that the compiler
// would never produce, and the inputs the fuzz targets found.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "boundary/abi.hpp"
#include "boundary/entry.hpp"
#include "boundary/wire.hpp"
#include "front/item.hpp"
#include "front/lexer.hpp"
#include "golden.hpp"
#include "num/bigint.hpp"
#include "text/stop.hpp"
#include "text/tokens.hpp"

namespace zelvor {
namespace {

using wire::Bytes;

std::string attrs(const std::string& modulus, const std::string& generator = "7") {
  return "#[PrimeFieldModulus = \"" + modulus + "\"] #[PrimeFieldGenerator = \"" + generator +
         "\"] #[PrimeFieldReprEndianness = \"little\"] ";
}

// The stop of `f`, or "<no stop>".
template <typename F>
std::string stop_of(F f) {
  try {
    f();
  } catch (const Stop& stop) {
    return stop.message();
  }
  return "<no stop>";
}

std::string derive_stop(const std::string& source) {
  return stop_of([&] { prime_field(lex(source)); });
}

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t k = 0; k < n; ++k) out += s;
  return out;
}

// 2^bits - 1 and 2^bits + 1, in decimal.
std::string two_to_plus(std::size_t bits, int delta) {
  BigUint v = (BigUint(1) << bits);
  v = delta < 0 ? v - BigUint(1) : v + BigUint(1);
  return v.to_decimal();
}

TEST(FuzzBounds, ModulusHasAtMost2111BitsAndGeneratorAtMost4096) {
  const std::string kModulusTooLarge =
      "PrimeFieldModulus is too large: at most 2111 bits are supported";
  const std::string kGeneratorTooLarge =
      "PrimeFieldGenerator is too large: at most 4096 bits are supported";
  const std::string kField = "struct Fp([u64; 1]);";
  struct Case {
    std::string source;
    std::string stop;
  };
  const Case cases[] = {
      // Refused before the number is converted: the cost of that grows with the square of
      // the length.
      {attrs(std::string(5000, '9')) + kField, kModulusTooLarge},
      {attrs(std::string(1000000, '9')) + kField, kModulusTooLarge},
      {attrs("+" + repeat("1_", 3000)) + kField, kModulusTooLarge},
      {attrs(std::string(637, '9')) + kField, kModulusTooLarge},
      {attrs(two_to_plus(2111, +1)) + kField, kModulusTooLarge},
      {attrs("7", std::string(5000, '9')) + kField, kGeneratorTooLarge},
      {attrs("7", two_to_plus(4096, +1)) + kField, kGeneratorTooLarge},
      // A text that is not a number says so, however long.
      {attrs(std::string(5000, '9') + "x") + kField,
       "PrimeFieldModulus should be a number: invalid digit found in string"},
      {attrs("_" + std::string(5000, '9')) + kField,
       "PrimeFieldModulus should be a number: invalid digit found in string"},
      // Leading zeros are not digits of the value.
      {attrs(std::string(100000, '0') + "7", std::string(100000, '0') + "3") + kField, "<no stop>"},
      // The largest accepted: the limb count is checked next, as for any modulus.
      {attrs(two_to_plus(2111, -1), two_to_plus(4096, -1)) + kField, "<no stop>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(derive_stop(c.source), c.stop) << c.source.substr(0, 80);
  }
  // 2^2111 - 1 needs 33 limbs; the compile error names them.
  const Tokens out = prime_field(lex(attrs(two_to_plus(2111, -1)) + kField)).tokens;
  EXPECT_NE(print(out).find("The given modulus requires 33 limbs."), std::string::npos);
}

TEST(FuzzBounds, ManyAttributesDoNotChangeTheExpansion) {
  const std::string field = "struct Fp([u64; 1]);";
  const Tokens plain = prime_field(lex(attrs("7") + field)).tokens;
  const Tokens crowded = prime_field(lex(repeat("#[doc = \"x\"] ", 5000) + attrs("7") +
                                         repeat("#[a(b, c = 1)] ", 5000) + field))
                             .tokens;
  EXPECT_TRUE(testing::same_tokens(plain, crowded));
}

TEST(FuzzBounds, GroupsNestAtMost512Deep) {
  const std::string kTooDeep = "groups nested deeper than 512 levels";
  auto nested = [](std::size_t depth, const std::string& inside) {
    return std::string(depth, '(') + inside + std::string(depth, ')');
  };
  struct Case {
    std::string text;
    std::string stop;
  };
  const Case cases[] = {
      {nested(512, "x"), "<no stop>"},
      {nested(513, "x"), "cannot lex Rust text at 1:513: " + kTooDeep},
      {nested(100000, ""), "cannot lex Rust text at 1:513: " + kTooDeep},
      {std::string(100000, '[') + std::string(100000, ']'),
       "cannot lex Rust text at 1:513: " + kTooDeep},
      // A doc comment becomes a bracket group one level down.
      {nested(511, "/// d\n"), "<no stop>"},
      {nested(512, "/// d\n"), "cannot lex Rust text at 1:513: " + kTooDeep},
      // Angle brackets are punctuation, not groups: no depth to bound, and linear to skip.
      {"struct Fp" + std::string(100000, '<') + "T" + std::string(100000, '>') + "(u8);",
       "<no stop>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stop_of([&] { lex(c.text); }), c.stop) << c.text.substr(0, 40);
  }

  // What the lexer gives at the limit travels and reaches the checks.
  EXPECT_NE(print(prime_field(lex(attrs("7") + "struct Fp(" + nested(510, "u8") + ");")).tokens)
                .find("compile_error"),
            std::string::npos);
  EXPECT_EQ(derive_stop("struct Fp" + std::string(100000, '<') + "T" + std::string(100000, '>') +
                        "([u64; 1]);"),
            "Please supply a PrimeFieldModulus attribute");

  // Tokens built deeper in memory stop at the parser.
  Tokens deep{Token::ident("u8")};
  for (int k = 0; k < 513; ++k) deep = {Token::group(Delimiter::Parenthesis, std::move(deep))};
  Tokens item = lex("struct Fp");
  append(item, std::move(deep));
  EXPECT_EQ(stop_of([&] { parse_item(item); }),
            "PrimeField derive: the item nests groups more than 512 levels deep");
}

void put32(Bytes& b, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// An input of one token: kind 0 (identifier, not raw) or 2 (literal) with `text`.
Bytes one_token(std::uint8_t kind, const std::string& text) {
  Bytes b{'Z', 'L', 'V', 'R'};
  put32(b, wire::kVersion);
  put32(b, 1);
  b.push_back(kind);
  put32(b, 1);  // span
  if (kind == 0) b.push_back(0);
  put32(b, static_cast<std::uint32_t>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

std::string decode_stop(const Bytes& b) {
  return stop_of([&] { wire::decode_input(b.data(), b.size()); });
}

TEST(FuzzBoundary, LiteralsAreWhatTheCompilerWrites) {
  const std::vector<std::string> refused = {"4 4",         " 4",
                                            "4 ",          "4//",
                                            "4/**/",       "\"unterminated",
                                            "\"a\" \"b\"", "-",
                                            "--1",         "-x",
                                            "- 1",         "-\"a\"",
                                            "x",           "a4",
                                            "/// d",       "'ab'",
                                            "1.0.0",       "(1)",
                                            "r#x",         "#",
                                            "'a",          "\"a\"\xe2\x80\xa8"};
  for (const std::string& text : refused) {
    const std::string stop = decode_stop(one_token(2, text));
    EXPECT_EQ(stop,
              "internal error: malformed token buffer at byte 12: `" + text + "` is not a literal")
        << text;
  }
  const std::vector<std::string> accepted = {
      "4",      "-1",           "-1.5e3f64", "0xffu8",   "1_000",   "'a'",    "'\\''",
      "b'x'",   "\"a b\"",      "\"é\"",     "r#\"x\"#", "br\"y\"", "c\"z\"", "1.",
      "\"a\"x", "'\\u{1F600}'", "\"\\\"\"",  "1e10",     "\"a\nb\""};
  for (const std::string& text : accepted) {
    EXPECT_EQ(decode_stop(one_token(2, text)), "<no stop>") << text;
  }
}

TEST(FuzzBoundary, IdentifiersAreOneWord) {
  for (const char* name :
       {"a b", "", "a\xc2\x85", "x\xe2\x80\xa8y", "\xe2\x80\x8f", "a-b", "1a", "a/b"}) {
    EXPECT_NE(decode_stop(one_token(0, name)).find("is not an identifier"), std::string::npos)
        << name;
  }
  for (const char* name : {"a", "_", "größe", "r", "b", "self", "match"}) {
    EXPECT_EQ(decode_stop(one_token(0, name)), "<no stop>") << name;
  }
}

TEST(FuzzBoundary, TextThatIsNotUtf8DoesNotLex) {
  struct Case {
    std::string text;
    std::string stop;
  };
  const Case cases[] = {
      {"a \xff", "cannot lex Rust text at 1:3: invalid UTF-8"},
      {"a\nb \"\xc3\"", "cannot lex Rust text at 2:4: invalid UTF-8"},
      {"// \xc0\x80 overlong in a comment", "cannot lex Rust text at 1:4: invalid UTF-8"},
      {"\xed\xa0\x80", "cannot lex Rust text at 1:1: invalid UTF-8"},
      {"é \xf4\x90\x80\x80", "cannot lex Rust text at 1:3: invalid UTF-8"},
      {"é \xe2\x82", "cannot lex Rust text at 1:3: invalid UTF-8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stop_of([&] { lex(c.text); }), c.stop) << c.text;
  }
}

// Calls the C ABI on `b` and returns the stop message ("<tokens>" when it expanded).
std::string abi_stop(const Bytes& b) {
  std::size_t len = 0;
  std::uint8_t* out = zelvor_core_prime_field(b.data(), b.size(), &len);
  if (out == nullptr) return "<null>";
  const wire::Result r = wire::decode_result(out, len);
  zelvor_core_free(out, len);
  return r.stopped ? r.message : "<tokens>";
}

TEST(FuzzBoundary, EveryTruncationOfAnItemIsAStop) {
  const Bytes good = wire::encode_input(lex(attrs("7") + "struct Fp([u64; 1]);"));
  ASSERT_EQ(abi_stop(good), "<tokens>");
  for (std::size_t n = 0; n < good.size(); ++n) {
    const std::string stop = abi_stop(Bytes(good.begin(), good.begin() + n));
    EXPECT_EQ(stop.rfind("internal error: malformed token buffer at byte ", 0), 0u) << n << stop;
  }
  Bytes future = good;
  future[4] = 4;
  EXPECT_EQ(abi_stop(future),
            "internal error: malformed token buffer at byte 8: unsupported version 4 (expected 3)");
}

// Found by entry_fuzz: `r#_` lexed to a raw `_`, which no token stream can carry, so the item
// failed to encode with an internal error instead of failing to lex.
TEST(FuzzRegressions, RawNamesTheCompilerRefusesDoNotLex) {
  struct Case {
    std::string text;
    std::string stop;
  };
  const Case cases[] = {
      {"r#_", "cannot lex Rust text at 1:1: `r#_` cannot be a raw identifier"},
      {"a r#self", "cannot lex Rust text at 1:3: `r#self` cannot be a raw identifier"},
      {"r#Self", "cannot lex Rust text at 1:1: `r#Self` cannot be a raw identifier"},
      {"r#super", "cannot lex Rust text at 1:1: `r#super` cannot be a raw identifier"},
      {"r#crate::x", "cannot lex Rust text at 1:1: `r#crate` cannot be a raw identifier"},
      {"&'r#self T", "cannot lex Rust text at 1:3: `r#self` cannot be a raw identifier"},
      {"r#_x r#__ r#selfish r#Crate r#match", "<no stop>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stop_of([&] {
                const Tokens t = lex(c.text);
                wire::encode_input(t);
              }),
              c.stop)
        << c.text;
  }
  // The item as found, less its invisible groups.
  const std::string found = attrs("0x799y999#") + "99crate8 struct Fp(1)+r#_;'ba00_70_0";
  EXPECT_EQ(stop_of([&] { lex(found); }),
            "cannot lex Rust text at 1:127: `r#_` cannot be a raw identifier");
}

}  // namespace
}  // namespace zelvor
