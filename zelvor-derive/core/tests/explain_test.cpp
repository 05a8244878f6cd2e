// Tests of the --explain checks: Baillie-PSW and its parts against GMP and known pseudoprimes,
// the factoring of m - 1, the generator checks against brute force, chain costs against the
// emitted powers, the report's text, and what its checks add to the derive's warnings.
#include "cli/explain.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "lexer.hpp"
#include "messages.hpp"
#include "params.hpp"
#include "pow_fixed.hpp"
#include "stop.hpp"
#include "template.hpp"
#include "tokens.hpp"
#include "warnings.hpp"

namespace {

using zelvor::BigUint;
namespace ex = zelvor::explain;
namespace nt = zelvor::numtheory;
using Verdict = nt::Primality::Verdict;

mpz_class to_mpz(const BigUint& x) { return mpz_class(x.to_decimal()); }
BigUint from_mpz(const mpz_class& x) { return *BigUint::from_decimal(x.get_str()); }
BigUint dec(const char* s) { return *BigUint::from_decimal(s); }
BigUint pow2(std::size_t k) { return BigUint(1) << k; }

// The report of a field of `m` and `g`, with no attributes behind them.
ex::Report analyse(std::string name, const BigUint& m, const BigUint& g) {
  return ex::analyse(std::move(name), zelvor::params_of(m, g, zelvor::ReprEndianness::Big));
}

bool gmp_prime(const mpz_class& n) { return mpz_probab_prime_p(n.get_mpz_t(), 40) > 0; }

TEST(ExplainPrimality, AgreesWithGmpOnWords) {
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

TEST(ExplainPrimality, AgreesWithGmpOnLargeNumbers) {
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

TEST(ExplainPrimality, JacobiAgreesWithGmp) {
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
TEST(ExplainPrimality, NamedModuli) {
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
TEST(ExplainPrimality, HalvesOnTheirPseudoprimes) {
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
TEST(ExplainPrimality, StrongLucasAgreesWithItsDefinition) {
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

TEST(ExplainFactor, Table) {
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

// For every small prime and every generator up to past the modulus, the report agrees with
// the brute-force order and squares.
TEST(ExplainGenerator, AgreesWithBruteForce) {
  for (std::uint64_t m = 3; m < 160; m += 2) {
    if (!gmp_prime(mpz_class(std::to_string(m)))) continue;
    std::set<std::uint64_t> squares;
    for (std::uint64_t x = 1; x < m; ++x) squares.insert(x * x % m);
    auto order = [&](std::uint64_t g) {
      std::uint64_t k = 1;
      for (std::uint64_t y = g; y != 1; y = y * g % m) ++k;
      return k;
    };
    std::uint64_t smallest = 0;
    for (std::uint64_t g = 2; g < m && smallest == 0; ++g) {
      if (order(g) == m - 1) smallest = g;
    }
    for (std::uint64_t g = 0; g < m + 3; ++g) {
      const std::uint64_t gm = g % m;
      const ex::Report r = analyse("F", m, g);
      const std::string what = std::to_string(g) + " mod " + std::to_string(m);
      ASSERT_TRUE(r.primality.prime()) << what;
      ASSERT_TRUE(r.nonresidue && r.full_generator && r.smallest_generator) << what;
      EXPECT_EQ(*r.nonresidue, gm != 0 && squares.count(gm) == 0) << what;
      const bool full = gm != 0 && order(gm) == m - 1;
      EXPECT_EQ(*r.full_generator, full) << what;
      EXPECT_EQ(r.missed_factors.empty(), full) << what;
      for (const BigUint& q : r.missed_factors) {
        EXPECT_TRUE(gm == 0 || (m - 1) % order(gm) == 0) << what;
        EXPECT_EQ((m - 1) % q.low_u64(), 0u) << what;
        EXPECT_TRUE(gm == 0 || ((m - 1) / q.low_u64()) % order(gm) == 0) << what;
      }
      EXPECT_EQ(*r.smallest_generator, smallest) << what;
    }
  }
}

// The chain costs are the squarings and products the emitted power performs.
TEST(ExplainChain, CostsMatchTheEmittedPower) {
  const BigUint bls_r =
      dec("52435875175126190479447740508185965837690552500527637822603658699938581184513");
  for (const BigUint& e : {BigUint(1), BigUint(2), BigUint(3), BigUint(5), BigUint(255),
                           pow2(64) - pow2(32) - 1, bls_r - 2, (bls_r - 1) >> 33}) {
    const zelvor::Tokens body = zelvor::pow_fixed::generate(zelvor::quote("self"), e);
    std::size_t squares = 0;
    std::size_t products = 0;
    for (const zelvor::Token& t : body) {
      squares += t.is_ident("square");
      products += t.is_punct('*');
    }
    const ex::ChainCost cost = ex::chain_cost(e);
    EXPECT_EQ(cost.squarings, squares) << e.to_decimal();
    EXPECT_EQ(cost.multiplications, products) << e.to_decimal();
  }
}

TEST(ExplainReport, Parameters) {
  struct Case {
    BigUint m;
    std::size_t bits, limbs, shave;
    std::uint32_t s;
    BigUint t;
    zelvor::SqrtForm sqrt;
  };
  const std::vector<Case> cases = {
      {3, 2, 1, 62, 1, 1, zelvor::SqrtForm::FixedPower},
      {13, 4, 1, 60, 2, 3, zelvor::SqrtForm::TonelliShanks},
      {17, 5, 1, 59, 4, 1, zelvor::SqrtForm::TonelliShanksOne},
      {pow2(63) + 1, 64, 2, 64, 63, 1,
       zelvor::SqrtForm::TonelliShanksOne},  // composite is fine here
      {pow2(255) - 19, 255, 4, 1, 2, (pow2(253) - 5), zelvor::SqrtForm::TonelliShanks},
      {pow2(256) - pow2(32) - 977, 256, 5, 64, 1, (pow2(255) - pow2(31) - 489),
       zelvor::SqrtForm::FixedPower},
  };
  for (const Case& c : cases) {
    const ex::Report r = analyse("F", c.m, 2);
    const std::string what = c.m.to_decimal();
    EXPECT_EQ(r.bits, c.bits) << what;
    EXPECT_EQ(r.limbs, c.limbs) << what;
    EXPECT_EQ(r.shave_bits, c.shave) << what;
    EXPECT_EQ(r.s, c.s) << what;
    EXPECT_EQ(r.t, c.t) << what;
    EXPECT_EQ(r.sqrt, c.sqrt) << what;
    EXPECT_EQ(r.inversion.squarings + r.inversion.multiplications,
              ex::chain_cost(c.m - 2).squarings + ex::chain_cost(c.m - 2).multiplications);
  }
  EXPECT_THROW(analyse("F", 15 * 2, 7), zelvor::Stop);
  EXPECT_THROW(analyse("F", 1, 7), zelvor::Stop);
}

TEST(ExplainReport, Text) {
  EXPECT_EQ(ex::render(analyse("Fp", 13, 5), "f.rs:3:8"),
            "Fp at f.rs:3:8\n"
            "  modulus m        13\n"
            "  bit length       4\n"
            "  limbs            1\n"
            "  REPR_SHAVE_BITS  60\n"
            "  S                2 (m - 1 = 2^S * t, t odd)\n"
            "  t                0x3 (2 bits)\n"
            "  sqrt             fixed-count Tonelli-Shanks, since m = 1 (mod 4); w = "
            "self^((t - 1) / 2)\n"
            "  inversion chain  self^(m - 2): 3 squarings, 2 multiplications\n"
            "  sqrt chain       self^((t - 1) / 2): 0 squarings, 0 multiplications; the 2 rounds "
            "add 4 squarings, 7 multiplications\n"
            "  modulus          probable prime (Baillie-PSW)\n"
            "  generator g      5: a quadratic non-residue\n"
            "  m - 1            2^2 * 3\n"
            "  group            g does not generate the whole multiplicative group "
            "(g^((m - 1) / q) = 1 for q = 3); the smallest generator is 2\n");
  EXPECT_EQ(ex::render(analyse("Fq", 17, 20), "f.rs:9:8"),
            "Fq at f.rs:9:8\n"
            "  modulus m        17\n"
            "  bit length       5\n"
            "  limbs            1\n"
            "  REPR_SHAVE_BITS  59\n"
            "  S                4 (m - 1 = 2^S * t, t odd)\n"
            "  t                0x1 (1 bits)\n"
            "  sqrt             fixed-count Tonelli-Shanks, since m = 1 (mod 4); w = Fq::ONE, "
            "since t = 1\n"
            "  inversion chain  self^(m - 2): 3 squarings, 3 multiplications\n"
            "  sqrt chain       none; the 4 rounds take 11 squarings, 11 multiplications\n"
            "  modulus          probable prime (Baillie-PSW)\n"
            "  generator g      20 (3 mod m): a quadratic non-residue\n"
            "  m - 1            2^4\n"
            "  group            g generates the whole multiplicative group; the smallest "
            "generator is 3\n");
  EXPECT_EQ(ex::render(analyse("Fc", 2047, 3), "f.rs:1:1"),
            "Fc at f.rs:1:1\n"
            "  modulus m        2047\n"
            "  bit length       11\n"
            "  limbs            1\n"
            "  REPR_SHAVE_BITS  53\n"
            "  S                1 (m - 1 = 2^S * t, t odd)\n"
            "  t                0x3ff (10 bits)\n"
            "  sqrt             fixed power self^((m + 1) / 4), since m = 3 (mod 4)\n"
            "  inversion chain  self^(m - 2): 10 squarings, 5 multiplications\n"
            "  sqrt chain       self^((m + 1) / 4): 9 squarings, 0 multiplications; the check "
            "adds 1 multiplication\n"
            "  modulus          composite: divisible by 23\n"
            "  generator g      3: not checked, the modulus is not prime\n");
}

TEST(ExplainReport, GeneratorKinds) {
  struct Case {
    BigUint m, g;
    const char* line;
  };
  const std::vector<Case> cases = {
      {13, 2, "  generator g      2: a quadratic non-residue\n"},
      {13, 4, "  generator g      4: a quadratic residue\n"},
      {13, 0, "  generator g      0: zero, not a unit\n"},
      {13, 39, "  generator g      39 (0 mod m): zero, not a unit\n"},
      {13, 15, "  generator g      15 (2 mod m): a quadratic non-residue\n"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(ex::render(analyse("F", c.m, c.g), "x").find(c.line), std::string::npos) << c.line;
  }
}

// The derive's warnings for a field of `m` and `g`, as the derive gives them.
std::vector<zelvor::ParamWarning> derive_warnings(const BigUint& m, const BigUint& g) {
  return zelvor::parameter_warnings("F", zelvor::params_of(m, g, zelvor::ReprEndianness::Big));
}

// Only what the derive's bounded checks miss is added to its warnings.
TEST(ExplainReport, FindsOnlyWhatTheDeriveMisses) {
  struct Case {
    BigUint m;
    BigUint g;
    std::size_t derive;  // how many warnings the derive gives
    std::vector<std::string> extra;
  };
  const std::string mark = "--explain's full check: ";
  const std::vector<Case> cases = {
      {13, 2, 0, {}},
      {pow2(255) - 19, 2, 0, {}},
      {17, 20, 1, {}},  // not below m; 3 generates
      {13, 0, 1, {}},
      {13, 4, 1, {}},  // a square: the derive's warning says it misses subgroups
      {13, 5, 1, {}},  // misses 3, which the derive's trial division finds
      {561, 2, 1, {}},
      // m - 1 = 2 * 500000003, a prime beyond the derive's trial division.
      {1000000007,
       1000000006,
       0,
       {mark + "the generator 1000000006 of F does not generate the multiplicative group "
               "(g^((m - 1) / q) = 1 for q = 500000003), so MULTIPLICATIVE_GENERATOR is not "
               "one; write `#[PrimeFieldGenerator = \"5\"]`, the smallest generator"}},
      // Strong pseudoprimes to base 2: the derive's test is the same as --explain's.
      {1194649, 2, 1, {}},
      {25326001, 2, 1, {}},
      {25326001, 3, 1, {}},
      {dec("3825123056546413051"), 2, 1, {}},
  };
  for (const Case& c : cases) {
    const std::vector<zelvor::ParamWarning> derive = derive_warnings(c.m, c.g);
    EXPECT_EQ(derive.size(), c.derive) << c.g.to_decimal() << " mod " << c.m.to_decimal();
    std::vector<std::string> extra;
    for (const ex::Finding& f : ex::beyond_derive(analyse("F", c.m, c.g), derive)) {
      extra.push_back(f.text);
    }
    EXPECT_EQ(extra, c.extra) << c.g.to_decimal() << " mod " << c.m.to_decimal();
  }
}

// A composite modulus draws one warning, the modulus's, with the verdict of the primality
// test --explain makes too; no claim about the generator, which needs a prime. The moduli pass
// the test's first steps: strong pseudoprimes to base 2 (to the generator's base too, 2 a
// non-residue for them), and to every base up to 37.
TEST(DeriveWarnings, CompositeModulusAlone) {
  const std::string square(zelvor::messages::kPerfectSquare);
  const std::string lucas(zelvor::messages::kNotStrongLucasProbablePrime);
  const std::string base_two(zelvor::messages::kNotStrongProbablePrime);
  const std::vector<std::tuple<BigUint, BigUint, std::string>> cases = {
      {91, 3, zelvor::messages::divisible_by(7)},
      {1022117, 3, base_two},  // 1009 * 1013
      {1194649, 2, square},    // 1093^2
      {1194649, 0, square},
      {25326001, 2, lucas},  // 2251 * 11251
      {25326001, 0, lucas},
      {4360621, 2, lucas},  // 1321 * 3301
      {4360621, 4360623, lucas},
      {dec("56056818626589882307"), 2, lucas},  // 3743555083 * 14974220329
      {dec("318665857834031151167461"), 2, lucas},
      {dec("318665857834031151167461"), 37, lucas},
      {dec("3317044064679887385961981"), 2, lucas},
  };
  for (const auto& [m, g, why] : cases) {
    const std::vector<zelvor::ParamWarning> w = derive_warnings(m, g);
    ASSERT_EQ(w.size(), 1u) << m.to_decimal() << " " << g.to_decimal();
    EXPECT_EQ(w[0].kind, zelvor::ParamWarning::Kind::CompositeModulus) << m.to_decimal();
    EXPECT_EQ(w[0].note, zelvor::messages::composite_modulus("F", why));
    EXPECT_FALSE(nt::primality(m).prime()) << m.to_decimal();
    EXPECT_FALSE(gmp_prime(to_mpz(m))) << m.to_decimal();
  }
}

// The standard fields with their usual generators draw no warning from the derive nor from the
// full checks; `full` marks those whose m - 1 --explain factors completely within its bounds,
// which it then proves the generator generates (the others keep a composite part of 145 to
// 342 bits, whose smallest factor has 51 bits or more, and p - 1 a large prime factor).
TEST(DeriveWarnings, StandardFieldsDrawNone) {
  struct Field {
    const char* name;
    BigUint m;
    std::uint32_t g;
    bool full;
  };
  const BigUint p256 = pow2(256) - pow2(224) + pow2(192) + pow2(96) - 1;
  const std::vector<Field> fields = {
      {"BLS12-381 Fr",
       dec("52435875175126190479447740508185965837690552500527637822603658699938581184513"), 7,
       true},
      {"BLS12-381 Fq",
       dec("40024095552216673934177898257359041565568828199390078853320581361240316504908378644426"
           "87629129015664037894272559787"),
       2, false},
      {"BN254 Fr",
       dec("21888242871839275222246405745257275088548364400416034343698204186575808495617"), 7,
       false},
      {"BN254 Fq",
       dec("21888242871839275222246405745257275088696311157297823662689037894645226208583"), 3,
       true},
      {"secp256k1 p", pow2(256) - pow2(32) - 977, 3, true},
      {"secp256k1 n",
       dec("115792089237316195423570985008687907852837564279074904382605163141518161494337"), 7,
       false},
      {"P-256 p", p256, 6, true},
      {"P-256 n",
       dec("115792089210356248762697446949407573529996955224135760342422259061068512044369"), 7,
       true},
      {"P-384 p", pow2(384) - pow2(128) - pow2(96) + pow2(32) - 1, 19, true},
      {"2^521 - 1", pow2(521) - 1, 3, false},
      {"2^255 - 19", pow2(255) - 19, 2, true},
      {"Ed25519 l", pow2(252) + dec("27742317777372353535851937790883648493"), 2, false},
      {"Goldilocks", pow2(64) - pow2(32) + 1, 7, true},
      {"BabyBear", 15 * pow2(27) + 1, 31, true},
      {"2^31 - 1", pow2(31) - 1, 7, true},
      {"Pallas",
       dec("28948022309329048855892746252171976963363056481941560715954676764349967630337"), 5,
       false},
      {"Vesta",
       dec("28948022309329048855892746252171976963363056481941647379679742748393362948097"), 5,
       false},
      {"Ed448 p", pow2(448) - pow2(224) - 1, 7, false},
      {"BLS12-377 Fr",
       dec("8444461749428370424248824938781546531375899335154063827935233455917409239041"), 22,
       true},
  };
  for (const Field& f : fields) {
    EXPECT_TRUE(gmp_prime(to_mpz(f.m))) << f.name;
    const std::vector<zelvor::ParamWarning> derive = derive_warnings(f.m, f.g);
    EXPECT_TRUE(derive.empty()) << f.name << ": " << (derive.empty() ? "" : derive[0].note);
    // The full checks of the fields they settle; the others spend their whole bound.
    if (!f.full) continue;
    const ex::Report r = analyse("F", f.m, f.g);
    ASSERT_TRUE(r.group_order) << f.name;
    EXPECT_TRUE(r.group_order->complete()) << f.name;
    EXPECT_EQ(r.full_generator, std::optional<bool>(true)) << f.name;
    EXPECT_TRUE(ex::beyond_derive(r, derive).empty()) << f.name;
  }
}

}  // namespace

namespace {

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

}  // namespace
