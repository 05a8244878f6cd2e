// The number theory the derive's warnings and --explain share: Baillie-PSW and its parts against
// GMP and known pseudoprimes, the factoring of m - 1, the derive's field check and the search for
// the smallest generator against brute force.
#include "num/numtheory.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gmp_numbers.hpp"
#include "text/stop.hpp"

namespace {

using zelvor::BigUint;
using zelvor::testing::dec;
using zelvor::testing::from_mpz;
using zelvor::testing::gmp_prime;
using zelvor::testing::pow2;
using zelvor::testing::to_mpz;
namespace nt = zelvor::numtheory;
using Verdict = nt::Primality::Verdict;

TEST(NumtheoryPrimality, AgreesWithGmpOnWords) {
  std::vector<std::uint64_t> ns;
  for (std::uint64_t n = 0; n < 20000; ++n) ns.push_back(n);
  std::mt19937_64 rng(5);
  for (int i = 0; i < 3000; ++i) {
    const std::uint64_t r = rng();
    ns.push_back(r >> (i % 40));
    ns.push_back(static_cast<std::uint32_t>(r) * std::uint64_t(r >> 32 | 1));  // often composite
  }
  for (std::uint64_t n : ns) {
    ASSERT_EQ(nt::is_probable_prime(n), gmp_prime(mpz_class(std::to_string(n)))) << n;
  }
}

TEST(NumtheoryPrimality, AgreesWithGmpOnLargeNumbers) {
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(7);
  for (unsigned bits : {64u, 65u, 127u, 256u, 381u, 521u, 768u}) {
    for (int i = 0; i < 8; ++i) {
      mpz_class n = rng.get_z_bits(bits) | 1;
      mpz_class p;
      mpz_nextprime(p.get_mpz_t(), n.get_mpz_t());
      mpz_class q;
      mpz_nextprime(q.get_mpz_t(), p.get_mpz_t());
      for (const mpz_class& x : {n, p, mpz_class(p * q), mpz_class(p * p)}) {
        ASSERT_EQ(nt::is_probable_prime(from_mpz(x)), gmp_prime(x)) << x.get_str();
      }
    }
  }
}

TEST(NumtheoryPrimality, JacobiAgreesWithGmp) {
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(11);
  for (int i = 0; i < 2000; ++i) {
    const mpz_class n = rng.get_z_bits(1 + i % 300) | 1;
    const mpz_class a = rng.get_z_bits(1 + (i * 7) % 320);
    ASSERT_EQ(nt::jacobi(from_mpz(a), from_mpz(n)), mpz_jacobi(a.get_mpz_t(), n.get_mpz_t()))
        << a.get_str() << " / " << n.get_str();
  }
}

// Known primes and the composites that fool one half of the test but not the other.
TEST(NumtheoryPrimality, NamedModuli) {
  struct Case {
    const char* what;
    BigUint n;
    Verdict verdict;
    std::uint32_t factor;  // for SmallFactor
  };
  const BigUint bls_r =
      dec("52435875175126190479447740508185965837690552500527637822603658699938581184513");
  const std::vector<Case> cases = {
      {"2", 2, Verdict::ProbablePrime, 0},
      {"3", 3, Verdict::ProbablePrime, 0},
      {"997", 997, Verdict::ProbablePrime, 0},
      {"1009", 1009, Verdict::ProbablePrime, 0},
      {"0", 0, Verdict::BelowTwo, 0},
      {"1", 1, Verdict::BelowTwo, 0},
      {"even", pow2(100), Verdict::SmallFactor, 2},
      {"2^61 - 1", pow2(61) - 1, Verdict::ProbablePrime, 0},
      {"2^89 - 1", pow2(89) - 1, Verdict::ProbablePrime, 0},
      {"2^127 - 1", pow2(127) - 1, Verdict::ProbablePrime, 0},
      {"2^521 - 1", pow2(521) - 1, Verdict::ProbablePrime, 0},
      {"2^607 - 1", pow2(607) - 1, Verdict::ProbablePrime, 0},
      {"2^64 - 2^32 + 1", pow2(64) - pow2(32) + 1, Verdict::ProbablePrime, 0},
      {"2^255 - 19", pow2(255) - 19, Verdict::ProbablePrime, 0},
      {"BLS12-381 r", bls_r, Verdict::ProbablePrime, 0},
      // Mersenne numbers with a prime exponent are strong pseudoprimes to base 2.
      {"2^11 - 1 = 23 * 89", 2047, Verdict::SmallFactor, 23},
      {"2^67 - 1", pow2(67) - 1, Verdict::Lucas, 0},
      {"2^523 - 1", pow2(523) - 1, Verdict::Lucas, 0},
      // Carmichael numbers: Fermat liars to every coprime base.
      {"561", 561, Verdict::SmallFactor, 3},
      {"1729", 1729, Verdict::SmallFactor, 7},
      {"Carmichael 1171 * 2341 * 3511", dec("9624742921"), Verdict::MillerRabin, 0},
      {"Carmichael and spsp(2) 1657 * 3313 * 4969", dec("27278026129"), Verdict::Lucas, 0},
      // Strong pseudoprimes to base 2 without a factor below 1000: Lucas decides.
      {"spsp(2) 3215031751 = 151 * 751 * 28351", dec("3215031751"), Verdict::SmallFactor, 151},
      {"spsp(2,3,5) 25326001 = 2251 * 11251", 25326001, Verdict::Lucas, 0},
      {"spsp(2..23) 3825123056546413051", dec("3825123056546413051"), Verdict::Lucas, 0},
      // Wieferich squares are strong pseudoprimes to base 2.
      {"1093^2", 1093 * 1093, Verdict::Square, 0},
      {"3511^2", 3511 * 3511, Verdict::Square, 0},
      // Products of two large primes.
      {"(2^61 - 1)(2^89 - 1)", (pow2(61) - 1) * (pow2(89) - 1), Verdict::MillerRabin, 0},
      {"(2^127 - 1)^2", (pow2(127) - 1) * (pow2(127) - 1), Verdict::MillerRabin, 0},
      {"r * (2^255 - 19)", bls_r * (pow2(255) - 19), Verdict::MillerRabin, 0},
  };
  for (const Case& c : cases) {
    const nt::Primality p = nt::primality(c.n);
    EXPECT_EQ(static_cast<int>(p.verdict), static_cast<int>(c.verdict)) << c.what;
    if (c.verdict == Verdict::SmallFactor) {
      EXPECT_EQ(p.factor, c.factor) << c.what;
    }
    EXPECT_EQ(p.prime(), gmp_prime(to_mpz(c.n))) << c.what;
  }
}

// Each half of Baillie-PSW on its own, on numbers that fool it.
TEST(NumtheoryPrimality, HalvesOnTheirPseudoprimes) {
  // Strong pseudoprimes to base 2 (including a Carmichael number and 2^11 - 1).
  for (const char* n :
       {"2047", "3277", "4033", "4681", "8321", "15841", "29341", "42799", "3215031751", "25326001",
        "3825123056546413051", "1194649", "27278026129"}) {
    EXPECT_TRUE(nt::miller_rabin(dec(n), 2)) << n;
    EXPECT_FALSE(nt::strong_lucas(dec(n))) << n;
  }
  // Strong Lucas pseudoprimes (Selfridge parameters).
  for (const char* n : {"5459", "5777", "10877", "16109", "18971", "22499", "24569", "25199",
                        "40309", "58519", "75077", "97439"}) {
    EXPECT_TRUE(nt::strong_lucas(dec(n))) << n;
    EXPECT_FALSE(nt::miller_rabin(dec(n), 2)) << n;
  }
  // Both halves accept primes; squares are not Lucas probable primes.
  for (const BigUint& p : {BigUint(1009), pow2(127) - 1, pow2(255) - 19}) {
    EXPECT_TRUE(nt::miller_rabin(p, 2));
    EXPECT_TRUE(nt::strong_lucas(p));
    EXPECT_FALSE(nt::strong_lucas(p * p));
    EXPECT_TRUE(nt::is_square(p * p));
    EXPECT_FALSE(nt::is_square(p * p + 1));
    EXPECT_FALSE(nt::is_square(p * p - 1));
  }
}

// The strong Lucas test as its definition states it, on GMP: U_k and V_k by doubling and
// incrementing (U_2i = U_i V_i, V_2i = V_i^2 - 2 Q^i, U_i+1 = (U_i + V_i) / 2,
// V_i+1 = (D U_i + V_i) / 2 for P = 1), then V_(k 2^r) for r < s.
bool reference_strong_lucas(const mpz_class& n) {
  if (mpz_perfect_square_p(n.get_mpz_t())) return false;
  long d = 5;
  for (;; d = d > 0 ? -(d + 2) : -d + 2) {
    const mpz_class dm(d);
    const int j = mpz_jacobi(mpz_class(((dm % n) + n) % n).get_mpz_t(), n.get_mpz_t());
    if (j == -1) break;
    if (j == 0 && abs(dm) != n) return false;
  }
  const mpz_class q((1 - d) / 4);
  mpz_class g;
  mpz_gcd(g.get_mpz_t(), q.get_mpz_t(), n.get_mpz_t());
  if (g != 1) return false;
  auto mod = [&](const mpz_class& x) { return mpz_class(((x % n) + n) % n); };
  auto half = [&](const mpz_class& x) { return mod(mpz_class(x % 2 == 0 ? x : x + n) / 2); };
  mpz_class k = n + 1;
  unsigned s = 0;
  while (k % 2 == 0) {
    k /= 2;
    ++s;
  }
  mpz_class u = 1, v = 1, qk = mod(q);
  for (size_t i = mpz_sizeinbase(k.get_mpz_t(), 2) - 1; i-- > 0;) {
    u = mod(u * v);
    v = mod(v * v - 2 * qk);
    qk = mod(qk * qk);
    if (mpz_tstbit(k.get_mpz_t(), i)) {
      const mpz_class u1 = half(mod(u + v));
      v = half(mod(d * u + v));
      u = u1;
      qk = mod(qk * q);
    }
  }
  if (u == 0 || v == 0) return true;
  for (unsigned r = 1; r < s; ++r) {
    v = mod(v * v - 2 * qk);
    if (v == 0) return true;
    qk = mod(qk * qk);
  }
  return false;
}

// The Lucas test against its definition, on every odd number up to 2^17 and on large primes,
// composites and their products with the numbers that fool the test.
TEST(NumtheoryPrimality, StrongLucasAgreesWithItsDefinition) {
  for (std::uint64_t n = 3; n < (1u << 17); n += 2) {
    ASSERT_EQ(nt::strong_lucas(n), reference_strong_lucas(mpz_class(std::to_string(n)))) << n;
  }
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(17);
  for (unsigned bits : {40u, 64u, 65u, 128u, 255u, 381u, 600u}) {
    for (int i = 0; i < 40; ++i) {
      mpz_class n = rng.get_z_bits(bits) | 1;
      if (i % 4 == 1) mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
      if (i % 4 == 2) n = n * 5777;  // a strong Lucas pseudoprime
      if (i % 4 == 3) {
        mpz_class p;
        mpz_nextprime(p.get_mpz_t(), mpz_class(rng.get_z_bits(bits / 2)).get_mpz_t());
        n = p * (2 * p - 1);  // often a Lucas probable prime for one factor's parameters
      }
      ASSERT_EQ(nt::strong_lucas(from_mpz(n)), reference_strong_lucas(n)) << n.get_str();
    }
  }
}

// The product of the factors is n, each factor is prime, and a left-over cofactor is composite.
void expect_factorization(const BigUint& n, const nt::Factorization& f, const std::string& what) {
  BigUint product = f.cofactor;
  for (std::size_t i = 0; i < f.factors.size(); ++i) {
    const auto& [p, e] = f.factors[i];
    EXPECT_TRUE(gmp_prime(to_mpz(p))) << what << ": " << p.to_decimal();
    EXPECT_GE(e, 1u) << what;
    if (i > 0) {
      EXPECT_LT(f.factors[i - 1].first, p) << what;
    }
    for (std::uint32_t k = 0; k < e; ++k) product *= p;
  }
  EXPECT_EQ(product, n) << what;
  if (!f.complete()) {
    EXPECT_FALSE(gmp_prime(to_mpz(f.cofactor))) << what;
  }
}

TEST(NumtheoryFactor, Table) {
  const BigUint p40 = from_mpz(mpz_class("1099511627791"));  // the first prime above 2^40
  const BigUint p100 = pow2(89) - 1;
  struct Case {
    const char* what;
    BigUint n;
    std::uint32_t bound;
    bool complete;
    std::size_t factors;  // distinct primes found
  };
  const std::vector<Case> cases = {
      {"1", 1, nt::kTrialBound, true, 0},
      {"2^64", pow2(64), nt::kTrialBound, true, 1},
      {"2^127 - 2", pow2(127) - 2, nt::kTrialBound, true, 12},
      {"Goldilocks - 1", pow2(64) - pow2(32), nt::kTrialBound, true, 6},
      {"BLS12-381 r - 1",
       dec("52435875175126190479447740508185965837690552500527637822603658699938581184512"),
       nt::kTrialBound, true, 12},
      // A prime cofactor above the trial bound.
      {"6 * (2^89 - 1)", p100 * 6, nt::kTrialBound, true, 3},
      // Two factors above the trial bound that rho splits.
      {"p40 * (2^31 - 1) * 4", p40 * (pow2(31) - 1) * 4, nt::kTrialBound, true, 3},
      // Rho still splits factors that trial division was told to skip.
      {"small bound", BigUint(1000003) * 999983 * 3, 10, true, 3},
      // Two large primes: neither trial division nor rho within its budget.
      {"(2^89 - 1)(2^107 - 1) * 10", p100 * (pow2(107) - 1) * 10, nt::kTrialBound, false, 2},
  };
  for (const Case& c : cases) {
    const nt::Factorization f = nt::factor(c.n, c.bound);
    expect_factorization(c.n, f, c.what);
    EXPECT_EQ(f.complete(), c.complete) << c.what;
    EXPECT_EQ(f.factors.size(), c.factors) << c.what;
  }
  EXPECT_THROW(nt::factor(0), zelvor::Stop);
}

// One budget for every part: the splits the default work pays for are left undone, as a
// composite cofactor, when the work is spent; trial division and the primality of what is
// left cost none of it.
TEST(NumtheoryFactor, OneBudgetForAllParts) {
  const BigUint p40 = from_mpz(mpz_class("1099511627791"));
  const BigUint q40 = from_mpz(mpz_class("1099511627803"));
  const BigUint r40 = from_mpz(mpz_class("1099511627831"));
  const BigUint n = p40 * q40 * r40 * 12;
  const nt::Factorization all = nt::factor(n);
  expect_factorization(n, all, "default work");
  EXPECT_TRUE(all.complete());
  EXPECT_EQ(all.factors.size(), 5u);
  for (std::uint64_t work : {std::uint64_t(0), std::uint64_t(1) << 16}) {
    const nt::Factorization some = nt::factor(n, nt::kTrialBound, work);
    expect_factorization(n, some, "little work");
    EXPECT_FALSE(some.complete()) << work;
    EXPECT_EQ(some.factors.size(), 2u) << work;  // 2 and 3
    EXPECT_EQ(some.cofactor, p40 * q40 * r40) << work;
  }
  // A prime part needs no splitting: complete with no work at all.
  EXPECT_TRUE(nt::factor(p40 * 6, nt::kTrialBound, 0).complete());
}

// The derive's check against the primality test and per-prime powers in GMP, for generators
// whose orders come with the strong test to base 2 (2, and 2 + n) and others.
TEST(NumtheoryFieldCheck, AgreesWithPrimalityAndThePowers) {
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(13);
  for (unsigned bits : {11u, 20u, 64u, 127u, 381u}) {
    for (int i = 0; i < 12; ++i) {
      mpz_class n = rng.get_z_bits(bits) | 1;
      if (i % 2 == 0) mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
      const BigUint m = from_mpz(n);
      if (m < 5) continue;
      const nt::TrialDivision trial = nt::trial_divide(m - 1, 1024);
      std::vector<BigUint> odd;
      for (const BigUint& q : trial.primes) {
        if (q != 2) odd.push_back(q);
      }
      for (const BigUint& g : {BigUint(2), BigUint(3), BigUint(7), BigUint(10), m + 2, m}) {
        const nt::FieldCheck check = nt::check_field(m, g, odd);
        const std::string what = n.get_str() + " " + g.to_decimal();
        ASSERT_EQ(check.primality.verdict, nt::primality(m).verdict) << what;
        std::vector<BigUint> missed;
        if (gmp_prime(n)) {
          for (const BigUint& q : odd) {
            mpz_class r;
            const mpz_class e = (n - 1) / to_mpz(q);
            mpz_powm(r.get_mpz_t(), to_mpz(g).get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
            if (r == 1 || to_mpz(g) % n == 0) missed.push_back(q);
          }
        }
        EXPECT_EQ(check.missed, missed) << what;
      }
    }
  }
}

TEST(NumtheoryTrialDivision, FindsEachSmallPrimeOnce) {
  const nt::TrialDivision t = nt::trial_divide(BigUint(2 * 2 * 3 * 1021) * dec("1000003"), 1024);
  EXPECT_EQ(t.primes, (std::vector<BigUint>{2, 3, 1021}));
  EXPECT_EQ(t.rest, dec("1000003"));
}

// For every small prime, the search with every odd prime of m - 1 finds the smallest generator,
// by brute force on the orders; a bound or a budget of powers that stops it first gives none,
// and a prime left as the cofactor counts as one of the primes.
TEST(NumtheoryGenerator, SearchFindsTheSmallestGenerator) {
  for (std::uint64_t m = 3; m < 400; m += 2) {
    if (!gmp_prime(mpz_class(std::to_string(m)))) continue;
    auto order = [&](std::uint64_t g) {
      std::uint64_t k = 1;
      for (std::uint64_t y = g; y != 1; y = y * g % m) ++k;
      return k;
    };
    std::uint64_t smallest = 2;
    while (order(smallest) != m - 1) ++smallest;
    std::vector<BigUint> odd;
    for (std::uint64_t q = 3; q < m; q += 2) {
      if ((m - 1) % q == 0 && gmp_prime(mpz_class(std::to_string(q)))) odd.push_back(q);
    }
    const std::string what = std::to_string(m);
    EXPECT_EQ(nt::smallest_generator(m, odd, std::nullopt, 1u << 16), smallest) << what;
    EXPECT_EQ(nt::smallest_generator(m, odd, std::nullopt, static_cast<std::uint32_t>(smallest)),
              std::nullopt)
        << what;
    if (odd.empty()) continue;
    // Every non-residue tried spends a power; the smallest one is enough to find it.
    std::size_t non_residues = 0;
    for (std::uint64_t c = 2; c <= smallest; ++c) non_residues += nt::jacobi(c, m) == -1;
    EXPECT_EQ(nt::smallest_generator(m, odd, std::nullopt, 1u << 16, non_residues), smallest)
        << what;
    EXPECT_EQ(nt::smallest_generator(m, odd, std::nullopt, 1u << 16, non_residues - 1),
              std::nullopt)
        << what;
    const BigUint largest = odd.back();
    odd.pop_back();
    EXPECT_EQ(nt::smallest_generator(m, odd, largest, 1u << 16), smallest) << what;
  }
}

}  // namespace
