// Token model, lexer, printer and the template builder every emitter uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

// A `$name` placeholder's name and the tokens that fill it, borrowed for one fill: one token
// or a token sequence. Tokens given as a temporary (or std::move'd) are moved into place at the
// placeholder's last use instead of copied: bodies of thousands of tokens are filled in level by
// level. Move-only, so no two fills draw on one source.
class Fragment {
 public:
  Fragment(std::string_view name, const Token& t) : name_(name), first_(&t), size_(1) {}
  Fragment(std::string_view name, Token&& t)
      : name_(name), first_(&t), size_(1), movable_token_(&t) {}
  Fragment(std::string_view name, const Tokens& t)
      : name_(name), first_(t.data()), size_(t.size()) {}
  Fragment(std::string_view name, Tokens&& t)
      : name_(name), first_(t.data()), size_(t.size()), movable_tokens_(&t) {}
  Fragment(Fragment&&) = default;
  Fragment& operator=(Fragment&&) = default;
  Fragment(const Fragment&) = delete;
  Fragment& operator=(const Fragment&) = delete;

  std::string_view name() const { return name_; }
  const Token* first() const { return size_ == 0 ? nullptr : first_; }
  std::size_t size() const { return size_; }
  // Appends the tokens to `out`, moved when this is their `last` use and they may be; `alone`
  // when they are all `out` will hold, so a movable sequence is taken whole. Copying one token,
  // the common case in bodies filled statement by statement, is inline.
  void put(Tokens& out, bool last, bool alone) const {
    if (size_ == 1 && (!last || movable_token_ == nullptr)) {
      out.push_back(*first_);
    } else {
      put_many(out, last, alone);
    }
  }

 private:
  void put_many(Tokens& out, bool last, bool alone) const;

  std::string_view name_;
  const Token* first_;
  std::size_t size_;
  Token* movable_token_ = nullptr;
  Tokens* movable_tokens_ = nullptr;
};

using Fragments = std::initializer_list<Fragment>;

// The placeholders and groups of a template's text in the order a fill meets them, gathered
// while the text is lexed: which name each placeholder has and whether it is that name's last
// (where a movable fragment is moved rather than copied); how many placeholders and groups lie
// inside each group, so a group without placeholders is taken whole, and how many it holds
// directly.
struct TemplateIndex {
  struct Slot {
    std::uint32_t name;
    bool last;
  };
  struct Group {
    std::uint32_t slots;
    std::uint32_t groups;
    std::uint32_t direct;
  };
  std::vector<std::string> names;
  std::vector<Slot> slots;
  std::vector<Group> groups;
  std::uint32_t top_direct = 0;
};

// Lexes template text as lex() does, all tokens at the call site, with each `$name` one punct
// token (blanks and comments may stand between `$` and the name), and indexes it. A `$` that
// no name follows throws Stop.
Tokens lex_template(std::string_view rust_template, TemplateIndex& index);

// Rust text with `$name` placeholders (the punct `$` followed by the identifier `name`, at any
// depth), lexed once with all its tokens at the call site, its placeholders indexed as it is
// lexed. Each fill replaces every placeholder with the fragment of that name; a placeholder
// without a fragment, or a fragment no placeholder uses, throws Stop: emitters must never
// silently drop or leave out a piece. One template serves a whole item, or one statement filled
// hundreds of times in a row.
class Template {
 public:
  explicit Template(std::string_view rust_template) : lexed_(lex_template(rust_template, index_)) {}

  Tokens fill(Fragments fragments) const&;
  // The same, moving the lexed tokens into the output: for a template filled once.
  Tokens fill(Fragments fragments) &&;
  // The filled tokens appended to `out`.
  void fill_into(Tokens& out, Fragments fragments) const;

  // Top-level tokens as lexed: the filled size when every fragment is one token, to reserve
  // output for many fills at once.
  std::size_t size() const { return lexed_.size(); }

 private:
  struct Cursor;

  Cursor resolve(Fragments fragments, const Fragment** by_name) const;
  void emit(const Tokens& in, Tokens& out, Cursor& at) const;
  void splice(Tokens& level, std::uint32_t direct, Cursor& at) const;

  TemplateIndex index_;  // filled while lexed_ is lexed, so declared first
  Tokens lexed_;
};

// Template(rust_template).fill(fragments), for text filled once.
Tokens quote(std::string_view rust_template, Fragments fragments = {});

// Appends `more` to `out` (moved).
void append(Tokens& out, Tokens more);

// The pieces one after another (moved), in one allocation of the output.
Tokens concat(std::vector<Tokens> pieces);

// `a, b, c` from a list of token sequences, no trailing comma.
Tokens join_commas(std::vector<Tokens> items);

}  // namespace zelvor
