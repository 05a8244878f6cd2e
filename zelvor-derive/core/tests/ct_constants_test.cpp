// The constants of the constant-time arithmetic's long operations, checked against GMP.
#include "num/ct_constants.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gmp_numbers.hpp"
#include "num/field_constants.hpp"
#include "num/montgomery.hpp"

namespace zelvor {
namespace {

using testing::dec;
using testing::from_mpz;
using testing::to_mpz;

// Fields whose moduli select each square-root method, with their limb counts.
struct Case {
  // Decimal text, because the larger moduli exceed every built-in integer type; dec parses it.
  const char* modulus;
  const char* generator;
  // N for R = 2^(64N). It has to satisfy 2^(64N) > m without a spare bit, so the 256-bit modulus
  // takes 4 limbs.
  std::size_t limbs;
};
// The order matters: SqrtMethodAndTables pairs its list of expected methods with these entries by
// position.
const Case kCases[] = {
    {"13", "2", 1},
    {"17", "3", 1},
    {"18446744069414584321", "7", 1},  // Goldilocks, s = 32, one limb under 2^(64N) > m
    {"2305843009213693951", "37", 1},  // 2^61 - 1
    {"52435875175126190479447740508185965837690552500527637822603658699938581184513", "7", 4},
    {"57896044618658097711785492504343953926634992332820282019728792003956564819949", "2", 4},
    {"115792089237316195423570985008687907853269984665640564039457584007908834671663", "3", 4},
    {"40024095552216673934177898257359041565568828199390078853320581361240316504908378644426876"
     "29129015664037894272559787",
     "2", 6},
};

// Joins limbs of radix 2^62, least significant first. Each limb passes through text, so all 64
// bits arrive even where unsigned long is narrower.
mpz_class value62(const std::vector<std::uint64_t>& limbs) {
  mpz_class v = 0;
  for (std::size_t i = limbs.size(); i-- > 0;) {
    v <<= 62;
    v += mpz_class(std::to_string(limbs[i]));
  }
  return v;
}

TEST(CtConstants, SafegcdConstantsForEveryCase) {
  for (const Case& c : kCases) {
    const BigUint m = dec(c.modulus);
    const mpz_class mm = to_mpz(m);
    // 2^(128N) mod m is R^2 for R = 2^(64N); the loop recomputes it with GMP and expects it back
    // as the scale.
    const InvertConstants k = invert_constants(m, (BigUint(1) << (128 * c.limbs)) % m, c.limbs);
    ASSERT_EQ(k.modulus.size(), limbs62(c.limbs));
    EXPECT_EQ(value62(k.modulus), mm) << c.modulus;
    // value62 would give the same sum for limbs that run over into their neighbour, so the radix
    // bound needs its own check. The top limb is left out.
    for (std::size_t i = 0; i + 1 < k.modulus.size(); ++i) EXPECT_LT(k.modulus[i], 1ull << 62);
    mpz_class r2 = (mpz_class(1) << (128 * c.limbs)) % mm;
    EXPECT_EQ(value62(k.scale), r2) << c.modulus;
    // This is the inverse of m itself mod 2^62, with product +1, not the negated inverse used in
    // Montgomery reduction.
    EXPECT_EQ(((mm * mpz_class(std::to_string(k.modulus_inv62))) % (mpz_class(1) << 62)), 1);
    EXPECT_GE(62 * k.batches, divstep_bound(static_cast<std::uint32_t>(m.bits())));
    // Together with the line above this makes batches the smallest sufficient count of 62 steps.
    // For 256 bits the bound is 741, so 12 batches: 744 reaches it, 682 does not.
    EXPECT_LT(62 * (k.batches - 1), divstep_bound(static_cast<std::uint32_t>(m.bits())));
  }
  // The paper's 256-bit figure and the small-input branch.
  EXPECT_EQ(divstep_bound(256), 741u);
  // (2205 + 80) / 17 is 134 after integer division.
  EXPECT_EQ(divstep_bound(45), (49u * 45 + 80) / 17);
  EXPECT_EQ(limbs62(1), 2u);
  EXPECT_EQ(limbs62(4), 5u);
  // 33 words hold 2112 bits, more than 34 * 62 = 2108, so one extra limb is no longer enough.
  EXPECT_EQ(limbs62(33), 35u);
}

TEST(CtConstants, ChunksAreTheLargestExactOnes) {
  for (const Case& c : kCases) {
    const mpz_class m = to_mpz(dec(c.modulus));
    const mpz_class r = mpz_class(1) << (64 * c.limbs);
    const std::vector<std::uint64_t> chunks = sum_of_products_chunks(dec(c.modulus), c.limbs);
    ASSERT_EQ(chunks.size(), kMaxSubtractions);
    for (std::size_t j = 1; j <= kMaxSubtractions; ++j) {
      const mpz_class chunk(std::to_string(chunks[j - 1]));
      // A sum up to (2^j - 1) * m * R reduces to less than 2^j * m, since Montgomery reduction
      // adds less than m * R before dividing by R. That is the range j conditional subtractions
      // can bring below m.
      const mpz_class bound = ((mpz_class(1) << j) - 1) * m * r;
      const mpz_class square = (m - 1) * (m - 1);
      EXPECT_GE(chunk, 1);
      EXPECT_LE(chunk * square, bound) << c.modulus << " J = " << j;
      // From 2^32 upward the chunk need not be the largest. For m = 13 and j = 1 the exact limit
      // is above 10^18, so there the test asks just that the chunk stays within the bound.
      if (chunk < (mpz_class(1) << 32)) {
        EXPECT_GT((chunk + 1) * square, bound);
      }
    }
  }
}

TEST(CtConstants, SqrtMethodAndTables) {
  const SqrtMethod expected[] = {SqrtMethod::Atkin,     SqrtMethod::Tables,   SqrtMethod::Tables,
                                 SqrtMethod::ThreeMod4, SqrtMethod::Tables,   SqrtMethod::Atkin,
                                 SqrtMethod::ThreeMod4, SqrtMethod::ThreeMod4};
  std::size_t i = 0;
  for (const Case& c : kCases) {
    const BigUint m = dec(c.modulus);
    EXPECT_EQ(sqrt_method(m), expected[i++]) << c.modulus;
    mpz_class mm = to_mpz(m);
    std::uint32_t s = 0;
    mpz_class t = mm - 1;
    while (mpz_even_p(t.get_mpz_t())) {
      t >>= 1;
      ++s;
    }
    const BigUint r = montgomery_radix(m, c.limbs);
    const FieldConstants fc = field_constants(m, dec(c.generator), r, s, from_mpz(t));
    // Despite its name, g_inv is the inverse of the 2^s-th root of unity. The constant is stored
    // times r, and r^(m - 2) is the inverse of r by Fermat, so the product is the plain value.
    const mpz_class g_inv = to_mpz(fc.root_of_unity_inv) * to_mpz(exp(r, m - 2, m)) % mm;
    for (std::uint32_t w = 1; w <= std::min<std::uint32_t>(s, 3); ++w) {
      const SqrtTablesPlan plan = sqrt_tables(m, s, from_mpz(g_inv), r, w);
      // Number of w-bit digits in an s-bit exponent, rounded up: s = 32 and w = 3 give 34 / 3 =
      // 11.
      const std::uint32_t k = (s + w - 1) / w;
      ASSERT_EQ(plan.digits, k);
      // One dlog table remains even when a single digit covers s, as for s = 2 and w = 2.
      ASSERT_EQ(plan.dlog.size(), std::max<std::uint32_t>(k - 1, 1));
      ASSERT_EQ(plan.root.size(), k);
      // Entry d must be g_inv^(d * 2^p) in Montgomery form, for every d of w bits.
      auto check = [&](const std::vector<BigUint>& table, std::uint32_t p) {
        ASSERT_EQ(table.size(), std::size_t{1} << w);
        for (std::size_t d = 0; d < table.size(); ++d) {
          mpz_class want;
          const mpz_class e = mpz_class(std::to_string(d)) << p;
          mpz_powm(want.get_mpz_t(), g_inv.get_mpz_t(), e.get_mpz_t(), mm.get_mpz_t());
          EXPECT_EQ(to_mpz(table[d]), want * to_mpz(r) % mm) << c.modulus << " p = " << p;
        }
      };
      // s - w * l cannot wrap: with several digits l stops at k - 1, and w * (k - 1) < s; with one
      // digit w equals s and the shift is 0. For s = 32 and w = 3 the last shift is 2.
      for (std::uint32_t l = 1; l <= plan.dlog.size(); ++l) check(plan.dlog[l - 1], s - w * l);
      for (std::uint32_t j = 0; j < k; ++j) check(plan.root[j], w * j);
    }
  }
}

TEST(CtConstants, SqrtWindowAndWork) {
  // BLS12-381 Fr: s = 32 on 4 limbs.
  const std::uint32_t w = sqrt_window(32, 4);
  EXPECT_GE(w, 3u);
  EXPECT_LE(w, 6u);
  const SqrtTableWork work = sqrt_table_work(32, 4);
  // The counts match 4-bit windows: 32 bits make 8 digits, 32 - 4 = 28 squarings, and 8 * 7 / 2 =
  // 28 digit pairs, to which products add 8 and scans 2 * 8.
  EXPECT_EQ(work.squarings, 28u);
  EXPECT_EQ(work.products, 28u + 8u);
  EXPECT_EQ(work.scans, 28u + 16u);
  // Every 2-adicity up to 256 has a window whose digits fit; beyond, none.
  for (std::uint32_t s = 1; s <= 256; ++s) {
    const std::uint32_t win = sqrt_window(s, 4);
    EXPECT_GE(win, 1u) << s;
    EXPECT_LE((s + win - 1) / win, kMaxSqrtDigits) << s;
  }
  // Zero means that no window fits, so a caller has to test for it before dividing by the result.
  EXPECT_EQ(sqrt_window(257, 4), 0u);
}

}  // namespace
}  // namespace zelvor
