// The token model: tokens, literal constructors, the printer and list helpers.
#include "text/tokens.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

namespace zelvor {

// Builds the token trees the rest of the core works on, compares them and prints them back as Rust
// text. The factories set the fields their kind uses and leave the others at their defaults, which
// comparison and printing rely on when they switch on the kind. The literal constructors render a
// value to source text first and pass it on as a plain literal token, so escaping is finished
// before a token exists. The list helpers move tokens from their arguments into one output
// sequence.
Token Token::ident(std::string name, SpanId span, bool raw) {
  Token t;
  t.kind = TokenKind::Ident;
  t.text = std::move(name);
  t.raw = raw;
  t.span = span;
  return t;
}

Token Token::punct(char c, Spacing spacing, SpanId span) {
  Token t;
  t.kind = TokenKind::Punct;
  t.text.assign(1, c);
  t.spacing = spacing;
  t.span = span;
  return t;
}

Token Token::literal(std::string source_text, SpanId span) {
  Token t;
  t.kind = TokenKind::Literal;
  t.text = std::move(source_text);
  t.span = span;
  return t;
}

Token Token::group(Delimiter delimiter, Tokens children, SpanId span) {
  Token t;
  t.kind = TokenKind::Group;
  t.delimiter = delimiter;
  t.children = std::move(children);
  t.span = span;
  return t;
}

// Compares just the fields that matter for the kind. Groups recurse through the vector comparison
// of their children, so the depth of the recursion is the nesting of the groups.
bool operator==(const Token& a, const Token& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case TokenKind::Ident:
      return a.raw == b.raw && a.text == b.text;
    case TokenKind::Punct:
      return a.spacing == b.spacing && a.text == b.text;
    case TokenKind::Literal:
      return a.text == b.text;
    case TokenKind::Group:
      return a.delimiter == b.delimiter && a.children == b.children;
  }
  return false;
}

Token get_temp(char letter, std::size_t i) {
  // Written straight into the token: the bodies name a temporary in nearly every statement, and
  // a chain hundreds of them.
  char name[24] = {letter};
  // to_chars writes no terminator, so end.ptr marks where the name stops: letter r with 12 gives
  // r12. One letter and the 20 digits of the largest 64-bit index fit in the 24 bytes.
  const std::to_chars_result end = std::to_chars(name + 1, name + sizeof name, i);
  Token t;
  t.kind = TokenKind::Ident;
  t.text.assign(name, end.ptr);
  return t;
}

bool can_be_raw(std::string_view name) {
  return name != "_" && name != "self" && name != "Self" && name != "super" && name != "crate";
}

namespace {

// Fewest `#` a raw string needs so that no `"` inside the text ends it early; the same count
// the compiler picks when it turns a doc comment into an attribute.
std::size_t raw_hashes_needed(std::string_view text) {
  // A quote starts a run at 1 and each # directly after it adds one, so the longest run is one
  // more than the hashes that follow a quote. For a"#b the run reaches 2, giving r##"a"#b"##; text
  // without a quote needs none.
  std::size_t best = 0;
  std::size_t run = 0;
  for (char c : text) {
    if (c == '"') {
      run = 1;
    } else if (c == '#' && run > 0) {
      ++run;
    } else {
      run = 0;
    }
    best = std::max(best, run);
  }
  return best;
}

std::string raw_string_text(std::string_view value) {
  std::string hashes(raw_hashes_needed(value), '#');
  std::string out;
  out.reserve(value.size() + 2 * hashes.size() + 3);
  out += 'r';
  out += hashes;
  out += '"';
  out += value;
  out += '"';
  out += hashes;
  return out;
}

void print_into(const Tokens& tokens, std::string& out) {
  bool space = false;
  for (const Token& t : tokens) {
    if (space) out += ' ';
    switch (t.kind) {
      case TokenKind::Ident:
        if (t.raw) out += "r#";
        out += t.text;
        break;
      case TokenKind::Punct:
      case TokenKind::Literal:
        out += t.text;
        break;
      case TokenKind::Group: {
        // Both tables are indexed by the numeric value of Delimiter, so their order must follow
        // the enum.
        static constexpr const char* kOpen[] = {"(", "{", "[", ""};
        static constexpr const char* kClose[] = {")", "}", "]", ""};
        auto d = static_cast<std::size_t>(t.delimiter);
        out += kOpen[d];
        print_into(t.children, out);
        out += kClose[d];
        break;
      }
    }
    // Decided after each token and applied before the next, so a sequence neither starts nor ends
    // with a blank. Joint punctuation suppresses it: a joint - before > prints as ->.
    space = !(t.kind == TokenKind::Punct && t.spacing == Spacing::Joint);
  }
}

}  // namespace

Token usize_lit(std::uint64_t v) { return Token::literal(std::to_string(v) + "usize"); }
Token u64_lit(std::uint64_t v) { return Token::literal(std::to_string(v) + "u64"); }
Token u32_lit(std::uint32_t v) { return Token::literal(std::to_string(v) + "u32"); }
Token u8_lit(std::uint8_t v) { return Token::literal(std::to_string(unsigned{v}) + "u8"); }
Token unsuffixed_lit(std::uint64_t v) { return Token::literal(std::to_string(v)); }

Token string_lit(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  for (char c : value) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the control test below;
    // as unsigned they are copied through, which keeps UTF-8 intact.
    auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (b < 0x20 || b == 0x7F) {
          out += "\\u{";
          if (b >= 0x10) out += kHex[b >> 4];
          out += kHex[b & 0xF];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return Token::literal(std::move(out));
}

Token raw_string_lit(std::string_view value) { return Token::literal(raw_string_text(value)); }

std::string print(const Tokens& tokens) {
  std::string out;
  print_into(tokens, out);
  return out;
}

void append(Tokens& out, Tokens more) {
  if (out.empty()) {
    // Takes over the whole buffer of the argument, so capacity reserved in an empty output is
    // given up here.
    out = std::move(more);
    return;
  }
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

Tokens concat(std::vector<Tokens> pieces) {
  std::size_t total = 0;
  for (const Tokens& piece : pieces) total += piece.size();
  Tokens out;
  out.reserve(total);
  for (Tokens& piece : pieces) {
    out.insert(out.end(), std::make_move_iterator(piece.begin()),
               std::make_move_iterator(piece.end()));
  }
  return out;
}

Tokens join_commas(std::vector<Tokens> items) {
  Tokens out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The comma depends on the position alone, so an empty item still gets its separator: a,
    // nothing, b gives a , , b.
    if (i > 0) out.push_back(Token::punct(','));
    append(out, std::move(items[i]));
  }
  return out;
}

}  // namespace zelvor
