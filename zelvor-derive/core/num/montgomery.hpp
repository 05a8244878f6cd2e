// Arithmetic modulo an odd number in Montgomery form, for the powers computed at expansion time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "num/bigint.hpp"

namespace zelvor {

// Arithmetic modulo an odd m above 1 in Montgomery form, on limb vectors of m's length: the
// powers of the derive (inverses, roots of unity) and of its parameter checks run hundreds of
// products each, and a product with a long division and fresh allocations per step would
// dominate them.
class Montgomery {
 public:
  using Limbs = std::vector<std::uint64_t>;

  explicit Montgomery(const BigUint& m);

  // -(m0^-1) mod 2^64 for an odd m0: the factor that clears a limb in each reduction step.
  static std::uint64_t neg_inverse(std::uint64_t m0);

  const BigUint& modulus() const { return m_; }

  // x * 2^(64n) mod m, for any x, as n limbs.
  Limbs to_mont(const BigUint& x) const;
  // a / 2^(64n) mod m: out of Montgomery form.
  BigUint from_mont(Limbs a);

  // a = a * b / 2^(64n) mod m, for a, b below m.
  void mul(Limbs& a, const Limbs& b);
  // a = 2a, a + b and a - b mod m, for a, b below m; the same in Montgomery form as out of it.
  void double_mod(Limbs& a) const;
  void add(Limbs& a, const Limbs& b) const;
  void sub(Limbs& a, const Limbs& b) const;

  // base^e in Montgomery form, for a base in Montgomery form; four exponent bits at a time.
  Limbs pow(const Limbs& base, const BigUint& e);
  // 2^e in Montgomery form: a set exponent bit doubles the accumulator, a shift where a
  // product from a table would be a Montgomery product.
  Limbs pow2(const BigUint& e);

 private:
  BigUint m_;
  std::size_t n_;
  std::uint64_t m_inv_;
  Limbs t_;  // the accumulator of the products of any width
};

// base^exponent mod modulus, left to right over the exponent's big-endian bytes.
BigUint exp(BigUint base, const BigUint& exponent, const BigUint& modulus);

}  // namespace zelvor
