// The lexer: Rust source text to token trees, with spans, and template text with its
// placeholders indexed.
#include "front/lexer.hpp"

#include <algorithm>
#include <utility>

#include "text/chars.hpp"
#include "text/stop.hpp"

namespace zelvor {

namespace {

std::string format_pos(SourcePos p) {
  return std::to_string(p.line) + ":" + std::to_string(p.column);
}

class Lexer {
 public:
  // With `index`, a `$` followed by an identifier (whitespace and comments between allowed, as
  // between any two tokens) becomes one token, the punct `$name`, recorded in the index.
  Lexer(std::string_view source, SpanTable* spans, TemplateIndex* index = nullptr)
      : src_(source), spans_(spans), index_(index) {}

  Tokens run() {
    // Checked once up front, so the character-level code below may assume well-formed text.
    if (std::size_t bad = first_invalid_utf8(src_); bad != std::string_view::npos) {
      fail_at(bad, "invalid UTF-8");
    }
    // Deeper nesting than this is rare; reserving it saves the stack's regrowths per text.
    frames_.reserve(16);
    frames_.emplace_back();
    frames_.back().tokens.reserve(src_.size() / 8 + 4);
    while (true) {
      skip_whitespace();
      if (pos_ >= src_.size()) break;
      lex_one();
    }
    if (frames_.size() > 1) {
      const Frame& open = frames_.back();
      fail_at(open.at, std::string("unclosed delimiter `") + open_char(open.delimiter) + "`");
    }
    if (index_ != nullptr) finish_index();
    return std::move(frames_.back().tokens);
  }

 private:
  struct Frame {
    Delimiter delimiter = Delimiter::None;
    std::size_t at = 0;  // byte offset of the opening delimiter
    SpanId span = kCallSite;
    Tokens tokens;
    // Templates only: this group's entry in the index, the placeholders recorded before it
    // opened, and those it holds directly.
    std::uint32_t group = 0;
    std::uint32_t slots_before = 0;
    std::uint32_t direct = 0;
  };

  // Every `$` must have become a placeholder; the last placeholder of each name is marked.
  void finish_index() {
    if (dollars_ != index_->slots.size()) {
      throw Stop("template placeholder `$` is not followed by a name");
    }
    index_->top_direct = frames_.back().direct;
    std::vector<bool> seen(index_->names.size(), false);
    for (std::size_t i = index_->slots.size(); i-- > 0;) {
      TemplateIndex::Slot& slot = index_->slots[i];
      if (!seen[slot.name]) {
        seen[slot.name] = true;
        slot.last = true;
      }
    }
  }

  void record_placeholder(std::string_view name) {
    std::vector<std::string>& names = index_->names;
    std::size_t n = 0;
    while (n < names.size() && !same_name(name, names[n])) ++n;
    if (n == names.size()) names.emplace_back(name);
    index_->slots.push_back(TemplateIndex::Slot{static_cast<std::uint32_t>(n), false});
    ++frames_.back().direct;
  }

  static char open_char(Delimiter d) {
    switch (d) {
      case Delimiter::Parenthesis:
        return '(';
      case Delimiter::Brace:
        return '{';
      case Delimiter::Bracket:
        return '[';
      case Delimiter::None:
        break;
    }
    return '?';
  }

  // Positions are byte offsets while lexing; a line and column is worked out only for a span
  // or a failure, so the hot loops over template text keep no counters.
  [[noreturn]] void fail_at(std::size_t at, const std::string& what) {
    throw Stop("cannot lex Rust text at " + format_pos(position_for_failure(at)) + ": " + what);
  }

  // Failures may name an earlier offset than the last span did: counted from the start.
  SourcePos position_for_failure(std::size_t at) {
    cursor_ = 0;
    cursor_pos_ = SourcePos{1, 1};
    return position(at);
  }

  // Line and column (in characters) of byte offset `at`, counted on from the last one asked
  // for: spans are asked for in source order, so each byte is counted once.
  SourcePos position(std::size_t at) {
    at = std::min(at, src_.size());
    for (; cursor_ < at; ++cursor_) {
      unsigned char b = static_cast<unsigned char>(src_[cursor_]);
      if (b == '\n') {
        ++cursor_pos_.line;
        cursor_pos_.column = 1;
      } else if ((b & 0xC0) != 0x80) {
        ++cursor_pos_.column;
      }
    }
    return cursor_pos_;
  }

  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0';
  }

  void advance_to(std::size_t to) { pos_ = std::min(to, src_.size()); }
  void advance(std::size_t n = 1) { advance_to(pos_ + n); }

  // Code point at byte offset `at` and its encoded length.
  std::uint32_t decode(std::size_t at, std::size_t* length) const {
    unsigned char lead = static_cast<unsigned char>(src_[at]);
    std::size_t n = utf8_length(lead);
    if (at + n > src_.size()) n = 1;
    *length = n;
    if (n == 1) return lead;
    std::uint32_t cp = lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(src_[at + k]) & 0x3F);
    }
    return cp;
  }

  bool ident_start_at(std::size_t at) const {
    if (at >= src_.size()) return false;
    char c = src_[at];
    if (c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    if (static_cast<unsigned char>(c) < 0x80) return false;
    std::size_t n;
    return !is_unicode_space(decode(at, &n));
  }
  bool ident_continue_at(std::size_t at) const {
    return ident_start_at(at) || (at < src_.size() && is_ascii_digit(src_[at]));
  }
  std::size_t ident_end(std::size_t at) const {
    while (true) {
      // ASCII first: templates are nearly all ASCII.
      while (at < src_.size() && is_ascii_ident_char(src_[at])) ++at;
      if (at >= src_.size() || static_cast<unsigned char>(src_[at]) < 0x80 ||
          !ident_continue_at(at)) {
        return at;
      }
      std::size_t n;
      decode(at, &n);
      at += n;
    }
  }

  SpanId new_span(std::size_t at) {
    if (spans_ == nullptr) return kCallSite;
    spans_->push_back(position(at));
    return static_cast<SpanId>(spans_->size());
  }

  Tokens& out() { return frames_.back().tokens; }

  void skip_whitespace() {
    while (pos_ < src_.size()) {
      char c = src_[pos_];
      if (char_class(c) == kSpace) {
        ++pos_;
        continue;
      }
      if (static_cast<unsigned char>(c) >= 0x80) {
        std::size_t n;
        if (is_unicode_space(decode(pos_, &n))) {
          advance(n);
          continue;
        }
      }
      break;
    }
  }

  void lex_one() {
    const std::size_t start = pos_;
    char c = peek();
    switch (char_class(c)) {
      case kIdentStart:
        return word(start);
      case kDigit:
        return number(start);
      case kPunct:
        if (c == '/' && peek(1) == '/') return line_comment(start);
        if (c == '/' && peek(1) == '*') return block_comment(start);
        return punct(c, start);
      default:
        break;
    }
    switch (c) {
      case '(':
        return open_group(Delimiter::Parenthesis, start);
      case '[':
        return open_group(Delimiter::Bracket, start);
      case '{':
        return open_group(Delimiter::Brace, start);
      case ')':
        return close_group(Delimiter::Parenthesis, c, start);
      case ']':
        return close_group(Delimiter::Bracket, c, start);
      case '}':
        return close_group(Delimiter::Brace, c, start);
      case '"':
        return quoted_literal(0, '"', start);
      case '\'':
        return quote_mark(start);
      default:
        break;
    }
    if (ident_start_at(pos_)) return word(start);
    std::size_t n;
    decode(pos_, &n);
    fail_at(start, "unexpected character `" + std::string(src_.substr(pos_, n)) + "`");
  }

  void punct(char c, std::size_t start) {
    advance();
    char next = peek();
    bool comment_follows = next == '/' && (peek(1) == '/' || peek(1) == '*');
    Spacing spacing =
        char_class(next) == kPunct && !comment_follows ? Spacing::Joint : Spacing::Alone;
    Token& t = emit(TokenKind::Punct, new_span(start));
    t.text.push_back(c);
    t.spacing = spacing;
    if (c == '$') ++dollars_;
  }

  // The bottom frame holds the top level, so frames_.size() - 1 groups are open.
  void check_depth(std::size_t start) {
    if (frames_.size() > kMaxGroupDepth) {
      fail_at(start, "groups nested deeper than " + std::to_string(kMaxGroupDepth) + " levels");
    }
  }

  void open_group(Delimiter d, std::size_t start) {
    check_depth(start);
    SpanId span = new_span(start);
    advance();
    Frame& f = frames_.emplace_back();
    f.delimiter = d;
    f.at = start;
    f.span = span;
    if (index_ != nullptr) {
      f.group = static_cast<std::uint32_t>(index_->groups.size());
      f.slots_before = static_cast<std::uint32_t>(index_->slots.size());
      index_->groups.emplace_back();
    }
  }

  void close_group(Delimiter d, char c, std::size_t start) {
    if (frames_.size() == 1) {
      fail_at(start, std::string("unexpected closing delimiter `") + c + "`");
    }
    Frame& top = frames_.back();
    if (top.delimiter != d) {
      fail_at(start, std::string("mismatched closing delimiter `") + c + "` for `" +
                         open_char(top.delimiter) + "` opened at " +
                         format_pos(position_for_failure(top.at)));
    }
    advance();
    if (index_ != nullptr) {
      TemplateIndex::Group& g = index_->groups[top.group];
      g.slots = static_cast<std::uint32_t>(index_->slots.size() - top.slots_before);
      g.groups = static_cast<std::uint32_t>(index_->groups.size() - top.group - 1);
      g.direct = top.direct;
    }
    Tokens children = std::move(top.tokens);
    SpanId span = top.span;
    frames_.pop_back();
    Token& g = emit(TokenKind::Group, span);
    g.delimiter = d;
    g.children = std::move(children);
  }

  void line_comment(std::size_t start) {
    std::size_t end = src_.find('\n', pos_);
    if (end == std::string_view::npos) end = src_.size();
    std::string_view body = src_.substr(pos_, end - pos_);
    bool inner = body.size() >= 3 && body[2] == '!';
    bool outer = body.size() >= 3 && body[2] == '/' && (body.size() < 4 || body[3] != '/');
    advance_to(end);
    if (!inner && !outer) return;
    std::string_view text = body.substr(3);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    doc_attribute(text, inner, start);
  }

  void block_comment(std::size_t start) {
    std::size_t begin = pos_;
    std::size_t at = pos_ + 2;
    int depth = 1;
    while (depth > 0) {
      if (at + 1 >= src_.size()) fail_at(start, "unterminated block comment");
      if (src_[at] == '/' && src_[at + 1] == '*') {
        ++depth;
        at += 2;
      } else if (src_[at] == '*' && src_[at + 1] == '/') {
        --depth;
        at += 2;
      } else {
        ++at;
      }
    }
    std::string_view body = src_.substr(begin, at - begin);
    advance_to(at);
    // `/**/` and `/***…` are ordinary comments.
    bool inner = body[2] == '!';
    bool outer = body[2] == '*' && body.size() > 4 && body[3] != '*';
    if (!inner && !outer) return;
    doc_attribute(body.substr(3, body.size() - 5), inner, start);
  }

  // The compiler hands doc comments to macros as `#[doc = r"…"]`, every piece at the comment.
  void doc_attribute(std::string_view text, bool inner, std::size_t start) {
    check_depth(start);  // the attribute's bracket group is one level down
    SpanId span = new_span(start);
    out().push_back(Token::punct('#', inner ? Spacing::Joint : Spacing::Alone, span));
    if (inner) out().push_back(Token::punct('!', Spacing::Alone, span));
    Tokens body;
    body.reserve(3);
    body.push_back(Token::ident("doc", span));
    body.push_back(Token::punct('=', Spacing::Alone, span));
    Token& value = body.emplace_back(raw_string_lit(text));
    value.span = span;
    out().push_back(Token::group(Delimiter::Bracket, std::move(body), span));
    if (index_ != nullptr) index_->groups.push_back(TemplateIndex::Group{0, 0, 0});
  }

  // Tokens are built in place in their sequence: lexing is on every template's path.
  Token& emit(TokenKind kind, SpanId span) {
    Tokens& tokens = out();
    // Room for a typical group's children at its first token saves the first few regrowths;
    // empty groups, `()` in most calls, allocate nothing.
    if (tokens.capacity() == 0) tokens.reserve(8);
    Token& t = tokens.emplace_back();
    t.kind = kind;
    t.span = span;
    return t;
  }

  void push_ident(std::size_t begin, std::size_t end, std::size_t start, bool raw) {
    if (raw) {
      const std::string_view name = src_.substr(begin, end - begin);
      if (!can_be_raw(name)) {
        fail_at(start, "`r#" + std::string(name) + "` cannot be a raw identifier");
      }
    }
    advance_to(end);
    if (index_ != nullptr && !out().empty()) {
      Token& last = out().back();
      if (last.kind == TokenKind::Punct && last.text.size() == 1 && last.text[0] == '$') {
        last.text.append(src_.data() + begin, end - begin);
        record_placeholder(std::string_view(last.text).substr(1));
        return;
      }
    }
    Token& t = emit(TokenKind::Ident, new_span(start));
    t.text.assign(src_.data() + begin, end - begin);
    t.raw = raw;
  }

  void push_literal(std::size_t begin, std::size_t end, std::size_t start) {
    advance_to(end);
    emit(TokenKind::Literal, new_span(start)).text.assign(src_.data() + begin, end - begin);
  }

  // Identifiers, raw identifiers, and the literals that start with a letter prefix.
  void word(std::size_t start) {
    char c = peek();
    char c1 = peek(1);
    if (c == 'r' && c1 == '#' && ident_start_at(pos_ + 2)) {
      return push_ident(pos_ + 2, ident_end(pos_ + 2), start, true);
    }
    if (c == 'r' && (c1 == '"' || c1 == '#')) return raw_string(1, start);
    if (c == 'b' || c == 'c') {
      if (c1 == '"') return quoted_literal(1, '"', start);
      if (c == 'b' && c1 == '\'') return quoted_literal(1, '\'', start);
      if (c1 == 'r' && (peek(2) == '"' || peek(2) == '#')) return raw_string(2, start);
    }
    push_ident(pos_, ident_end(pos_), start, false);
  }

  // `"…"`, `b"…"`, `c"…"`, `b'…'` after `prefix` letters: escapes are skipped, not decoded.
  void quoted_literal(std::size_t prefix, char quote, std::size_t start) {
    std::size_t at = pos_ + prefix + 1;
    while (true) {
      if (at >= src_.size() || (quote == '\'' && src_[at] == '\n')) {
        const char* kind = quote == '"' ? "string" : prefix > 0 ? "byte" : "character";
        fail_at(start, std::string("unterminated ") + kind + " literal");
      }
      if (src_[at] == '\\') {
        at += 2;
      } else if (src_[at] == quote) {
        ++at;
        break;
      } else {
        ++at;
      }
    }
    push_literal(pos_, ident_end(at), start);
  }

  void raw_string(std::size_t prefix, std::size_t start) {
    std::size_t at = pos_ + prefix;
    std::size_t hashes = 0;
    while (at < src_.size() && src_[at] == '#') {
      ++hashes;
      ++at;
    }
    if (at >= src_.size() || src_[at] != '"') fail_at(start, "malformed raw string literal");
    ++at;
    std::string closing = "\"" + std::string(hashes, '#');
    std::size_t close = src_.find(closing, at);
    if (close == std::string_view::npos) fail_at(start, "unterminated raw string literal");
    push_literal(pos_, ident_end(close + closing.size()), start);
  }

  // A `'` starts a char literal or a lifetime; a lifetime is a joint `'` and an identifier.
  void quote_mark(std::size_t start) {
    if (peek(1) == '\\') return quoted_literal(0, '\'', start);
    if (pos_ + 1 < src_.size() && peek(1) != '\n') {
      std::size_t n;
      decode(pos_ + 1, &n);
      if (pos_ + 1 + n < src_.size() && src_[pos_ + 1 + n] == '\'') {
        push_literal(pos_, ident_end(pos_ + 2 + n), start);
        return;
      }
    }
    bool raw = peek(1) == 'r' && peek(2) == '#' && ident_start_at(pos_ + 3);
    std::size_t name_at = pos_ + (raw ? 3 : 1);
    if (!ident_start_at(name_at)) fail_at(start, "unexpected `'`");
    emit(TokenKind::Punct, new_span(start)).text.push_back('\'');
    out().back().spacing = Spacing::Joint;
    advance();
    const std::size_t name_pos = pos_;
    push_ident(name_at, ident_end(name_at), name_pos, raw);
  }

  void number(std::size_t start) {
    std::size_t at = pos_;
    char c1 = peek(1);
    if (peek() == '0' && (c1 == 'x' || c1 == 'o' || c1 == 'b')) {
      at += 2;
      bool hex = c1 == 'x';
      while (at < src_.size() &&
             (src_[at] == '_' || (hex ? is_hex_digit(src_[at]) : is_ascii_digit(src_[at])))) {
        ++at;
      }
      push_literal(pos_, ident_end(at), start);
      return;
    }
    auto digits = [&] {
      while (at < src_.size() && (is_ascii_digit(src_[at]) || src_[at] == '_')) ++at;
    };
    digits();
    // `1.0` is a float, but `1..2`, `1.max(2)` and `1._x` keep `1` an integer.
    if (at < src_.size() && src_[at] == '.' && (at + 1 >= src_.size() || src_[at + 1] != '.') &&
        !ident_start_at(at + 1)) {
      ++at;
      digits();
    }
    if (at < src_.size() && (src_[at] == 'e' || src_[at] == 'E')) {
      std::size_t e = at + 1;
      if (e < src_.size() && (src_[e] == '+' || src_[e] == '-')) ++e;
      while (e < src_.size() && src_[e] == '_') ++e;
      if (e < src_.size() && is_ascii_digit(src_[e])) {
        at = e;
        digits();
      }
    }
    push_literal(pos_, ident_end(at), start);
  }

  std::string_view src_;
  SpanTable* spans_;
  std::size_t pos_ = 0;
  TemplateIndex* index_;
  std::size_t dollars_ = 0;  // `$` puncts lexed into a template
  std::size_t cursor_ = 0;
  SourcePos cursor_pos_{1, 1};
  std::vector<Frame> frames_;
};

}  // namespace

Tokens lex(std::string_view source, SpanTable* spans) { return Lexer(source, spans).run(); }

Tokens lex_template(std::string_view rust_template, TemplateIndex& index) {
  return Lexer(rust_template, nullptr, &index).run();
}

}  // namespace zelvor
