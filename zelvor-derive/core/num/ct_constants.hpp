// The constants of the constant-time arithmetic's long operations, derived at expansion time:
// safegcd inversion, the sum of products with one reduction, and the square root's method.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "num/addition_chain.hpp"
#include "num/bigint.hpp"

namespace zelvor {

// Signed 62-bit limbs for a value of `limbs` 64-bit limbs: ceil((64 limbs + 2) / 62), room for
// the cofactors of safegcd, which range over (-2m, m).
std::size_t limbs62(std::size_t limbs);

// x (at most 64 limbs62 - 2 bits) in `count` 62-bit limbs, least significant first, the top one
// taking the rest of the bits.
std::vector<std::uint64_t> to_limbs62(const BigUint& x, std::size_t count);

// The number of divsteps after which g is zero for f = m of `bits` bits and 0 <= g < m
// (Bernstein and Yang, theorem 11.2): (49 bits + 80) / 17 below 46 bits, (49 bits + 57) / 17
// from there.
std::uint32_t divstep_bound(std::uint32_t bits);

// What `zelvor::derive::safegcd::InvertModulus` holds for a field in Montgomery form.
struct InvertConstants {
  std::vector<std::uint64_t> modulus;  // m in limbs62 limbs
  std::vector<std::uint64_t> scale;    // R^2 mod m in limbs62 limbs
  std::uint64_t modulus_inv62 = 0;     // m^-1 mod 2^62
  std::uint32_t batches = 0;           // ceil(divstep_bound / 62)
};
// `r2` is R^2 mod m.
InvertConstants invert_constants(const BigUint& m, const BigUint& r2, std::size_t limbs);

// The most conditional subtractions `zelvor::derive::accumulate::SumOfProducts` has chunk sizes
// for (its MAX_SUBTRACTIONS).
constexpr std::size_t kMaxSubtractions = 16;
// chunks[J - 1] = min(floor((2^J - 1) m R / (m - 1)^2), 2^32) for J from 1 to kMaxSubtractions:
// the most products of values below m whose sum reduces below 2^J m in one Montgomery
// reduction. At least 1 (R > m).
std::vector<std::uint64_t> sum_of_products_chunks(const BigUint& m, std::size_t limbs);

// The square root's method under the constant-time arithmetic, chosen from m.
enum class SqrtMethod {
  ThreeMod4,  // m = 3 (mod 4): one power, (m + 1)/4
  Atkin,      // m = 5 (mod 8): Atkin's, one power (m - 5)/8
  Tables,     // otherwise: Tonelli-Shanks with Sarkar's tables of roots of unity
};

// The tables of the table method, for a window of `window` bits and `digits` = ceil(s / window)
// digits, g the 2^s-th root of unity: dlog[l - 1][d] = g^(-d 2^(s - window l)) for l from 1 to
// max(digits - 1, 1), root[j][d] = g^(-d 2^(window j)) for j below digits; each entry in
// Montgomery form.
struct SqrtTablesPlan {
  std::uint32_t window = 0;
  std::uint32_t digits = 0;
  std::vector<std::vector<BigUint>> dlog;
  std::vector<std::vector<BigUint>> root;
};

// The most digits the table method takes (zelvor::helpers::MAX_SQRT_DIGITS) and the widest
// window it is given.
constexpr std::uint32_t kMaxSqrtDigits = 32;
constexpr std::uint32_t kMaxSqrtWindow = 8;

// The method for m = 2^s t + 1 (t odd), and for the table method its window: the one of least
// estimated work (products at 2 limbs^2 word operations, a table scan at 2^window limbs) whose
// digits fit kMaxSqrtDigits. Nullopt window for a 2-adicity too high for any (s > 256), which
// keeps the fixed-count Tonelli-Shanks.
SqrtMethod sqrt_method(const BigUint& m);
std::uint32_t sqrt_window(std::uint32_t s, std::size_t limbs);

// The tables for `window`; `root_of_unity_inv` is g^-1 (not in Montgomery form), `r` is R mod m.
SqrtTablesPlan sqrt_tables(const BigUint& m, std::uint32_t s, const BigUint& root_of_unity_inv,
                           const BigUint& r, std::uint32_t window);

// The work of the table method beyond its power: squarings, products and full table scans
// (lookups and searches) for every input.
struct SqrtTableWork {
  std::uint32_t squarings = 0;
  std::uint32_t products = 0;
  std::uint32_t scans = 0;
};
SqrtTableWork sqrt_table_work(std::uint32_t s, std::uint32_t window);

// How the constant-time arithmetic raises an element to a fixed exponent: the addition chain
// (pow_fixed) or zelvor's 5-bit sliding window (helpers::pow_sliding_window_vartime, exact for
// a public exponent), whichever takes fewer squarings and products.
struct FixedPowerPlan {
  bool sliding = false;
  std::size_t squarings = 0;
  std::size_t products = 0;
};
// The work of the sliding window for `exponent` >= 1: its table of 16 odd powers, a squaring
// per bit below the top one and a product per window after the first.
FixedPowerPlan sliding_window_cost(const BigUint& exponent);
FixedPowerPlan fixed_power_plan(const BigUint& exponent);

}  // namespace zelvor
