// The derive's input item, its attributes as meta items, and the checks of its shape.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "num/bigint.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// One outer attribute `#[...]`: all its tokens (the `#` and the bracket group) and the
// bracket group's contents.
struct Attribute {
  Tokens tokens;   // `#`, then the bracket group
  Tokens content;  // inside the brackets
};

struct Field {
  std::vector<Attribute> attrs;
  Tokens visibility;  // empty when the field has none
  Tokens ty;          // the field's type, as written
  Tokens tokens;      // attributes, visibility and type: the whole field
};

enum class ItemKind { Struct, Enum, Union };
enum class FieldsShape { Named, Unnamed, Unit };

// The parts of an item that the checks look at. `tokens` holds the whole item as handed over,
// so compile errors can point at its first and last token.
struct Item {
  std::vector<Attribute> attrs;
  Tokens visibility;
  ItemKind kind = ItemKind::Struct;
  Token ident;
  FieldsShape shape = FieldsShape::Unit;  // structs only
  std::vector<Field> fields;              // structs only; named or unnamed
  Tokens generics;                        // `<...>` after the name; empty when there is none
  Tokens where_clause;                    // `where ...`; empty when there is none
  Tokens tokens;
};

// Parses a struct, enum or union with attributes, visibility, generics and where clause, as
// the compiler hands it to a derive. Throws Stop("called `Result::unwrap()` on an `Err` value:
// …") when the tokens are not such an item.
Item parse_item(const Tokens& input);

// The item that starts at `tokens[from]` among other token trees (a file's, or a module's
// body), as the compiler would hand it to a derive; sets `*end` to the index after it. Throws
// as `parse_item` does when no such item starts there.
Item parse_item_at(const Tokens& tokens, std::size_t from, std::size_t* end);

// An outer attribute that reads as a meta item whose path is one identifier, the form helper
// attributes take: `#[name]`, `#[name(...)]` or `#[name = value]`.
struct MetaAttr {
  enum class Shape { Path, List, NameValue };
  std::string name;  // the identifier (never a raw one)
  Shape shape = Shape::Path;
  std::optional<std::string> literal;  // name-value: the value's source text, when it is a literal
  // Where the value is: the value's first token, the list's group, or the name of a bare path.
  SpanId value_span = kCallSite;
};

// The attributes that read so, in source order; attributes of other forms (a path of several
// segments, `#[name = some_constant]`) are passed over as the compiler's meta parser would.
std::vector<MetaAttr> meta_attrs(const std::vector<Attribute>& attrs);

// A compile error: the message and the piece of the input it is attached to, by the spans of
// the piece's first and last tokens.
struct CompileError {
  std::string message;
  SpanId first = kCallSite;
  SpanId last = kCallSite;
};
// The error over `piece` (the call site for an empty one).
CompileError compile_error_over(std::string message, const Tokens& piece);

// `compile_error! { "message" }`: the first span on the identifier and `!`, the last on the
// group and the literal, so that the compiler reports the message over the whole piece.
Tokens compile_error(const CompileError& error);

// The seven shape checks in order, then the two refusals of what could not compile (generic
// parameters, `#[repr(packed)]`): nullopt when the struct is sound, otherwise the compile error
// of the first failed check.
std::optional<CompileError> validate_struct(const Item& item, std::size_t limbs);

}  // namespace zelvor
