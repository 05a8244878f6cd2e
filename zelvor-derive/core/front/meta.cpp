// The helper attributes' reading as meta items, as the compiler's meta parser reads them.
#include "front/meta.hpp"

#include <utility>

#include "front/stream.hpp"
#include "text/chars.hpp"

namespace zelvor {

void flatten_invisible(const Tokens& tokens, Tokens& out) {
  for (const Token& t : tokens) {
    if (t.is_group(Delimiter::None)) {
      flatten_invisible(t.children, out);
    } else {
      out.push_back(t);
    }
  }
}

namespace {

// A literal value as the meta parser takes it: a literal token, `true`/`false`, or a negative
// number. Returns how many tokens it spans (0 when there is none).
std::size_t literal_length(const Stream& s) {
  const Token* t = s.peek();
  if (t == nullptr) return 0;
  if (t->kind == TokenKind::Literal) return 1;
  if (t->is_ident("true") || t->is_ident("false")) return 1;
  const Token* next = s.peek(1);
  if (t->is_punct('-') && next != nullptr && next->kind == TokenKind::Literal &&
      !next->text.empty() && is_ascii_digit(next->text[0])) {
    return 2;
  }
  return 0;
}

// An attribute's contents as a meta item; nullopt when they read as none, or when its path is
// not one plain identifier.
std::optional<MetaAttr> read_meta(const Tokens& content) {
  Tokens flat;
  flatten_invisible(content, flat);
  Stream s{flat, 0, flat.size()};
  bool leading_sep = s.peek_path_sep();
  if (leading_sep) s.pos += 2;
  std::size_t segments = 0;
  const Token* first = nullptr;
  for (;;) {
    const Token* t = s.peek();
    if (t == nullptr || t->kind != TokenKind::Ident)
      return std::nullopt;  // a path ends with a segment
    if (first == nullptr) first = t;
    ++segments;
    ++s.pos;
    if (!s.peek_path_sep()) break;
    s.pos += 2;
  }
  MetaAttr meta;
  if (s.at_end()) {
    meta.shape = MetaAttr::Shape::Path;
    meta.value_span = first->span;
  } else if (s.peek()->kind == TokenKind::Group && s.pos + 1 == s.end) {
    meta.shape = MetaAttr::Shape::List;
    meta.value_span = s.peek()->span;
  } else if (s.peek_punct('=')) {
    ++s.pos;
    std::size_t length = literal_length(s);
    if (length == 0 || s.pos + length != s.end) return std::nullopt;
    meta.shape = MetaAttr::Shape::NameValue;
    meta.value_span = s.peek()->span;
    if (length == 1 && s.peek()->kind == TokenKind::Literal) meta.literal = s.peek()->text;
  } else {
    return std::nullopt;
  }
  // Read as a meta item, but named by no single identifier.
  if (leading_sep || segments != 1 || first->raw) return std::nullopt;
  meta.name = first->text;
  return meta;
}

}  // namespace

std::vector<MetaAttr> meta_attrs(const std::vector<Attribute>& attrs) {
  std::vector<MetaAttr> out;
  for (const Attribute& attr : attrs) {
    if (std::optional<MetaAttr> meta = read_meta(attr.content)) out.push_back(std::move(*meta));
  }
  return out;
}

}  // namespace zelvor
