// Number theory of a field's parameters: primality of the modulus, factors of m - 1, quadratic
// residues and generators of the multiplicative group. The derive's warnings and
// `zelvor-expand --explain` both ask these questions and decide primality with the same test;
// the derive factors m - 1 only by trial division.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "num/bigint.hpp"

namespace zelvor::numtheory {

// ---- Primality -------------------------------------------------------------------------------

// Whether odd n > 2 is a strong probable prime to `base` (Miller-Rabin with one base).
bool miller_rabin(const BigUint& n, const BigUint& base);
// Whether odd n > 2 is a strong Lucas probable prime with Selfridge's parameters (the first D
// of 5, -7, 9, -11, ... with Jacobi symbol (D/n) = -1, P = 1, Q = (1 - D) / 4). A perfect
// square has no such D, and an n with a factor in common with Q is not prime; both are
// reported composite.
bool strong_lucas(const BigUint& n);
// The Jacobi symbol (a/n) for odd n: -1, 0 or 1.
int jacobi(BigUint a, BigUint n);
// Whether n is the square of an integer.
bool is_square(const BigUint& n);
// The number of low zero bits of nonzero n.
std::uint32_t trailing_zeros(const BigUint& n);

// How the primality test decided.
struct Primality {
  enum class Verdict {
    ProbablePrime,
    BelowTwo,     // 0 or 1
    SmallFactor,  // `factor` divides n (n itself is not that prime)
    MillerRabin,  // not a strong probable prime to base 2
    Square,       // a perfect square
    Lucas,        // a strong probable prime to base 2, but not a strong Lucas probable prime
  };
  Verdict verdict = Verdict::ProbablePrime;
  std::uint32_t factor = 0;
  bool prime() const { return verdict == Verdict::ProbablePrime; }
};
// Baillie-PSW, in this order: trial division by the primes below 1000 (which decides every n
// below 1000), Miller-Rabin to base 2, a square test, a strong Lucas test. No composite passing
// it is known; every n < 2^64 is decided correctly.
Primality primality(const BigUint& n);
inline bool is_probable_prime(const BigUint& n) { return primality(n).prime(); }

// The derive's check of a field, on every build: primality(n), and for a prime n the primes q
// of `odd_primes` (odd primes dividing n - 1) with g^((n-1)/q) = 1, those whose subgroup g
// misses (all of them when g is 0 mod n). When g = 2 mod n, the most common generator, one
// power serves both the strong test to base 2 and the orders.
struct FieldCheck {
  Primality primality;
  std::vector<BigUint> missed;  // empty unless n is prime
};
FieldCheck check_field(const BigUint& n, const BigUint& g, const std::vector<BigUint>& odd_primes);

// ---- Factoring m - 1 -------------------------------------------------------------------------

// Trial division goes up to this bound; larger factors are found by a bounded Pollard rho and
// p - 1, or as a prime cofactor.
constexpr std::uint32_t kTrialBound = 1u << 20;

struct Factorization {
  std::vector<std::pair<BigUint, std::uint32_t>> factors;  // primes ascending, with exponents
  BigUint cofactor = 1;  // 1 when complete; otherwise the composites left unfactored
  bool complete() const { return cofactor == 1; }
};
// What the splitting of composite parts may spend in all, in limb products (a product of two
// n-limb numbers costs about n^2): about 0.7 s on a 2.5 GHz x86-64 core, for the largest m - 1
// as for the smallest.
constexpr std::uint64_t kFactorWork = 450'000'000;

// n >= 1 by trial division up to `bound`; then each composite part left is split by Pollard's
// rho (Brent's form) and by Pollard's p - 1, and each part is tested with primality(). The
// splitting of every part together spends at most about `work` limb products: what is left
// unsplit when it is spent stays in the cofactor.
Factorization factor(const BigUint& n, std::uint32_t bound = kTrialBound,
                     std::uint64_t work = kFactorWork);

// The distinct primes below `bound` that divide n >= 1, ascending, and n with every power of
// them divided out.
struct TrialDivision {
  std::vector<BigUint> primes;
  BigUint rest;
};
TrialDivision trial_divide(const BigUint& n, std::uint32_t bound);

// `primes` without 2: the subgroups of m - 1 a generator's order is checked against, since a
// non-residue (the Jacobi symbol's check) is in no subgroup of index 2.
std::vector<BigUint> odd_primes(std::vector<BigUint> primes);

// ---- Generators ------------------------------------------------------------------------------

// The primes q of `primes` (distinct, each dividing m - 1, for prime m) with g^((m-1)/q) = 1:
// those for which g lies in a proper subgroup. All of them when g is 0 mod m.
std::vector<BigUint> missed_primes(const BigUint& g, const BigUint& m,
                                   const std::vector<BigUint>& primes);
// Whether g generates the multiplicative group of prime m, given the primes dividing m - 1;
// fills `missed` with the primes q for which g^((m-1)/q) = 1.
bool generates(const BigUint& g, const BigUint& m, const std::vector<BigUint>& primes,
               std::vector<BigUint>* missed = nullptr);

// The search for a generator of prime m, the derive's for its suggestion and --explain's for
// its proof: the smallest c in [2, below), c < m, that is a quadratic non-residue (by its
// Jacobi symbol, with no power) and has c^((m-1)/q) != 1 for every q of `odd_primes` (odd
// primes dividing m - 1) and for `cofactor` (a prime dividing m - 1 whose exponent
// (m - 1) / cofactor is short). Each candidate that needs the full powers of `odd_primes`
// counts towards `max_powers`; nullopt once they are spent, or when no candidate passes. Given
// every prime of m - 1, what it finds is the smallest generator.
std::optional<std::uint32_t> smallest_generator(
    const BigUint& m, const std::vector<BigUint>& odd_primes,
    const std::optional<BigUint>& cofactor, std::uint32_t below,
    std::size_t max_powers = std::numeric_limits<std::size_t>::max());

}  // namespace zelvor::numtheory
