// The square root the main derive emits.
#pragma once

#include "front/params.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// The body of `fn sqrt(&self)` in the form `params.sqrt` says: a fixed power, or fixed-count
// Tonelli-Shanks.
Tokens sqrt_impl(const Token& name, const Params& params);

}  // namespace zelvor
