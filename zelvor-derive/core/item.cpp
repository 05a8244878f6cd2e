// Parsing of the derive's input item, the helper attribute lookup and the struct shape checks.
#include "item.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "stop.hpp"

namespace zelvor {
namespace {

// Item-syntax errors reach the user as the unwrap of a failed parse.
[[noreturn]] void parse_error(const std::string& description) {
  throw Stop("called `Result::unwrap()` on an `Err` value: " + description);
}

// Words that cannot name an item or a field unless written raw.
bool is_keyword(const Token& t) {
  static constexpr std::array<std::string_view, 51> kKeywords = {
      "abstract", "as",     "async",    "await", "become", "box",    "break",  "const",  "continue",
      "crate",    "do",     "dyn",      "else",  "enum",   "extern", "false",  "final",  "fn",
      "for",      "if",     "impl",     "in",    "let",    "loop",   "macro",  "match",  "mod",
      "move",     "mut",    "override", "priv",  "pub",    "ref",    "return", "Self",   "self",
      "static",   "struct", "super",    "trait", "true",   "try",    "type",   "typeof", "unsafe",
      "unsized",  "use",    "virtual",  "where", "while",  "yield"};
  if (t.kind != TokenKind::Ident || t.raw) return false;
  for (std::string_view k : kKeywords) {
    if (t.text == k) return true;
  }
  return false;
}

// A read position inside one level of token trees: [pos, end) of `tokens`.
struct Stream {
  const Tokens& tokens;
  std::size_t pos;
  std::size_t end;

  bool at_end() const { return pos >= end; }
  // The token `ahead` places on, or nullptr past the end.
  const Token* peek(std::size_t ahead = 0) const {
    return pos + ahead < end ? &tokens[pos + ahead] : nullptr;
  }
  bool peek_punct(char c, std::size_t ahead = 0) const {
    const Token* t = peek(ahead);
    return t != nullptr && t->is_punct(c);
  }
  bool peek_ident(std::string_view name, std::size_t ahead = 0) const {
    const Token* t = peek(ahead);
    return t != nullptr && t->is_ident(name);
  }
  // `::` starting here (a joint `:` followed by `:`).
  bool peek_path_sep(std::size_t ahead = 0) const {
    const Token* t = peek(ahead);
    return t != nullptr && t->is_punct(':') && t->spacing == Spacing::Joint &&
           peek_punct(':', ahead + 1);
  }
  Tokens slice(std::size_t from, std::size_t to) const {
    return Tokens(tokens.begin() + static_cast<std::ptrdiff_t>(from),
                  tokens.begin() + static_cast<std::ptrdiff_t>(to));
  }
};

// Tracks `<`/`>` nesting so commas and bodies inside generic arguments are not taken for
// separators. The `>` of `->` closes nothing.
class AngleDepth {
 public:
  void see(const Tokens& tokens, std::size_t i) {
    const Token& t = tokens[i];
    if (t.is_punct('<')) {
      ++depth_;
    } else if (t.is_punct('>') && depth_ > 0) {
      bool arrow = i > 0 && tokens[i - 1].is_punct('-') && tokens[i - 1].spacing == Spacing::Joint;
      if (!arrow) --depth_;
    }
  }
  bool top() const { return depth_ == 0; }

 private:
  std::size_t depth_ = 0;
};

std::vector<Attribute> parse_outer_attrs(Stream& s) {
  std::vector<Attribute> attrs;
  while (s.peek_punct('#')) {
    const Token* body = s.peek(1);
    if (body == nullptr || !body->is_group(Delimiter::Bracket)) {
      parse_error("expected square brackets");
    }
    attrs.push_back(Attribute{s.slice(s.pos, s.pos + 2), body->children});
    s.pos += 2;
  }
  return attrs;
}

// `pub(crate)`, `pub(self)`, `pub(super)` and `pub(in path)`; any other parenthesis after
// `pub` belongs to what follows (a tuple field's type, for instance).
bool is_restriction(const Token& group) {
  if (!group.is_group(Delimiter::Parenthesis) || group.children.empty()) return false;
  const Tokens& c = group.children;
  if (c.size() == 1 &&
      (c[0].is_ident("crate") || c[0].is_ident("self") || c[0].is_ident("super"))) {
    return true;
  }
  return c[0].is_ident("in") && c.size() > 1;
}

// Reads a visibility at the front of `s` and returns its tokens (none when inherited).
// `crate` counts as one unless it starts a path.
Tokens parse_visibility(Stream& s);

// A macro's `$vis` arrives as an invisible group: empty when it matched nothing, otherwise
// holding exactly one visibility.
bool is_visibility_group(const Token& t) {
  if (!t.is_group(Delimiter::None)) return false;
  Stream inner{t.children, 0, t.children.size()};
  if (inner.at_end()) return true;
  Tokens vis = parse_visibility(inner);
  return !vis.empty() && inner.at_end();
}

Tokens parse_visibility(Stream& s) {
  std::size_t start = s.pos;
  if (s.peek_ident("pub")) {
    ++s.pos;
    const Token* next = s.peek();
    if (next != nullptr && is_restriction(*next)) ++s.pos;
    return s.slice(start, s.pos);
  }
  if (s.peek_ident("crate") && !s.peek_path_sep(1)) {
    ++s.pos;
    return s.slice(start, s.pos);
  }
  const Token* t = s.peek();
  if (t != nullptr && is_visibility_group(*t)) {
    ++s.pos;
    if (t->children.empty()) return {};
    return s.slice(start, s.pos);
  }
  return {};
}

Token parse_ident(Stream& s) {
  const Token* t = s.peek();
  if (t == nullptr || t->kind != TokenKind::Ident) parse_error("expected identifier");
  if (is_keyword(*t)) parse_error("expected identifier, found keyword `" + t->text + "`");
  ++s.pos;
  return *t;
}

// `<...>` after the identifier; only its extent matters here.
void skip_generics(Stream& s) {
  if (!s.peek_punct('<')) return;
  AngleDepth depth;
  for (;;) {
    if (s.at_end()) parse_error("expected `>`");
    depth.see(s.tokens, s.pos);
    ++s.pos;
    if (depth.top()) return;
  }
}

// `where ...` up to the body: a brace group (when `brace_ends` holds) or `;` outside any
// generic arguments.
void skip_where_clause(Stream& s, bool brace_ends) {
  if (!s.peek_ident("where")) return;
  ++s.pos;
  AngleDepth depth;
  while (!s.at_end()) {
    const Token& t = s.tokens[s.pos];
    if (depth.top() && (t.is_punct(';') || (brace_ends && t.is_group(Delimiter::Brace)))) return;
    depth.see(s.tokens, s.pos);
    ++s.pos;
  }
}

// The [begin, end) ranges between top-level commas of a field list; a trailing comma ends the
// list without an empty field after it.
std::vector<std::pair<std::size_t, std::size_t>> split_fields(const Tokens& tokens) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  AngleDepth depth;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    depth.see(tokens, i);
    if (depth.top() && tokens[i].is_punct(',')) {
      ranges.emplace_back(begin, i);
      begin = i + 1;
    }
  }
  if (begin < tokens.size()) ranges.emplace_back(begin, tokens.size());
  return ranges;
}

std::vector<Field> parse_fields(const Tokens& content, bool named) {
  std::vector<Field> fields;
  for (auto [begin, end] : split_fields(content)) {
    Stream s{content, begin, end};
    Field field;
    field.attrs = parse_outer_attrs(s);
    field.visibility = parse_visibility(s);
    if (named) {
      parse_ident(s);
      if (!s.peek_punct(':') || s.peek_path_sep()) parse_error("expected `:`");
      ++s.pos;
    }
    if (s.at_end()) parse_error("expected type");
    field.ty = s.slice(s.pos, end);
    field.tokens = s.slice(begin, end);
    fields.push_back(std::move(field));
  }
  return fields;
}

// The body of a struct after its generics: fields, where clause and the closing `;`.
void parse_struct_body(Stream& s, Item& item) {
  bool has_where = s.peek_ident("where");
  skip_where_clause(s, true);
  const Token* t = s.peek();
  if (!has_where && t != nullptr && t->is_group(Delimiter::Parenthesis)) {
    item.shape = FieldsShape::Unnamed;
    item.fields = parse_fields(t->children, false);
    ++s.pos;
    skip_where_clause(s, false);
    if (!s.peek_punct(';')) parse_error("expected one of: `where`, `;`");
    ++s.pos;
  } else if (t != nullptr && t->is_group(Delimiter::Brace)) {
    item.shape = FieldsShape::Named;
    item.fields = parse_fields(t->children, true);
    ++s.pos;
  } else if (t != nullptr && t->is_punct(';')) {
    item.shape = FieldsShape::Unit;
    ++s.pos;
  } else {
    parse_error("expected one of: `where`, parentheses, curly braces, `;`");
  }
}

// Enum variants and union fields are never examined: the item is refused as soon as its kind
// is known, so only the body's extent is read.
void parse_braced_body(Stream& s) {
  skip_where_clause(s, true);
  const Token* t = s.peek();
  if (t == nullptr || !t->is_group(Delimiter::Brace)) parse_error("expected curly braces");
  ++s.pos;
}

// The attribute's contents with invisible groups dissolved: the parser of meta items sees
// through them, so `#[$meta]` from a macro reads like the attribute written out.
void flatten_invisible(const Tokens& tokens, Tokens& out) {
  for (const Token& t : tokens) {
    if (t.is_group(Delimiter::None)) {
      flatten_invisible(t.children, out);
    } else {
      out.push_back(t);
    }
  }
}

enum class MetaShape { Unreadable, Path, List, NameValue };

struct Meta {
  MetaShape shape = MetaShape::Unreadable;
  bool is_single_ident = false;        // the path is one identifier, no `::`
  std::string ident;                   // that identifier, when it is one (not raw)
  std::optional<std::string> literal;  // name-value: the literal's source text, when it is a token
};

// A literal value as the meta parser takes it: a literal token, `true`/`false`, or a negative
// number. Returns how many tokens it spans (0 when there is none).
std::size_t literal_length(const Stream& s) {
  const Token* t = s.peek();
  if (t == nullptr) return 0;
  if (t->kind == TokenKind::Literal) return 1;
  if (t->is_ident("true") || t->is_ident("false")) return 1;
  const Token* next = s.peek(1);
  if (t->is_punct('-') && next != nullptr && next->kind == TokenKind::Literal &&
      !next->text.empty() && next->text[0] >= '0' && next->text[0] <= '9') {
    return 2;
  }
  return 0;
}

Meta read_meta(const Tokens& content) {
  Tokens flat;
  flatten_invisible(content, flat);
  Stream s{flat, 0, flat.size()};
  Meta meta;
  bool leading_sep = s.peek_path_sep();
  if (leading_sep) s.pos += 2;
  std::size_t segments = 0;
  const Token* first = nullptr;
  for (;;) {
    const Token* t = s.peek();
    if (t == nullptr || t->kind != TokenKind::Ident) return meta;  // a path ends with a segment
    if (first == nullptr) first = t;
    ++segments;
    ++s.pos;
    if (!s.peek_path_sep()) break;
    s.pos += 2;
  }
  if (!leading_sep && segments == 1 && !first->raw) {
    meta.is_single_ident = true;
    meta.ident = first->text;
  }
  if (s.at_end()) {
    meta.shape = MetaShape::Path;
  } else if (s.peek()->kind == TokenKind::Group && s.pos + 1 == s.end) {
    meta.shape = MetaShape::List;
  } else if (s.peek_punct('=')) {
    ++s.pos;
    std::size_t length = literal_length(s);
    if (length == 0 || s.pos + length != s.end) return Meta{};
    meta.shape = MetaShape::NameValue;
    if (length == 1 && s.peek()->kind == TokenKind::Literal) meta.literal = s.peek()->text;
  }
  return meta;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_suffix(std::string_view rest) {
  for (char c : rest) {
    bool ident_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || static_cast<unsigned char>(c) >= 0x80;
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
  auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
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

// An integer literal (not a float): digits first, no fraction, no decimal exponent and no
// float suffix. Hex digits may be `e`.
bool is_integer_literal(const Token& t) {
  if (t.kind != TokenKind::Literal) return false;
  const std::string& s = t.text;
  if (s.empty() || s[0] < '0' || s[0] > '9') return false;
  if (s.find('.') != std::string::npos) return false;
  bool hex = s.size() > 1 && s[0] == '0' && s[1] == 'x';
  std::size_t i =
      (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o' || s[1] == 'b')) ? 2 : 0;
  while (i < s.size() &&
         (s[i] == '_' || (hex ? is_hex_digit(s[i]) : (s[i] >= '0' && s[i] <= '9')))) {
    ++i;
  }
  std::string_view suffix = std::string_view(s).substr(i);
  if (!hex && !suffix.empty() && (suffix[0] == 'e' || suffix[0] == 'E')) return false;
  return suffix != "f32" && suffix != "f64";
}

// The value of an integer literal: radix prefix, underscores and suffix dropped.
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
    bool digit = radix == 16 ? is_hex_digit(c) : (c >= '0' && c <= '9');
    if (c == '_') continue;
    if (!digit) break;
    digits += c;
  }
  return BigUint::from_radix(digits, radix);
}

SpanId first_span(const Tokens& piece) { return piece.empty() ? kCallSite : piece.front().span; }
SpanId last_span(const Tokens& piece) { return piece.empty() ? kCallSite : piece.back().span; }

// The array type `[E; L]` split into E and L, or false when the type is not one.
bool split_array(const Tokens& ty, Tokens& elem, Tokens& len) {
  if (ty.size() != 1 || !ty[0].is_group(Delimiter::Bracket)) return false;
  const Tokens& c = ty[0].children;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c[i].is_punct(';')) {
      if (i == 0 || i + 1 == c.size()) return false;
      elem.assign(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(i));
      len.assign(c.begin() + static_cast<std::ptrdiff_t>(i + 1), c.end());
      return true;
    }
  }
  return false;
}

// True when groups nest more than `levels` deep; recurses at most levels + 1 deep itself.
bool deeper_than(const Tokens& tokens, std::size_t levels) {
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::Group && (levels == 0 || deeper_than(t.children, levels - 1))) {
      return true;
    }
  }
  return false;
}

// The item from `s.pos`, leaving `s.pos` after it.
Item parse_item_from(Stream& s) {
  const std::size_t begin = s.pos;
  Item item;
  item.attrs = parse_outer_attrs(s);
  item.visibility = parse_visibility(s);
  if (s.peek_ident("struct")) {
    item.kind = ItemKind::Struct;
  } else if (s.peek_ident("enum")) {
    item.kind = ItemKind::Enum;
  } else if (s.peek_ident("union") && s.peek(1) != nullptr && s.peek(1)->kind == TokenKind::Ident) {
    item.kind = ItemKind::Union;
  } else {
    parse_error("expected one of: `struct`, `enum`, `union`");
  }
  ++s.pos;
  item.ident = parse_ident(s);
  skip_generics(s);
  if (item.kind == ItemKind::Struct) {
    parse_struct_body(s, item);
  } else {
    parse_braced_body(s);
  }
  item.tokens = s.slice(begin, s.pos);
  return item;
}

void check_depth(const Tokens& tokens) {
  // The lexer and the wire decoder hold to the same cap; tokens built any other way meet it here.
  if (deeper_than(tokens, kMaxGroupDepth)) {
    throw Stop("the item nests groups deeper than " + std::to_string(kMaxGroupDepth) +
               " levels: at most " + std::to_string(kMaxGroupDepth) + " are supported");
  }
}

}  // namespace

Item parse_item(const Tokens& input) {
  check_depth(input);
  // An item handed over whole inside invisible delimiters reads as the item itself.
  const Tokens& tokens =
      input.size() == 1 && input[0].is_group(Delimiter::None) ? input[0].children : input;
  Stream s{tokens, 0, tokens.size()};
  Item item = parse_item_from(s);
  if (!s.at_end()) parse_error("unexpected token");
  return item;
}

Item parse_item_at(const Tokens& tokens, std::size_t from, std::size_t* end) {
  Stream s{tokens, from, tokens.size()};
  Item item = parse_item_from(s);
  check_depth(item.tokens);
  *end = s.pos;
  return item;
}

std::optional<std::string> fetch_attr(std::string_view name, const std::vector<Attribute>& attrs) {
  for (const Attribute& attr : attrs) {
    Meta meta = read_meta(attr.content);
    if (meta.shape == MetaShape::Unreadable) continue;
    if (!meta.is_single_ident || meta.ident != name) continue;
    if (meta.shape == MetaShape::NameValue && meta.literal) {
      if (auto value = string_literal_value(*meta.literal)) return value;
    }
    throw Stop("attribute " + std::string(name) + " should be a string");
  }
  return std::nullopt;
}

std::optional<std::string> string_literal_value(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text[0] == 'r') return raw_string_value(text);
  if (text[0] == '"') return cooked_string_value(text);
  return std::nullopt;
}

DecimalParse parse_decimal(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return {std::nullopt, "cannot parse integer from empty string"};
  if (text[0] == '_') return {std::nullopt, "invalid digit found in string"};
  std::string digits;
  for (char c : text) {
    if (c == '_') continue;
    if (c < '0' || c > '9') return {std::nullopt, "invalid digit found in string"};
    digits += c;
  }
  std::optional<BigUint> value = BigUint::from_decimal(digits);
  if (!value) throw Stop("assertion failed: decimal digits parse");
  return {value, ""};
}

std::optional<ReprEndianness> parse_endianness(std::string_view text) {
  if (text == "big") return ReprEndianness(ReprEndianness::Big);
  if (text == "little") return ReprEndianness(ReprEndianness::Little);
  return std::nullopt;
}

std::size_t limb_count(const BigUint& modulus) {
  std::size_t limbs = 1;
  BigUint twice = modulus << 1;
  BigUint capacity = BigUint(1) << 64;
  while (capacity < twice) {
    if (limbs == std::numeric_limits<std::size_t>::max())
      throw Stop("attempt to add with overflow");
    ++limbs;
    capacity <<= 64;
  }
  return limbs;
}

Tokens compile_error(const std::string& message, const Tokens& piece) {
  SpanId first = first_span(piece);
  SpanId last = last_span(piece);
  Token text = string_lit(message);
  text.span = last;
  return {Token::ident("compile_error", first), Token::punct('!', Spacing::Alone, first),
          Token::group(Delimiter::Brace, {text}, last)};
}

std::optional<Tokens> validate_struct(const Item& item, std::size_t limbs) {
  std::string n = std::to_string(limbs);
  if (item.kind != ItemKind::Struct) {
    return compile_error("PrimeField derive only works for structs.", item.tokens);
  }
  if (item.shape != FieldsShape::Unnamed || item.fields.size() != 1) {
    std::string name = (item.ident.raw ? "r#" : "") + item.ident.text;
    return compile_error("The struct must contain an array of limbs. Change this to `" + name +
                             "([u64; " + n + "])`",
                         {item.ident});
  }
  const Field& field = item.fields[0];
  Tokens elem;
  Tokens len;
  if (!split_array(field.ty, elem, len)) {
    return compile_error(
        "The inner field must be an array of limbs. Change this to `[u64; " + n + "]`",
        field.tokens);
  }
  if (elem.size() != 1 || !elem[0].is_ident("u64")) {
    return compile_error(
        "PrimeField derive requires 64-bit limbs. Change this to `[u64; " + n + "]", field.ty);
  }
  // One pair of invisible delimiters is what a macro's `$len:expr` leaves around the literal.
  const Token* literal = nullptr;
  if (len.size() == 1 && is_integer_literal(len[0])) {
    literal = &len[0];
  } else if (len.size() == 1 && len[0].is_group(Delimiter::None) && len[0].children.size() == 1 &&
             is_integer_literal(len[0].children[0])) {
    literal = &len[0].children[0];
  }
  if (literal == nullptr) {
    return compile_error("To derive PrimeField, change this to `[u64; " + n + "]`.", field.ty);
  }
  std::optional<BigUint> value = integer_literal_value(literal->text);
  if (!value || *value != BigUint(static_cast<std::uint64_t>(limbs))) {
    return compile_error("The given modulus requires " + n + " limbs.", {*literal});
  }
  if (!field.visibility.empty()) {
    return compile_error("Field must not be public.", field.visibility);
  }
  return std::nullopt;
}

}  // namespace zelvor
