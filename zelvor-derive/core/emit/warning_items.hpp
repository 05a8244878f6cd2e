// The items that carry the derive's warnings: each a use of a deprecated item spanned on the
// offending literal, so that the compiler reports it as the `deprecated` lint.
#pragma once

#include <vector>

#include "front/item.hpp"
#include "front/warnings.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// One item per warning, each under the struct's lint attributes so that an `allow` on the
// struct reaches it; empty for no warnings.
Tokens warning_items(const std::vector<ParamWarning>& warnings,
                     const std::vector<Attribute>& attrs);

}  // namespace zelvor
