#include "text/chars.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zelvor {
namespace {

// One table serves the lexer, the literal parsers and the wire codec: each class holds exactly
// its ASCII characters.
TEST(CharsTest, ClassesOfEveryAsciiCharacter) {
  const std::string_view punct = "=<>!~+-*/%^&|@.,;:#$?'";
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    SCOPED_TRACE(i);
    const bool digit = i >= '0' && i <= '9';
    const bool letter = (i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z');
    EXPECT_EQ(is_ascii_digit(c), digit);
    EXPECT_EQ(is_ascii_ident_char(c), digit || letter || i == '_');
    EXPECT_EQ(is_hex_digit(c), digit || (letter && (i | 0x20) <= 'f'));
    EXPECT_EQ(is_punct_char(c), i < 128 && punct.find(c) != std::string_view::npos);
  }
  EXPECT_EQ(char_class('\''), kQuote);
  EXPECT_EQ(hex_value('0') + hex_value('9') + hex_value('a') + hex_value('F'), 9u + 10u + 15u);
}

TEST(CharsTest, Utf8EncodesAndChecks) {
  std::string out;
  for (std::uint32_t cp : {0x24u, 0xA2u, 0x20ACu, 0x10348u}) append_utf8(out, cp);
  EXPECT_EQ(out, "$\xC2\xA2\xE2\x82\xAC\xF0\x90\x8D\x88");
  EXPECT_EQ(first_invalid_utf8(out), std::string_view::npos);
  EXPECT_EQ(utf8_length(0xF0), 4u);
  // Overlong, surrogate, above U+10FFFF, truncated.
  for (std::string_view bad :
       {"ab\xC0\x80", "ab\xED\xA0\x80", "ab\xF4\x90\x80\x80", "ab\xE2\x82"}) {
    EXPECT_EQ(first_invalid_utf8(bad), 2u) << bad;
  }
}

}  // namespace
}  // namespace zelvor
