// Literal parsing: string unescaping, integer literals and decimal attribute values.
#include "front/literals.hpp"

#include <cstdint>

#include "text/chars.hpp"
#include "text/stop.hpp"

namespace zelvor {
namespace {

bool is_suffix(std::string_view rest) {
  for (char c : rest) {
    bool ident_char = is_ascii_ident_char(c) || static_cast<unsigned char>(c) >= 0x80;
    if (!ident_char) return false;
  }
  return true;
}

std::optional<std::string> raw_string_value(std::string_view text) {
  std::size_t hashes = 0;
  while (1 + hashes < text.size() && text[1 + hashes] == '#') ++hashes;
  std::size_t open = 1 + hashes;
  if (open >= text.size() || text[open] != '"') return std::nullopt;
  std::string closing = "\"" + std::string(hashes, '#');
  std::size_t close = text.find(closing, open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  if (!is_suffix(text.substr(close + closing.size()))) return std::nullopt;
  return std::string(text.substr(open + 1, close - open - 1));
}

std::optional<std::string> cooked_string_value(std::string_view text) {
  std::string out;
  std::size_t i = 1;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"')
      return is_suffix(text.substr(i + 1)) ? std::optional<std::string>(out) : std::nullopt;
    if (c == '\r') {
      // Only as part of a line break; a lone carriage return is not allowed in a string.
      if (i + 1 >= text.size() || text[i + 1] != '\n') return std::nullopt;
      out += '\n';
      i += 2;
      continue;
    }
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return std::nullopt;
    char e = text[i + 1];
    i += 2;
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      case '0':
        out += '\0';
        break;
      case '\'':
        out += '\'';
        break;
      case '"':
        out += '"';
        break;
      case 'x': {
        if (i + 2 > text.size() || !is_hex_digit(text[i]) || !is_hex_digit(text[i + 1])) {
          return std::nullopt;
        }
        unsigned v = hex_value(text[i]) * 16 + hex_value(text[i + 1]);
        if (v > 0x7F) return std::nullopt;
        out += static_cast<char>(v);
        i += 2;
        break;
      }
      case 'u': {
        if (i >= text.size() || text[i] != '{') return std::nullopt;
        ++i;
        std::uint32_t cp = 0;
        std::size_t digits = 0;
        while (i < text.size() && text[i] != '}') {
          if (text[i] != '_') {
            if (!is_hex_digit(text[i]) || ++digits > 6) return std::nullopt;
            cp = cp * 16 + hex_value(text[i]);
          }
          ++i;
        }
        if (i >= text.size() || digits == 0) return std::nullopt;
        ++i;  // the `}`
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        append_utf8(out, cp);
        break;
      }
      case '\r':
      case '\n':
        // A line continuation: the break and the blanks that follow it vanish.
        if (e == '\r' && (i >= text.size() || text[i] != '\n')) return std::nullopt;
        while (i < text.size() && is_blank(text[i])) ++i;
        break;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> string_literal_value(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text[0] == 'r') return raw_string_value(text);
  if (text[0] == '"') return cooked_string_value(text);
  return std::nullopt;
}

DecimalParse parse_decimal(std::string_view text, std::size_t max_digits) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return {std::nullopt, "cannot parse integer from empty string"};
  if (text[0] == '_') return {std::nullopt, "invalid digit found in string"};
  std::string digits;
  for (char c : text) {
    if (c == '_') continue;
    if (!is_ascii_digit(c)) return {std::nullopt, "invalid digit found in string"};
    // Leading zeros are not kept: they count towards no bound.
    if (!digits.empty() || c != '0') digits += c;
  }
  if (digits.size() > max_digits) return {std::nullopt, "", true};
  std::optional<BigUint> value = BigUint::from_decimal(digits.empty() ? "0" : digits);
  if (!value) throw Stop("assertion failed: decimal digits parse");
  return {value, ""};
}

bool is_integer_literal(const Token& t) {
  if (t.kind != TokenKind::Literal) return false;
  const std::string& s = t.text;
  if (s.empty() || !is_ascii_digit(s[0])) return false;
  if (s.find('.') != std::string::npos) return false;
  bool hex = s.size() > 1 && s[0] == '0' && s[1] == 'x';
  std::size_t i =
      (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o' || s[1] == 'b')) ? 2 : 0;
  while (i < s.size() && (s[i] == '_' || (hex ? is_hex_digit(s[i]) : is_ascii_digit(s[i])))) {
    ++i;
  }
  std::string_view suffix = std::string_view(s).substr(i);
  if (!hex && !suffix.empty() && (suffix[0] == 'e' || suffix[0] == 'E')) return false;
  return suffix != "f32" && suffix != "f64";
}

std::optional<BigUint> integer_literal_value(std::string_view s) {
  unsigned radix = 10;
  std::size_t i = 0;
  if (s.size() > 1 && s[0] == '0') {
    if (s[1] == 'x') radix = 16;
    if (s[1] == 'o') radix = 8;
    if (s[1] == 'b') radix = 2;
    if (radix != 10) i = 2;
  }
  std::string digits;
  for (; i < s.size(); ++i) {
    char c = s[i];
    bool digit = radix == 16 ? is_hex_digit(c) : is_ascii_digit(c);
    if (c == '_') continue;
    if (!digit) break;
    digits += c;
  }
  return BigUint::from_radix(digits, radix);
}

}  // namespace zelvor
