// `zelvor-expand --explain`: the parameters of a derived field, what the derive emits for them,
// and number-theoretic checks of the modulus and the generator that the derive itself does not
// make (it accepts any odd modulus above 2 and any generator).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bigint.hpp"

namespace zelvor::explain {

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

// How the Baillie-PSW test decided.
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

// ---- Power chains ----------------------------------------------------------------------------

// The cost of a straight-line power emitted for a fixed exponent.
struct ChainCost {
  std::size_t squarings = 0;
  std::size_t multiplications = 0;
};
ChainCost chain_cost(const BigUint& exponent);

// ---- The report ------------------------------------------------------------------------------

enum class SqrtBody { FixedPower, TonelliShanks, TonelliShanksOne };

// The search for the smallest generator stops below this.
constexpr std::uint32_t kGeneratorSearchBound = 1u << 16;

// Everything `--explain` says about one field. Only for what the derive accepts: odd m > 2.
struct Report {
  std::string name;  // the struct's identifier
  BigUint modulus;
  BigUint generator;  // as written (may be >= m)
  std::size_t bits = 0;
  std::size_t limbs = 0;
  std::size_t shave_bits = 0;
  std::uint32_t s = 0;
  BigUint t;
  SqrtBody sqrt = SqrtBody::FixedPower;
  ChainCost inversion;    // self^(m - 2)
  ChainCost sqrt_chain;   // self^((m + 1) / 4), or w = self^((t - 1) / 2)
  ChainCost sqrt_rounds;  // Tonelli-Shanks: everything besides the chain, for the S rounds
  Primality primality;
  // Set only for a prime modulus.
  std::optional<bool> nonresidue;            // g mod m is a quadratic non-residue
  std::optional<Factorization> group_order;  // of m - 1
  // Set only for a prime modulus with m - 1 fully factored.
  std::optional<bool> full_generator;
  std::vector<BigUint> missed_factors;        // primes q with g^((m-1)/q) = 1
  std::optional<BigUint> smallest_generator;  // nullopt when none below the search bound
};

// Computes the report; throws Stop for an even modulus or one below 3.
Report analyse(std::string name, const BigUint& modulus, const BigUint& generator);
// Whether g generates the multiplicative group of prime m, given the primes dividing m - 1;
// fills `missed` with the primes q for which g^((m-1)/q) = 1.
bool generates(const BigUint& g, const BigUint& m, const std::vector<BigUint>& primes,
               std::vector<BigUint>* missed = nullptr);

// The report's lines, each indented by two blanks and ending in a newline. `where` is the
// struct's location, for the heading.
std::string render(const Report& report, const std::string& where);
// One text per problem, without the "warning: " prefix.
std::vector<std::string> warnings(const Report& report);

}  // namespace zelvor::explain
