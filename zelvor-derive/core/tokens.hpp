// Token model, lexer, printer and the template builder every emitter uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelvor {

// Span ids index the caller's span table; 0 is the call site of the derive.
using SpanId = std::uint32_t;
constexpr SpanId kCallSite = 0;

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

// Line and column (1-based, columns in characters as the compiler counts them) of the first
// character of each span the lexer assigned; entry i describes span id i + 1.
struct SourcePos {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};
using SpanTable = std::vector<SourcePos>;

// The deepest nesting of groups the core accepts, from text or from the wire: far beyond any
// real item, and shallow enough for the recursive walks over token trees (copies, comparisons,
// printing, destruction) to stay well inside the stack.
constexpr std::size_t kMaxGroupDepth = 512;

// False for the names the compiler refuses to write as `r#name`.
bool can_be_raw(std::string_view name);

// Offset of the first byte that is not part of strict UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF), or npos when the whole text is UTF-8.
std::size_t first_invalid_utf8(std::string_view s);

// Lexes Rust source text into token trees. With `spans`, every token gets a fresh span id
// (recorded with its position); without, every token is at the call site. Doc comments become
// `#[doc = r"…"]` (or `#![doc = …]` for inner ones) carrying the comment's span. A text that
// does not lex (including text that is not UTF-8 and groups nested deeper than
// kMaxGroupDepth) throws Stop with a message naming the line and column.
Tokens lex(std::string_view source, SpanTable* spans = nullptr);

// Prints tokens as Rust source text on one line, with a blank between tokens except after
// joint punctuation. Re-lexing the output gives the same tokens.
std::string print(const Tokens& tokens);

// True when both sequences are structurally equal (spans ignored); used by golden tests.
bool same_tokens(const Tokens& a, const Tokens& b);

// A value to fill a `$name` placeholder with: one token or a token sequence. Copies share
// the tokens, so the copy a map makes of each entry of a braced list stays cheap. A quote given
// its substitutions as a temporary moves each fragment's tokens into place at its last use
// instead of copying them (bodies of thousands of tokens are spliced level by level); the
// fragment is spent then, and splicing it again throws Stop.
class Fragment {
 public:
  Fragment(Token t) : shared_(std::make_shared<Shared>()) {  // NOLINT: implicit by design
    shared_->tokens.push_back(std::move(t));
  }
  Fragment(Tokens t) : shared_(std::make_shared<Shared>()) {  // NOLINT
    shared_->tokens = std::move(t);
  }
  const Tokens& tokens() const { return shared_->tokens; }
  bool spent() const { return shared_->spent; }
  // The tokens, moved out; the fragment is spent.
  Tokens take() {
    shared_->spent = true;
    return std::move(shared_->tokens);
  }

 private:
  struct Shared {
    Tokens tokens;
    bool spent = false;
  };
  std::shared_ptr<Shared> shared_;
};

using Substitutions = std::map<std::string, Fragment, std::less<>>;

// Lexes `rust_template` (all its tokens at the call site) and replaces every `$name` (the
// punct `$` followed by the identifier `name`, at any depth) with the fragment of that name.
// A placeholder without a fragment, or a fragment no placeholder uses, throws Stop: emitters
// must never silently drop or leave out a piece.
Tokens quote(std::string_view rust_template, const Substitutions& substitutions = {});
// The same, with the fragments moved into place at their last use (see Fragment).
Tokens quote(std::string_view rust_template, Substitutions&& substitutions);

// The spacing of `before`, written right before a `$name` placeholder, once the placeholder
// is filled with tokens starting at `first` (null when the fill is empty): a punct joint to
// the `$` stays joint only when the fill starts with punctuation, as if the fill had been
// written there (a lifetime's `'` does not count, as in lexed text). Every template filler
// applies it.
void settle_spacing_before_fill(Token& before, const Token* first);

// A template lexed once for an emitter that fills the same text several times: each fill
// gives what quote() would give for the text, from a copy of the lexed tokens. Local to the
// emitter that fills it.
class Template {
 public:
  explicit Template(std::string_view rust_template);
  Tokens fill(const Substitutions& substitutions) const;
  Tokens fill(Substitutions&& substitutions) const;

 private:
  Tokens lexed_;
};

// Appends `more` to `out` (moved).
void append(Tokens& out, Tokens more);

// The pieces one after another (moved), in one allocation of the output.
Tokens concat(std::vector<Tokens> pieces);

// `a, b, c` from a list of token sequences, no trailing comma.
Tokens join_commas(std::vector<Tokens> items);

}  // namespace zelvor
