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

// The numbers in decimal, separated by ", " ("3, 5"), as the texts list them.
std::string decimal_list(const std::vector<BigUint>& numbers);

}  // namespace zelvor
