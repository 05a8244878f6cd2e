// The derive's input item, as parsed from its tokens.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

}  // namespace zelvor
