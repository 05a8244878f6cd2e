// Straight-line powers with fixed exponents, from addition chains.
#pragma once

#include <cstddef>
#include <vector>

#include "num/bigint.hpp"
#include "text/tokens.hpp"

namespace zelvor::pow_fixed {

// How chain element i is formed: c[i] = c[left] + c[right]; a doubling when left == right.
struct Step {
  std::size_t left = 0;
  std::size_t right = 0;
  bool doubling() const { return left == right; }
};

// The continued-fraction chain with the dichotomic strategy: 1, ..., e. Throws Stop for e = 0.
std::vector<BigUint> chain(const BigUint& e);
// Steps 1..L of the chain for e, each by the first (left, right) pair in search order.
std::vector<Step> steps(const BigUint& e);

// The letter of a chain's temporaries `t0`, `t1`, … (get_temp in tokens.hpp).
constexpr char kChainTemp = 't';
// `let t0 = $base; let t1 = t0.square(); …` and the last temporary as the final expression.
Tokens generate(const Tokens& base, BigUint exponent);

}  // namespace zelvor::pow_fixed
