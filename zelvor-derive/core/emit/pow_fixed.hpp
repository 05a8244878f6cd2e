// Straight-line powers with fixed exponents, from the addition chains of num/addition_chain.hpp.
#pragma once

#include "num/addition_chain.hpp"
#include "num/bigint.hpp"
#include "text/tokens.hpp"

namespace zelvor::pow_fixed {

// The letter of a chain's temporaries `t0`, `t1`, … (get_temp in tokens.hpp).
constexpr char kChainTemp = 't';
// `let t0 = $base; let t1 = t0.square(); …` and the last temporary as the final expression.
Tokens generate(const Tokens& base, BigUint exponent);
// The power of the element behind `reference` (`self`, say), as a block's statements and value:
// for exponent 1 the value is the element itself, dereferenced.
Tokens power_of_reference(const Tokens& reference, const BigUint& exponent);

}  // namespace zelvor::pow_fixed
