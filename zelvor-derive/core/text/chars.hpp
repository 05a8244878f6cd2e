// Character classes and UTF-8, shared by the lexer, the literal parsers and the wire codec:
// one table of the ASCII classes, looked up instead of tested in turn.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvor {

// kPunct holds the characters the compiler's token model allows as `Punct`, except `'`, which
// the lexer reads as a literal or a lifetime and which a punct followed by it is not joint to.
enum CharClass : std::uint8_t { kOther, kSpace, kIdentStart, kDigit, kPunct, kQuote };

// The blanks a string's line continuation skips, and the companion's lists around their names.
constexpr bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

constexpr std::array<std::uint8_t, 256> char_classes() {
  std::array<std::uint8_t, 256> table{};
  // Between tokens the lexer also skips a vertical tab and a form feed, which are not blanks.
  for (int c = 0; c < 256; ++c) {
    if (is_blank(static_cast<char>(c)) || c == '\v' || c == '\f') table[c] = kSpace;
  }
  for (int c = 'a'; c <= 'z'; ++c) table[c] = kIdentStart;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = kIdentStart;
  table['_'] = kIdentStart;
  for (int c = '0'; c <= '9'; ++c) table[c] = kDigit;
  for (char c : {'=', '<', '>', '!', '~', '+', '-', '*', '/', '%', '^',
                 '&', '|', '@', '.', ',', ';', ':', '#', '$', '?'}) {
    table[static_cast<unsigned char>(c)] = kPunct;
  }
  table['\''] = kQuote;
  return table;
}
inline constexpr std::array<std::uint8_t, 256> kCharClass = char_classes();

constexpr CharClass char_class(char c) {
  return static_cast<CharClass>(kCharClass[static_cast<unsigned char>(c)]);
}

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_ident_char(char c) {
  const CharClass k = char_class(c);
  return k == kIdentStart || k == kDigit;
}
constexpr bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The value of a hex digit (is_hex_digit(c) holds).
constexpr unsigned hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}
// The characters the compiler accepts as punctuation tokens.
constexpr bool is_punct_char(char c) {
  const CharClass k = char_class(c);
  return k == kPunct || k == kQuote;
}

// The non-ASCII code points the compiler takes for whitespace.
constexpr bool is_unicode_space(std::uint32_t cp) {
  return cp == 0x85 || cp == 0x200E || cp == 0x200F || cp == 0x2028 || cp == 0x2029;
}

// The length of the UTF-8 sequence `lead` starts.
constexpr std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;  // stray continuation byte: step over it alone
}

// Offset of the first byte that is not part of strict UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF), or npos when the whole text is UTF-8.
std::size_t first_invalid_utf8(std::string_view s);

// Appends the UTF-8 encoding of the code point `cp`.
void append_utf8(std::string& out, std::uint32_t cp);

}  // namespace zelvor
