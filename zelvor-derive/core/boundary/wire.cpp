#include "boundary/wire.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "front/lexer.hpp"
#include "text/chars.hpp"
#include "text/messages.hpp"
#include "text/stop.hpp"

namespace zelvor::wire {
namespace {

constexpr std::uint8_t kKindIdent = 0;
constexpr std::uint8_t kKindPunct = 1;
constexpr std::uint8_t kKindLiteral = 2;
constexpr std::uint8_t kKindGroup = 3;
constexpr std::uint8_t kKindText = 4;

// The smallest encoding of one token (a punct: kind, span, char, spacing), and of one entry of
// a result, where a text of one byte is shorter. A count that would need more bytes than are
// left is rejected before anything is reserved for it.
constexpr std::size_t kMinTokenBytes = 1 + 4 + 1 + 1;
constexpr std::size_t kMinResultEntryBytes = 1 + 4 + 1;

bool is_utf8(std::string_view s) { return first_invalid_utf8(s) == std::string_view::npos; }

// ASCII characters must be identifier characters; non-ASCII ones are left to the compiler.
bool is_ident_text(std::string_view s) {
  if (s.empty() || is_ascii_digit(s[0])) return false;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80 && !is_ascii_ident_char(c)) return false;
  }
  return true;
}

// An identifier the encoder may write: ASCII identifier characters only, checked in one pass,
// or any text with non-ASCII characters that passes the full check.
bool encodable_ident(std::string_view s) {
  if (s.empty() || is_ascii_digit(s[0])) return false;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) return is_ident_text(s) && is_utf8(s);
    if (!is_ascii_ident_char(c)) return false;
  }
  return true;
}

// The rest of an identifier's check, by the lexer: the whole text is one plain identifier (this
// refuses the non-ASCII blanks that would split it).
bool lexes_as_ident(const std::string& s) {
  try {
    const Tokens t = lex(s);
    return t.size() == 1 && t[0].kind == TokenKind::Ident && !t[0].raw && t[0].text == s;
  } catch (const Stop&) {
    return false;
  }
}

// A literal's text as the compiler writes one: the whole text lexes as exactly one literal.
// Only a number may carry a leading `-`, as a literal built by a proc macro can.
bool is_literal_text(std::string_view s) {
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  if (s.empty() || (negative && !is_ascii_digit(s[0]))) return false;
  try {
    const Tokens t = lex(s);
    return t.size() == 1 && t[0].kind == TokenKind::Literal && t[0].text == s;
  } catch (const Stop&) {
    return false;
  }
}

const char* kind_name(TokenKind kind) {
  switch (kind) {
    case TokenKind::Ident:
      return "identifier";
    case TokenKind::Punct:
      return "punctuation";
    case TokenKind::Literal:
      return "literal";
    case TokenKind::Group:
      return "group";
  }
  return "token";
}

// The checks every token passes before it is written, alone or inside a text.
void check_encodable(const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident:
      if (!encodable_ident(t.text) || (t.raw && !can_be_raw(t.text))) {
        throw Stop("internal error: wire: cannot encode identifier `" + t.text + "`");
      }
      return;
    case TokenKind::Punct:
      if (t.text.size() != 1 || !is_punct_char(t.text[0])) {
        throw Stop("internal error: wire: cannot encode punctuation `" + t.text + "`");
      }
      return;
    case TokenKind::Literal:
      if (t.text.empty() || !is_utf8(t.text)) {
        throw Stop("internal error: wire: cannot encode literal `" + t.text + "`");
      }
      return;
    case TokenKind::Group:
      if (t.delimiter > Delimiter::None) {
        throw Stop("internal error: wire: cannot encode group delimiter");
      }
      return;
  }
  throw Stop(std::string("internal error: wire: cannot encode ") + kind_name(t.kind));
}

bool all_textual(const Tokens& seq);

// Whether `t`, ignoring its neighbours, prints as text that lexes back to itself at the call
// site. A negative literal would lex as `-` and a number; invisible delimiters do not print.
bool textual_alone(const Token& t) {
  if (t.span != kCallSite) return false;
  switch (t.kind) {
    case TokenKind::Ident:
      return true;
    case TokenKind::Punct:
      return !t.is_punct('\'') || t.spacing == Spacing::Joint;
    case TokenKind::Literal:
      return !t.text.empty() && t.text[0] != '-';
    case TokenKind::Group:
      return t.delimiter != Delimiter::None && all_textual(t.children);
  }
  return false;
}

// Whether a joint punct keeps its spacing when printed before `next`: the printer writes no
// blank after it, and the lexer makes a punct joint exactly when punctuation follows at once
// (not a lifetime's `'`, nor a comment). A `'` is joint to the name of a lifetime.
bool joint_survives(const Token& punct, const Token& next) {
  if (punct.is_punct('\'')) return next.kind == TokenKind::Ident && !next.raw;
  if (next.kind != TokenKind::Punct || next.is_punct('\'')) return false;
  return !(punct.is_punct('/') && (next.is_punct('/') || next.is_punct('*')));
}

bool is_joint(const Token& t) { return t.kind == TokenKind::Punct && t.spacing == Spacing::Joint; }

bool all_textual(const Tokens& seq) {
  for (std::size_t i = 0; i < seq.size(); ++i) {
    if (!textual_alone(seq[i])) return false;
    if (is_joint(seq[i]) && (i + 1 == seq.size() || !joint_survives(seq[i], seq[i + 1]))) {
      return false;
    }
  }
  return true;
}

// For each token of `seq`, whether it travels inside a text. Walked from the end, so a joint
// punct whose successor stays out of the text stays out too.
std::vector<bool> text_marks(const Tokens& seq) {
  std::vector<bool> marks(seq.size());
  for (std::size_t i = seq.size(); i-- > 0;) {
    bool in = textual_alone(seq[i]);
    if (in && is_joint(seq[i])) {
      in = i + 1 < seq.size() && marks[i + 1] && joint_survives(seq[i], seq[i + 1]);
    }
    marks[i] = in;
  }
  return marks;
}

class Writer {
 public:
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u32(std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out_.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  void text(const std::string& s) {
    if (s.size() > UINT32_MAX) throw Stop("internal error: wire: text too long to encode");
    u32(static_cast<std::uint32_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
  }
  void header() {
    // Byte by byte: GCC 12 misreads a range insert into the empty vector as an overflow.
    for (std::uint8_t b : kMagic) out_.push_back(b);
    u32(kVersion);
  }
  // With `texts`, runs of call-site tokens are written as texts (results only).
  void stream(const Tokens& tokens, std::size_t depth, bool texts) {
    check_depth(depth);
    if (tokens.size() > UINT32_MAX) throw Stop("internal error: wire: too many tokens to encode");
    if (!texts) {
      u32(static_cast<std::uint32_t>(tokens.size()));
      for (const Token& t : tokens) token(t, depth, false);
      return;
    }
    const std::vector<bool> marks = text_marks(tokens);
    const std::size_t count_at = out_.size();
    u32(0);
    std::uint32_t entries = 0;
    for (std::size_t i = 0; i < tokens.size(); ++entries) {
      if (!marks[i]) {
        token(tokens[i], depth, true);
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < tokens.size() && marks[end]) ++end;
      text_entry(tokens, i, end, depth);
      i = end;
    }
    for (int k = 0; k < 4; ++k) out_[count_at + k] = static_cast<std::uint8_t>(entries >> (8 * k));
  }
  Bytes take() { return std::move(out_); }

 private:
  static void check_depth(std::size_t depth) {
    if (depth > kMaxDepth) throw Stop("internal error: wire: groups nested too deeply to encode");
  }

  void token(const Token& t, std::size_t depth, bool texts) {
    check_encodable(t);
    switch (t.kind) {
      case TokenKind::Ident:
        u8(kKindIdent);
        u32(t.span);
        u8(t.raw ? 1 : 0);
        text(t.text);
        return;
      case TokenKind::Punct:
        u8(kKindPunct);
        u32(t.span);
        u8(static_cast<std::uint8_t>(t.text[0]));
        u8(t.spacing == Spacing::Joint ? 1 : 0);
        return;
      case TokenKind::Literal:
        u8(kKindLiteral);
        u32(t.span);
        text(t.text);
        return;
      case TokenKind::Group:
        u8(kKindGroup);
        u32(t.span);
        u8(static_cast<std::uint8_t>(t.delimiter));
        stream(t.children, depth + 1, texts);
        return;
    }
  }

  // tokens[from, to) as one text, printed straight into the buffer the way print() does.
  void text_entry(const Tokens& tokens, std::size_t from, std::size_t to, std::size_t depth) {
    u8(kKindText);
    const std::size_t len_at = out_.size();
    u32(0);
    // The compiler's lexer drops a first line that starts with `#!` and no `[` as a shebang.
    if (tokens[from].is_punct('#') && is_joint(tokens[from]) && from + 1 < to &&
        tokens[from + 1].is_punct('!')) {
      out_.push_back(' ');
    }
    print_run(tokens, from, to, depth);
    const std::size_t len = out_.size() - len_at - 4;
    if (len > UINT32_MAX) throw Stop("internal error: wire: text too long to encode");
    for (int k = 0; k < 4; ++k) out_[len_at + k] = static_cast<std::uint8_t>(len >> (8 * k));
  }

  void print_run(const Tokens& tokens, std::size_t from, std::size_t to, std::size_t depth) {
    static constexpr char kOpen[] = {'(', '{', '['};
    static constexpr char kClose[] = {')', '}', ']'};
    for (std::size_t i = from; i < to; ++i) {
      const Token& t = tokens[i];
      check_encodable(t);
      if (i > from && !is_joint(tokens[i - 1])) out_.push_back(' ');
      if (t.kind == TokenKind::Group) {
        check_depth(depth + 1);
        const auto d = static_cast<std::size_t>(t.delimiter);
        out_.push_back(static_cast<std::uint8_t>(kOpen[d]));
        print_run(t.children, 0, t.children.size(), depth + 1);
        out_.push_back(static_cast<std::uint8_t>(kClose[d]));
        continue;
      }
      if (t.kind == TokenKind::Ident && t.raw) {
        out_.push_back('r');
        out_.push_back('#');
      }
      out_.insert(out_.end(), t.text.begin(), t.text.end());
    }
  }

  Bytes out_;
};

// The deepest nesting of groups in `tokens` (0 when it has none).
std::size_t nesting(const Tokens& tokens) {
  std::size_t deepest = 0;
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::Group) deepest = std::max(deepest, 1 + nesting(t.children));
  }
  return deepest;
}

class Reader {
 public:
  // With `texts`, the buffer is a result and may hold texts.
  Reader(const std::uint8_t* data, std::size_t len, bool texts)
      : data_(data), len_(len), texts_(texts) {
    if (data_ == nullptr && len_ != 0) fail("null buffer");
  }

  void header() {
    if (left() < sizeof kMagic || std::memcmp(data_, kMagic, sizeof kMagic) != 0) {
      fail("not a token buffer (bad magic)");
    }
    pos_ += sizeof kMagic;
    const std::uint32_t version = u32("version");
    if (version != kVersion) {
      fail("unsupported version " + std::to_string(version) + " (expected " +
           std::to_string(kVersion) + ")");
    }
  }

  std::uint8_t u8(const char* what) {
    need(1, what);
    return data_[pos_++];
  }

  std::uint32_t u32(const char* what) {
    need(4, what);
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(data_[pos_ + k]) << (8 * k);
    pos_ += 4;
    return v;
  }

  std::string text(const char* what) {
    const std::size_t at = pos_;
    const std::uint32_t n = u32(what);
    if (n > left()) {
      fail(std::string(what) + " length " + std::to_string(n) + " exceeds the " +
               std::to_string(left()) + " bytes left",
           at);
    }
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    if (!is_utf8(s)) fail(std::string(what) + " is not valid UTF-8", at);
    pos_ += n;
    return s;
  }

  Tokens stream(std::size_t depth) {
    if (depth > kMaxDepth) {
      // An input that deep is an item the derive refuses, whose groups the shim stops walking
      // there; a result that deep is malformed.
      if (!texts_) throw Stop(messages::nested_too_deep(kMaxDepth));
      fail("groups nested deeper than " + std::to_string(kMaxDepth));
    }
    const std::size_t at = pos_;
    const std::uint32_t count = u32("token count");
    if (count > left() / (texts_ ? kMinResultEntryBytes : kMinTokenBytes)) {
      fail("token count " + std::to_string(count) + " exceeds the " + std::to_string(left()) +
               " bytes left",
           at);
    }
    Tokens tokens;
    tokens.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k) {
      if (left() > 0 && data_[pos_] == kKindText) {
        append(tokens, text_entry(depth));
      } else {
        tokens.push_back(token(depth));
      }
    }
    return tokens;
  }

  std::vector<Note> notes() {
    const std::size_t at = pos_;
    const std::uint32_t count = u32("note count");
    // The smallest note: a level, a span and an empty text.
    if (count > left() / (1 + 4 + 4)) {
      fail("note count " + std::to_string(count) + " exceeds the " + std::to_string(left()) +
               " bytes left",
           at);
    }
    std::vector<Note> out;
    out.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint8_t level = u8("note level");
      if (level > static_cast<std::uint8_t>(Note::Level::Warning)) {
        fail("note level " + std::to_string(level), pos_ - 1);
      }
      const SpanId span = u32("note span");
      out.push_back({static_cast<Note::Level>(level), span, text("note")});
    }
    return out;
  }

  void end() {
    if (left() != 0) fail(std::to_string(left()) + " unexpected bytes after the end");
  }

  [[noreturn]] void fail(const std::string& what) const { fail(what, pos_); }
  [[noreturn]] void fail(const std::string& what, std::size_t at) const {
    throw Stop("internal error: malformed token buffer at byte " + std::to_string(at) + ": " +
               what);
  }

 private:
  // A text's tokens, lexed at the call site.
  Tokens text_entry(std::size_t depth) {
    const std::size_t at = pos_;
    if (!texts_) fail("a text in an input", at);
    ++pos_;
    const std::string source = text("text");
    if (source.empty()) fail("empty text", at);
    Tokens tokens;
    try {
      tokens = lex(source);
    } catch (const Stop& stop) {
      fail("text does not lex: " + stop.message(), at);
    }
    if (tokens.empty()) fail("text without tokens", at);
    if (depth + nesting(tokens) > kMaxDepth) {
      fail("groups nested deeper than " + std::to_string(kMaxDepth), at);
    }
    return tokens;
  }

  Token token(std::size_t depth) {
    const std::size_t at = pos_;
    const std::uint8_t kind = u8("token kind");
    const SpanId span = u32("span id");
    switch (kind) {
      case kKindIdent: {
        const std::uint8_t raw = u8("raw flag");
        if (raw > 1) fail("raw flag " + std::to_string(raw), pos_ - 1);
        std::string name = text("identifier");
        if (!is_ident_text(name) || !lexes_as_ident(name)) {
          fail("`" + name + "` is not an identifier", at);
        }
        if (raw == 1 && !can_be_raw(name)) fail("`" + name + "` cannot be a raw identifier", at);
        return Token::ident(std::move(name), span, raw == 1);
      }
      case kKindPunct: {
        const std::uint8_t c = u8("punctuation");
        if (!is_punct_char(c)) fail("byte " + std::to_string(c) + " is not punctuation", pos_ - 1);
        const std::uint8_t spacing = u8("spacing");
        if (spacing > 1) fail("spacing " + std::to_string(spacing), pos_ - 1);
        return Token::punct(static_cast<char>(c), spacing == 1 ? Spacing::Joint : Spacing::Alone,
                            span);
      }
      case kKindLiteral: {
        std::string source = text("literal");
        if (source.empty()) fail("empty literal", at);
        if (!is_literal_text(source)) fail("`" + source + "` is not a literal", at);
        return Token::literal(std::move(source), span);
      }
      case kKindGroup: {
        const std::uint8_t d = u8("delimiter");
        if (d > static_cast<std::uint8_t>(Delimiter::None)) {
          fail("delimiter " + std::to_string(d), pos_ - 1);
        }
        Tokens children = stream(depth + 1);
        return Token::group(static_cast<Delimiter>(d), std::move(children), span);
      }
      default:
        fail("token kind " + std::to_string(kind), at);
    }
  }

  std::size_t left() const { return len_ - pos_; }
  void need(std::size_t n, const char* what) const {
    if (left() < n) fail(std::string("truncated: ") + what + " expected");
  }

  const std::uint8_t* data_;
  std::size_t len_;
  bool texts_;
  std::size_t pos_ = 0;
};

}  // namespace

Bytes encode_input(const Tokens& tokens) {
  Writer w;
  w.header();
  w.stream(tokens, 0, false);
  return w.take();
}

Tokens decode_input(const std::uint8_t* data, std::size_t len) {
  Reader r(data, len, false);
  r.header();
  Tokens tokens = r.stream(0);
  r.end();
  return tokens;
}

Bytes encode_tokens_result(const Expansion& expansion) {
  Writer w;
  w.header();
  w.u8(static_cast<std::uint8_t>(Status::Tokens));
  w.stream(expansion.tokens, 0, true);
  if (expansion.notes.size() > UINT32_MAX) throw Stop("internal error: wire: too many notes");
  w.u32(static_cast<std::uint32_t>(expansion.notes.size()));
  for (const Note& note : expansion.notes) {
    w.u8(static_cast<std::uint8_t>(note.level));
    w.u32(note.span);
    w.text(note.text);
  }
  return w.take();
}

Bytes encode_stop_result(const std::string& message, SpanId span) {
  Writer w;
  w.header();
  w.u8(static_cast<std::uint8_t>(Status::Stop));
  w.u32(span);
  if (is_utf8(message)) {
    w.text(message);
  } else {
    // A message from a foreign exception may be in any encoding; keep its ASCII.
    std::string ascii = message;
    for (char& c : ascii) {
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
    w.text(ascii);
  }
  return w.take();
}

Result decode_result(const std::uint8_t* data, std::size_t len) {
  Reader r(data, len, true);
  r.header();
  Result result;
  const std::uint8_t status = r.u8("status");
  if (status == static_cast<std::uint8_t>(Status::Tokens)) {
    result.expansion.tokens = r.stream(0);
    result.expansion.notes = r.notes();
  } else if (status == static_cast<std::uint8_t>(Status::Stop)) {
    result.stopped = true;
    result.span = r.u32("stop span");
    result.message = r.text("stop message");
  } else {
    r.fail("status " + std::to_string(status));
  }
  r.end();
  return result;
}

}  // namespace zelvor::wire
