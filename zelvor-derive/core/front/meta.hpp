// The item's attributes read as meta items, the form helper attributes take.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "front/item.hpp"
#include "text/span.hpp"
#include "text/tokens.hpp"

namespace zelvor {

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

// The attribute's contents with invisible groups dissolved: the parser of meta items sees
// through them, so `#[$meta]` from a macro reads like the attribute written out.
void flatten_invisible(const Tokens& tokens, Tokens& out);

}  // namespace zelvor
