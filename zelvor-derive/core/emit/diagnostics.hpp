// How a derive's diagnostics reach the compiler and the tools: the one place they are rendered.
#pragma once

#include <vector>

#include "front/item.hpp"
#include "text/diagnostics.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// `compile_error! { "message" }`: the first span on the identifier and `!`, the last on the
// group and the literal, so that the compiler reports the message over the whole piece.
Tokens compile_error(const CompileError& error);

// One item per warning, each under the struct's lint attributes (among `attrs`) so that an
// `allow` on the struct reaches it; empty for no warnings.
Tokens warning_items(const std::vector<Warning>& warnings, const std::vector<Attribute>& attrs);

// The derive's output: the compile error alone when there is one, otherwise `items` followed by
// the warnings' items; and a note for each.
Expansion render(const Diagnostics& diagnostics, Tokens items, const std::vector<Attribute>& attrs);

}  // namespace zelvor
