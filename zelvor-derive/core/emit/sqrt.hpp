// The square root the main derive emits.
#pragma once

#include "front/params.hpp"
#include "num/addition_chain.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// The body of `fn sqrt(&self)` in the form `params.sqrt` says: a fixed power, or fixed-count
// Tonelli-Shanks.
Tokens sqrt_impl(const Token& name, const Params& params);

// What the body of `sqrt` performs besides its chain (the power by params.sqrt_exponent): the
// check of a fixed power's root, or the S rounds of Tonelli-Shanks with the products around
// them.
pow_fixed::ChainCost sqrt_rounds_cost(const Params& params);

}  // namespace zelvor
