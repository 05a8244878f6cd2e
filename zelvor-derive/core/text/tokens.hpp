// The token model: token trees as the compiler's proc-macro interface has them, literal
// constructors, the printer and list helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/span.hpp"

namespace zelvor {

enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Group };
enum class Spacing : std::uint8_t { Alone, Joint };
enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };

struct Token;
using Tokens = std::vector<Token>;

// One token tree, as the compiler's proc-macro interface models it: punctuation is one
// character with its spacing, literals keep their source text, groups own their children.
// The one-byte fields sit together after the span, so a token takes 64 bytes: expansions move
// tens of thousands of them.
struct Token {
  std::string text;  // identifier (without `r#`), literal source text, or the punct character
  Tokens children;   // groups only
  SpanId span = kCallSite;
  TokenKind kind = TokenKind::Punct;
  bool raw = false;                       // identifiers only: written `r#text`
  Spacing spacing = Spacing::Alone;       // punctuation only
  Delimiter delimiter = Delimiter::None;  // groups only

  Token() = default;
  // Only a group's children are copied: the children of other tokens are empty, and emitters
  // copy tokens by the thousand.
  Token(const Token& other)
      : text(other.text),
        span(other.span),
        kind(other.kind),
        raw(other.raw),
        spacing(other.spacing),
        delimiter(other.delimiter) {
    if (other.kind == TokenKind::Group) children = other.children;
  }
  Token(Token&&) noexcept = default;
  Token& operator=(const Token&) = default;
  Token& operator=(Token&&) noexcept = default;
  ~Token() = default;

  static Token ident(std::string name, SpanId span = kCallSite, bool raw = false);
  static Token punct(char c, Spacing spacing = Spacing::Alone, SpanId span = kCallSite);
  static Token literal(std::string source_text, SpanId span = kCallSite);
  static Token group(Delimiter delimiter, Tokens children, SpanId span = kCallSite);

  bool is_ident(std::string_view name) const {
    return kind == TokenKind::Ident && !raw && text == name;
  }
  bool is_punct(char c) const {
    return kind == TokenKind::Punct && text.size() == 1 && text[0] == c;
  }
  bool is_group(Delimiter d) const { return kind == TokenKind::Group && delimiter == d; }

  // Structural equality: kinds, texts, raw flags, spacing, delimiters, children. Spans are
  // ignored so golden tests compare what the compiler would see as code.
  friend bool operator==(const Token& a, const Token& b);
  friend bool operator!=(const Token& a, const Token& b) { return !(a == b); }
};

// Literal constructors for emitted numbers: `4usize`, `8u64`, `61u32`, `0` (unsuffixed).
Token usize_lit(std::uint64_t v);
Token u64_lit(std::uint64_t v);
Token u32_lit(std::uint32_t v);
Token u8_lit(std::uint8_t v);
Token unsuffixed_lit(std::uint64_t v);
// A string literal denoting `value` (escaped as needed), and a raw string literal `r"…"`.
Token string_lit(std::string_view value);
Token raw_string_lit(std::string_view value);

// A numbered temporary of the emitted code, `$letter$i` at the call site: the reduction's words
// `r0`, `r1`, … (arith.hpp) and a power chain's `t0`, `t1`, … (pow_fixed.hpp).
Token get_temp(char letter, std::size_t i);

// The deepest nesting of groups the core accepts, from text or from the wire: far beyond any
// real item, and shallow enough for the recursive walks over token trees (copies, comparisons,
// printing, destruction) to stay well inside the stack.
constexpr std::size_t kMaxGroupDepth = 512;

// False for the names the compiler refuses to write as `r#name`.
bool can_be_raw(std::string_view name);

// Prints tokens as Rust source text on one line, with a blank between tokens except after
// joint punctuation. Re-lexing the output gives the same tokens.
std::string print(const Tokens& tokens);

// Appends `more` to `out` (moved).
void append(Tokens& out, Tokens more);

// The pieces one after another (moved), in one allocation of the output.
Tokens concat(std::vector<Tokens> pieces);

// `a, b, c` from a list of token sequences, no trailing comma.
Tokens join_commas(std::vector<Tokens> items);

}  // namespace zelvor
