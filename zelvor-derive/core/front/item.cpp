// Parsing of the derive's input item: attributes, visibility, name, generics, fields.
#include "front/item.hpp"

#include <array>
#include <utility>

#include "front/stream.hpp"
#include "text/messages.hpp"
#include "text/stop.hpp"

namespace zelvor {
namespace {

// Item-syntax errors reach the user as the unwrap of a failed parse.
[[noreturn]] void parse_error(const std::string& description) {
  throw Stop(messages::unwrap_err(description));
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

// `<...>` after the identifier; only its extent matters here. Returns its tokens.
Tokens skip_generics(Stream& s) {
  if (!s.peek_punct('<')) return {};
  std::size_t start = s.pos;
  AngleDepth depth;
  for (;;) {
    if (s.at_end()) parse_error("expected `>`");
    depth.see(s.tokens, s.pos);
    ++s.pos;
    if (depth.top()) return s.slice(start, s.pos);
  }
}

// `where ...` up to the body: a brace group (when `brace_ends` holds) or `;` outside any
// generic arguments. Returns its tokens.
Tokens skip_where_clause(Stream& s, bool brace_ends) {
  if (!s.peek_ident("where")) return {};
  std::size_t start = s.pos;
  ++s.pos;
  AngleDepth depth;
  while (!s.at_end()) {
    const Token& t = s.tokens[s.pos];
    if (depth.top() && (t.is_punct(';') || (brace_ends && t.is_group(Delimiter::Brace)))) break;
    depth.see(s.tokens, s.pos);
    ++s.pos;
  }
  return s.slice(start, s.pos);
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
  item.where_clause = skip_where_clause(s, true);
  const Token* t = s.peek();
  if (!has_where && t != nullptr && t->is_group(Delimiter::Parenthesis)) {
    item.shape = FieldsShape::Unnamed;
    item.fields = parse_fields(t->children, false);
    ++s.pos;
    if (Tokens clause = skip_where_clause(s, false); !clause.empty()) {
      item.where_clause = std::move(clause);
    }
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
  item.generics = skip_generics(s);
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
    throw Stop(messages::nested_too_deep(kMaxGroupDepth));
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

}  // namespace zelvor
