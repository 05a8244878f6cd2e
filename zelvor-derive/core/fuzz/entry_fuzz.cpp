// The whole derive on items built around the field struct's shape. The input is a few pieces
// of Rust text separated by NUL bytes, each spliced into its place in
//
//   <before> #[PrimeFieldModulus = "<modulus>"] #[PrimeFieldGenerator = "<generator>"]
//   #[PrimeFieldReprEndianness = "<endianness>"] <between> struct Fp<generics>(<field>)<tail>
//
// and a first piece of flags that wrap parts in invisible groups, as macros hand them over.
// Missing pieces take the values of a sound 4-limb field, so mutations start from an item that
// expands. The item travels as the shim sends it: lexed with spans, encoded, through the C ABI.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "boundary/abi.hpp"
#include "boundary/wire.hpp"
#include "front/item.hpp"
#include "front/lexer.hpp"
#include "front/literals.hpp"
#include "front/params.hpp"
#include "fuzz_check.hpp"
#include "text/stop.hpp"
#include "text/tokens.hpp"

namespace {

using namespace zelvor;

enum Flag : unsigned {
  kWrapItem = 1,        // the whole item in one invisible group
  kWrapAttrs = 2,       // each helper attribute's content, as `#[$meta]` leaves it
  kWrapLength = 4,      // the array length, as `[u64; $len]` leaves it
  kRawModulus = 8,      // the modulus as a raw string
  kWrapFieldType = 16,  // the field's type, as `($ty)` leaves it
  kRawName = 32,        // `r#Fp`
  kWrapBefore = 64,     // the text before the helper attributes in one invisible group
  kWrapBetween = 128,   // the text between them and `struct`, as `$vis` leaves it
};

std::vector<std::string_view> split_pieces(std::string_view input) {
  std::vector<std::string_view> pieces;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || input[i] == '\0') {
      pieces.push_back(input.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  return pieces;
}

// The array length that matches the modulus text, or 4 when it is not a usable number.
std::string limbs_for(std::string_view modulus) {
  DecimalParse parsed = parse_decimal(modulus);
  if (modulus.size() > 1300 || !parsed.value || parsed.value->bits() > 4096) return "4";
  return std::to_string(limb_count(*parsed.value));
}

bool starts_helper(const Tokens& content) {
  return !content.empty() && content[0].kind == TokenKind::Ident &&
         content[0].text.rfind("PrimeField", 0) == 0;
}

void wrap(Token& t) { t = Token::group(Delimiter::None, {std::move(t)}, t.span); }

// The number of top-level tokens `piece` lexes to on its own, or npos.
std::size_t top_level_count(std::string_view piece) {
  try {
    return lex(piece).size();
  } catch (const Stop&) {
    return std::string_view::npos;
  }
}

// Replaces item[begin, begin + n) by one invisible group holding them.
void wrap_range(Tokens& item, std::size_t begin, std::size_t n) {
  if (n == std::string_view::npos || begin + n > item.size()) return;
  const auto first = item.begin() + static_cast<std::ptrdiff_t>(begin);
  const auto last = first + static_cast<std::ptrdiff_t>(n);
  Token group = Token::group(Delimiter::None, Tokens(first, last), kCallSite);
  item.erase(first, last);
  item.insert(item.begin() + static_cast<std::ptrdiff_t>(begin), std::move(group));
}

// Applies the invisible-group flags to the lexed item, top level and the struct's field list.
void apply_flags(Tokens& item, unsigned flags) {
  for (std::size_t i = 0; i < item.size(); ++i) {
    Token& t = item[i];
    if ((flags & kWrapAttrs) && t.is_group(Delimiter::Bracket) && i > 0 &&
        item[i - 1].is_punct('#') && starts_helper(t.children)) {
      Tokens content = std::move(t.children);
      t.children = {Token::group(Delimiter::None, std::move(content), t.span)};
    }
    if (t.is_group(Delimiter::Parenthesis) && i > 0 && item[i - 1].kind == TokenKind::Ident) {
      for (Token& field : t.children) {
        if (!field.is_group(Delimiter::Bracket)) continue;
        Tokens& c = field.children;
        if ((flags & kWrapLength) && c.size() == 3 && c[1].is_punct(';')) wrap(c[2]);
      }
      if ((flags & kWrapFieldType) && t.children.size() == 1) wrap(t.children[0]);
    }
  }
  if (flags & kWrapItem) item = {Token::group(Delimiter::None, std::move(item), kCallSite)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> p =
      split_pieces(std::string_view(reinterpret_cast<const char*>(data), size));
  auto piece = [&](std::size_t i, std::string_view fallback) {
    return std::string(i < p.size() ? p[i] : fallback);
  };
  const unsigned flags = p.empty() || p[0].empty() ? 0 : static_cast<unsigned char>(p[0][0]);
  const std::string modulus =
      piece(1, "52435875175126190479447740508185965837690552500527637822603658699938581184513");
  const std::string open = (flags & kRawModulus) ? "r#\"" : "\"";
  const std::string close = (flags & kRawModulus) ? "\"#" : "\"";
  const std::string before = piece(4, "");
  const std::string between = piece(5, "");
  const std::string generics = piece(6, "");
  std::string text;
  text += before;
  text += " #[PrimeFieldModulus = " + open + modulus + close + "]";
  text += " #[PrimeFieldGenerator = \"" + piece(2, "7") + "\"]";
  text += " #[PrimeFieldReprEndianness = \"" + piece(3, "little") + "\"] ";
  text += between;
  text += (flags & kRawName) ? " struct r#Fp" : " struct Fp";
  text += generics;
  text += "(" + piece(7, "[u64; " + limbs_for(modulus) + "]") + ")";
  text += piece(8, ";");

  Tokens item;
  try {
    SpanTable spans;
    item = lex(text, &spans);
  } catch (const Stop&) {
    return 0;  // not Rust text: the compiler would never call the derive
  }
  const std::size_t n_before = top_level_count(before);
  if (flags & kWrapBetween) {
    // After the pieces before and the three helper attributes, `#` and `[...]` each.
    wrap_range(item, n_before == std::string_view::npos ? item.size() : n_before + 6,
               top_level_count(between));
  }
  if (flags & kWrapBefore) wrap_range(item, 0, n_before);
  apply_flags(item, flags);

  wire::Bytes input;
  try {
    input = wire::encode_input(item);
  } catch (const Stop&) {
    FUZZ_CHECK(!"lexed tokens do not encode");
  }
  wire::Result result = fuzz::run_core(input.data(), input.size());
  if (result.stopped) {
    // Only malformed buffers are internal errors, and lexed text never makes one.
    FUZZ_CHECK(result.message.rfind("internal error", 0) != 0);
  } else if (!fuzz::has_invisible_group(result.expansion.tokens)) {
    FUZZ_CHECK(lex(print(result.expansion.tokens)) == result.expansion.tokens);
  }
  // The companion adds nothing where the main derive stops, and repeats its compile error.
  wire::Result extras = fuzz::run_core(input.data(), input.size(), zelvor_core_prime_field_extras);
  const Tokens& main_tokens = result.expansion.tokens;
  const Tokens& extras_tokens = extras.expansion.tokens;
  if (result.stopped) {
    FUZZ_CHECK(!extras.stopped && extras_tokens.empty());
  } else if (!main_tokens.empty() && main_tokens[0].is_ident("compile_error")) {
    FUZZ_CHECK(!extras.stopped && extras_tokens == main_tokens);
  } else if (extras.stopped) {
    FUZZ_CHECK(extras.message.rfind("internal error", 0) != 0);
  } else if (!fuzz::has_invisible_group(extras_tokens)) {
    FUZZ_CHECK(lex(print(extras_tokens)) == extras_tokens);
  }
  return 0;
}
