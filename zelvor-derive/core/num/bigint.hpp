// Arbitrary-precision unsigned integers for expansion-time arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvor {

// A non-negative integer of any size, stored as 64-bit limbs, least significant first, with no
// high zero limbs (zero has no limbs). A small value type: copy it freely.
class BigUint {
 public:
  BigUint() = default;
  BigUint(std::uint64_t v);  // NOLINT: implicit, so `x + 1` and `x == 0` read naturally

  // Plain decimal digits only (no sign, no underscores); nullopt for an empty or bad text.
  static std::optional<BigUint> from_decimal(std::string_view digits);
  // Digits in the given radix (2, 8, 10 or 16; hex digits in either case); nullopt if bad.
  static std::optional<BigUint> from_radix(std::string_view digits, unsigned radix);
  // From limbs least significant first (high zero limbs allowed).
  static BigUint from_limbs(std::vector<std::uint64_t> limbs);

  std::string to_decimal() const;
  std::string to_hex() const;  // lowercase, no prefix, no leading zeros; "0" for zero

  bool is_zero() const { return limbs_.empty(); }
  bool is_odd() const { return !limbs_.empty() && (limbs_[0] & 1) != 0; }
  bool is_even() const { return !is_odd(); }
  std::size_t bits() const;       // bit length; 0 for zero
  bool bit(std::size_t i) const;  // bit i (0 = least significant)
  std::uint64_t low_u64() const { return limbs_.empty() ? 0 : limbs_[0]; }
  bool fits_u64() const { return limbs_.size() <= 1; }
  const std::vector<std::uint64_t>& limbs() const { return limbs_; }

  // Shortest byte strings: zero gives the single byte 0.
  std::vector<std::uint8_t> to_bytes_be() const;
  std::vector<std::uint8_t> to_bytes_le() const;

  BigUint& operator+=(const BigUint& o);
  BigUint& operator-=(const BigUint& o);  // throws Stop("attempt to subtract with overflow")
  BigUint& operator*=(const BigUint& o);
  BigUint& operator/=(const BigUint& o);  // throws Stop("attempt to divide by zero")
  BigUint& operator%=(const BigUint& o);  // throws Stop("attempt to calculate the remainder with a
                                          // divisor of zero")
  BigUint& operator<<=(std::size_t n);
  BigUint& operator>>=(std::size_t n);

  friend BigUint operator+(BigUint a, const BigUint& b) { return a += b; }
  friend BigUint operator-(BigUint a, const BigUint& b) { return a -= b; }
  friend BigUint operator*(BigUint a, const BigUint& b) { return a *= b; }
  friend BigUint operator/(BigUint a, const BigUint& b) { return a /= b; }
  friend BigUint operator%(BigUint a, const BigUint& b) { return a %= b; }
  friend BigUint operator<<(BigUint a, std::size_t n) { return a <<= n; }
  friend BigUint operator>>(BigUint a, std::size_t n) { return a >>= n; }

  // Quotient and remainder in one division; throws Stop on a zero divisor.
  static void divmod(const BigUint& a, const BigUint& b, BigUint& quotient, BigUint& remainder);

  friend bool operator==(const BigUint& a, const BigUint& b) { return a.limbs_ == b.limbs_; }
  friend bool operator!=(const BigUint& a, const BigUint& b) { return !(a == b); }
  // -1, 0 or 1 as a is below, equal to or above b.
  static int compare(const BigUint& a, const BigUint& b);
  friend bool operator<(const BigUint& a, const BigUint& b) { return compare(a, b) < 0; }
  friend bool operator>(const BigUint& a, const BigUint& b) { return compare(a, b) > 0; }
  friend bool operator<=(const BigUint& a, const BigUint& b) { return compare(a, b) <= 0; }
  friend bool operator>=(const BigUint& a, const BigUint& b) { return compare(a, b) >= 0; }

 private:
  void trim();
  std::vector<std::uint64_t> limbs_;
};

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

// The numbers in decimal, separated by ", " ("3, 5"), as the texts list them.
std::string decimal_list(const std::vector<BigUint>& numbers);

}  // namespace zelvor
