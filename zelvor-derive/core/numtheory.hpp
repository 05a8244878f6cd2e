// Number theory of a field's parameters: primality of the modulus, factors of m - 1, quadratic
// residues and generators of the multiplicative group. The derive's warnings and
// `zelvor-expand --explain` both ask these questions; the derive takes the bounded forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "bigint.hpp"

namespace zelvor::numtheory {

// ---- Primality -------------------------------------------------------------------------------

// Whether odd n > 2 is a strong probable prime to `base` (Miller-Rabin with one base).
bool miller_rabin(const BigUint& n, const BigUint& base);
// Whether odd n > 2 is a strong Lucas probable prime with Selfridge's parameters (the first D
// of 5, -7, 9, -11, ... with Jacobi symbol (D/n) = -1, P = 1, Q = (1 - D) / 4). A perfect
// square has no such D; it is reported composite.
bool strong_lucas(const BigUint& n);
// The Jacobi symbol (a/n) for odd n: -1, 0 or 1.
int jacobi(BigUint a, BigUint n);
// Whether n is the square of an integer.
bool is_square(const BigUint& n);
// The number of low zero bits of nonzero n.
std::uint32_t trailing_zeros(const BigUint& n);

// How a primality test decided.
struct Primality {
  enum class Verdict {
    ProbablePrime,
    BelowTwo,     // 0 or 1
    SmallFactor,  // `factor` divides n (n itself is not that prime)
    MillerRabin,  // not a strong probable prime to base 2
    Square,       // a perfect square
    Lucas,        // not a strong Lucas probable prime
  };
  Verdict verdict = Verdict::ProbablePrime;
  std::uint32_t factor = 0;
  bool prime() const { return verdict == Verdict::ProbablePrime; }
};
// Baillie-PSW: trial division by small primes, Miller-Rabin to base 2, a strong Lucas test.
// No composite passing it is known; every n < 2^64 is decided correctly.
Primality primality(const BigUint& n);
inline bool is_probable_prime(const BigUint& n) { return primality(n).prime(); }
// The first step of primality(): trial division by the primes below 1000, which decides every
// n below 1000. Passes larger n on as ProbablePrime.
Primality trial_primality(const BigUint& n);
// The first two steps of primality(), trial division and Miller-Rabin to base 2. Every
// composite it names is one; a strong pseudoprime to base 2 passes as prime.
Primality quick_primality(const BigUint& n);

// The derive's check of a field, which runs on every build: one power of g serves both a
// strong probable-prime test of n to base g and the orders of g (the Lucas test would cost
// more than the whole expansion of a 381-bit field, a power per prime factor nearly as much).
// For odd n > 2, 1 < g < n - 1, and `odd_primes` odd primes dividing n - 1. `missed` holds
// the primes q of `odd_primes` with g^((n-1)/q) = 1, and is empty when the test fails.
struct BaseCheck {
  bool probable_prime = false;
  std::vector<BigUint> missed;
};
BaseCheck strong_test_and_orders(const BigUint& g, const BigUint& n,
                                 const std::vector<BigUint>& odd_primes);

// ---- Factoring m - 1 -------------------------------------------------------------------------

// Trial division goes up to this bound; larger factors are found by a bounded Pollard rho, or
// as a prime cofactor.
constexpr std::uint32_t kTrialBound = 1u << 20;

struct Factorization {
  std::vector<std::pair<BigUint, std::uint32_t>> factors;  // primes ascending, with exponents
  BigUint cofactor = 1;  // 1 when complete; otherwise the composites left unfactored
  bool complete() const { return cofactor == 1; }
};
// n >= 1 by trial division up to `bound`, then a probable-prime test of what is left and, if it
// is composite, Pollard's rho with a bounded number of steps.
Factorization factor(const BigUint& n, std::uint32_t bound = kTrialBound);

// The distinct primes below `bound` that divide n >= 1, ascending, and n with every power of
// them divided out.
struct TrialDivision {
  std::vector<BigUint> primes;
  BigUint rest;
};
TrialDivision trial_divide(const BigUint& n, std::uint32_t bound);

// ---- Generators ------------------------------------------------------------------------------

// The primes q of `primes` (each dividing m - 1, for prime m) with g^((m-1)/q) = 1: those for
// which g lies in a proper subgroup. All of them when g is 0 mod m.
std::vector<BigUint> missed_primes(const BigUint& g, const BigUint& m,
                                   const std::vector<BigUint>& primes);
// Whether g generates the multiplicative group of prime m, given the primes dividing m - 1;
// fills `missed` with the primes q for which g^((m-1)/q) = 1.
bool generates(const BigUint& g, const BigUint& m, const std::vector<BigUint>& primes,
               std::vector<BigUint>* missed = nullptr);

}  // namespace zelvor::numtheory
