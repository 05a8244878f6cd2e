// Addition chains for fixed exponents, and what walking one costs.
#pragma once

#include <cstddef>
#include <vector>

#include "num/bigint.hpp"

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

// The squarings and products of the power by the chain for `exponent`: each doubling step is
// a squaring, each other step a product.
struct ChainCost {
  std::size_t squarings = 0;
  std::size_t multiplications = 0;
};
ChainCost chain_cost(const BigUint& exponent);

}  // namespace zelvor::pow_fixed
