// The checks of the struct's shape, each failure a compile error over the piece at fault.
#include "front/shape.hpp"

#include <cstdint>
#include <string>

#include "front/literals.hpp"
#include "front/meta.hpp"
#include "text/messages.hpp"

namespace zelvor {
namespace {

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

// `#[repr(...)]` naming `packed` or `packed(N)` among its hints.
bool is_packed_repr(const Attribute& attr) {
  Tokens flat;
  flatten_invisible(attr.content, flat);
  if (flat.size() != 2 || !flat[0].is_ident("repr") || !flat[1].is_group(Delimiter::Parenthesis)) {
    return false;
  }
  for (const Token& hint : flat[1].children) {
    if (hint.is_ident("packed")) return true;
  }
  return false;
}

}  // namespace

std::optional<CompileError> validate_struct(const Item& item, std::size_t limbs) {
  std::string n = std::to_string(limbs);
  if (item.kind != ItemKind::Struct) {
    return compile_error_over(messages::only_structs(), item.tokens);
  }
  if (item.shape != FieldsShape::Unnamed || item.fields.size() != 1) {
    std::string name = (item.ident.raw ? "r#" : "") + item.ident.text;
    return compile_error_over(messages::not_one_array_field(name, n), {item.ident});
  }
  const Field& field = item.fields[0];
  Tokens elem;
  Tokens len;
  if (!split_array(field.ty, elem, len)) {
    return compile_error_over(messages::field_not_an_array(n), field.tokens);
  }
  if (elem.size() != 1 || !elem[0].is_ident("u64")) {
    return compile_error_over(messages::limbs_not_u64(n), field.ty);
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
    return compile_error_over(messages::length_not_a_literal(n), field.ty);
  }
  std::optional<BigUint> value = integer_literal_value(literal->text);
  if (!value || *value != BigUint(static_cast<std::uint64_t>(limbs))) {
    return compile_error_over(messages::wrong_length(n), {*literal});
  }
  if (!field.visibility.empty()) {
    return compile_error_over(std::string(messages::kFieldPublic), field.visibility);
  }
  // A where clause alone bounds only concrete types, which hold or fail without the derive.
  if (!item.generics.empty()) {
    std::string name = (item.ident.raw ? "r#" : "") + item.ident.text;
    return compile_error_over(messages::generics(name, n), item.generics);
  }
  for (const Attribute& attr : item.attrs) {
    if (is_packed_repr(attr)) return compile_error_over(messages::packed(), attr.tokens);
  }
  return std::nullopt;
}

}  // namespace zelvor
