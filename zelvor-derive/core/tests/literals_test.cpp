/*
 * Table tests for two text readers: string_literal_value, which turns a string literal's source
 * text into its bytes, and parse_decimal, which gives a number or an error text. Each row runs
 * under SCOPED_TRACE, so a failure names its input and the loop goes on to the next row.
 */
#include "front/literals.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/stop.hpp"

namespace zelvor {
namespace {

TEST(LiteralsString, ResolvesEscapesAndRawStrings) {
  struct Case {
    const char* text;
    // nullopt when the text is no plain or raw string, or holds a bad escape: \x stops at 7F, so
    // \x80 fails.
    std::optional<std::string> value;
  };
  // The row ending in \0 passes its length, 7, because a std::string built from the pointer alone
  // would stop at the NUL.
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("a\nb\rc\td")", "a\nb\rc\td"},
      {R"("\\ \' \" \0")", std::string("\\ ' \" \0", 7)},
      {R"("\x41\x7F")", "A\x7F"},
      {R"("\u{41}\u{e9}\u{20AC}\u{1F600}\u{1_F600}")",
       "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {"\"one \\\n    two\"", "one two"},
      {"\"line\r\nbreak\"", "line\nbreak"},
      {"\"é\"", "\xC3\xA9"},
      {R"(r"a\nb")", "a\\nb"},
      {R"##(r#"say "hi""#)##", "say \"hi\""},
      {R"###(r##"a"#b"##)###", "a\"#b"},
      {R"("x"suffix)", "x"},
      {R"(b"x")", std::nullopt},
      {R"(br"x")", std::nullopt},
      {R"(c"x")", std::nullopt},
      {R"(cr"x")", std::nullopt},
      {R"('x')", std::nullopt},
      {"7", std::nullopt},
      {R"("\q")", std::nullopt},
      {R"("\x80")", std::nullopt},
      {R"("\u{D800}")", std::nullopt},
      {R"("\u{110000}")", std::nullopt},
      {R"("\u{}")", std::nullopt},
      {R"("unterminated)", std::nullopt},
      {"\"bare\rcr\"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(string_literal_value(c.text), c.value);
  }
}

// ---------------------------------------------------------------------------------------------
// Decimal texts, byte order, limb count

TEST(LiteralsDecimal, ReadsUnsignedDecimalTexts) {
  struct Case {
    const char* text;
    const char* value;  // decimal, or nullptr on failure
    // Compared only in rows whose value is nullptr.
    const char* error;
  };
  // A lone "+" counts as empty too, while "++7" has an invalid digit.
  const char* const kEmpty = "cannot parse integer from empty string";
  const char* const kInvalid = "invalid digit found in string";
  // Underscores may follow a digit, repeated or trailing, so "1__0_" reads as 10, but none may
  // come before the first digit.
  const Case cases[] = {
      {"7", "7", ""},
      {"+7", "7", ""},
      {"007", "7", ""},
      {"0", "0", ""},
      {"1_000_003", "1000003", ""},
      {"1__0_", "10", ""},
      {"+0_7", "7", ""},
      {"57896044618658097711785492504343953926634992332820282019728792003956564819949",
       "57896044618658097711785492504343953926634992332820282019728792003956564819949", ""},
      {"", nullptr, kEmpty},
      {"+", nullptr, kEmpty},
      {"++7", nullptr, kInvalid},
      {"-7", nullptr, kInvalid},
      {"_7", nullptr, kInvalid},
      {"+_7", nullptr, kInvalid},
      {"0x73", nullptr, kInvalid},
      {" 7", nullptr, kInvalid},
      {"7 ", nullptr, kInvalid},
      {"7a", nullptr, kInvalid},
      {"7+", nullptr, kInvalid},
      {"1,000", nullptr, kInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DecimalParse parsed = parse_decimal(c.text);
    if (c.value != nullptr) {
      // ASSERT leaves the test here, so the next line never dereferences an empty optional.
      ASSERT_TRUE(parsed.value.has_value());
      EXPECT_EQ(parsed.value->to_decimal(), c.value);
    } else {
      EXPECT_FALSE(parsed.value.has_value());
      EXPECT_EQ(parsed.error, c.error);
    }
  }
}

}  // namespace
}  // namespace zelvor
