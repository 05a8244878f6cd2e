// The square root the main derive emits.
#pragma once

#include <functional>

#include "front/params.hpp"
#include "num/addition_chain.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// The body of `fn sqrt(&self)` in the form `params.sqrt` says: a fixed power, or fixed-count
// Tonelli-Shanks; under the constant-time arithmetic, its own (ct_sqrt_body).
Tokens sqrt_impl(const Token& name, const Params& params);

// The same forms with the fixed power of `self` written by `power`: the contents of a block
// whose value is self^exponent.
using PowerOfSelf = std::function<Tokens(const BigUint& exponent)>;
Tokens sqrt_forms(const Token& name, const Params& params, const PowerOfSelf& power);

// What the body of `sqrt` performs besides its chain (the power by params.sqrt_exponent): the
// check of a fixed power's root, or the S rounds of Tonelli-Shanks with the products around
// them.
pow_fixed::ChainCost sqrt_rounds_cost(const Params& params);

}  // namespace zelvor
