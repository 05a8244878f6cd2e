// Primality, factoring and generator checks over BigUint; the powers run in Montgomery form
// through exp().
#include "numtheory.hpp"

#include <algorithm>
#include <optional>

#include "stop.hpp"

namespace zelvor::numtheory {
namespace {

// Trial division in the primality test stops here: enough to spare the strong tests most
// composites, small enough to cost nothing beside them.
constexpr std::uint32_t kSmallPrimeBound = 1000;

// n mod d for d < 2^32, half a limb at a time so every step fits in 64 bits.
std::uint32_t mod_small(const BigUint& n, std::uint32_t d) {
  std::uint64_t r = 0;
  const std::vector<std::uint64_t>& limbs = n.limbs();
  for (auto it = limbs.rbegin(); it != limbs.rend(); ++it) {
    r = ((r << 32) | (*it >> 32)) % d;
    r = ((r << 32) | (*it & 0xffffffffu)) % d;
  }
  return static_cast<std::uint32_t>(r);
}

// The odd primes below `bound`, by a sieve.
std::vector<std::uint32_t> odd_primes_below(std::uint32_t bound) {
  std::vector<bool> composite(bound, false);
  std::vector<std::uint32_t> primes;
  for (std::uint32_t p = 3; p < bound; p += 2) {
    if (composite[p]) continue;
    primes.push_back(p);
    for (std::uint64_t q = std::uint64_t(p) * p; q < bound; q += 2 * p) composite[q] = true;
  }
  return primes;
}

// n mod p for each p of `primes`: one pass over n's limbs per run of primes whose product
// stays below 2^32, where a pass per prime would cost as many passes as primes.
std::vector<std::uint32_t> residues(const BigUint& n, const std::vector<std::uint32_t>& primes) {
  std::vector<std::uint32_t> out;
  out.reserve(primes.size());
  for (std::size_t i = 0; i < primes.size();) {
    std::uint64_t product = primes[i];
    std::size_t j = i + 1;
    while (j < primes.size() && product * primes[j] < (std::uint64_t(1) << 32)) {
      product *= primes[j++];
    }
    const std::uint32_t r = mod_small(n, static_cast<std::uint32_t>(product));
    for (; i < j; ++i) out.push_back(r % primes[i]);
  }
  return out;
}

BigUint sub_mod(const BigUint& a, const BigUint& b, const BigUint& n) {
  return a >= b ? a - b : a + n - b;
}

// x / 2 mod odd n, for x < n.
BigUint half_mod(BigUint x, const BigUint& n) {
  if (x.is_odd()) x += n;
  return x >> 1;
}

// A small signed value mod n.
BigUint signed_mod(std::int64_t v, const BigUint& n) {
  const BigUint r = BigUint(static_cast<std::uint64_t>(v < 0 ? -v : v)) % n;
  return v < 0 && !r.is_zero() ? n - r : r;
}

BigUint isqrt(const BigUint& n) {
  if (n.is_zero()) return n;
  BigUint x = BigUint(1) << ((n.bits() + 1) / 2);  // above the root
  for (;;) {
    BigUint y = (x + n / x) >> 1;
    if (y >= x) return x;
    x = std::move(y);
  }
}

BigUint gcd(BigUint a, BigUint b) {
  while (!b.is_zero()) {
    a %= b;
    std::swap(a, b);
  }
  return a;
}

BigUint abs_diff(const BigUint& a, const BigUint& b) { return a >= b ? a - b : b - a; }

// A proper factor of composite odd n by Pollard's rho with Brent's cycle search and batched
// gcds, walking y -> y^2 + c; nullopt after `budget` steps, and n itself when the walk closed
// on every factor at once (another c may then succeed). A factor p takes about sqrt(p) steps.
std::optional<BigUint> rho(const BigUint& n, std::uint64_t c, std::uint64_t budget) {
  constexpr std::uint64_t kBatch = 128;
  auto f = [&](const BigUint& y) { return (y * y + c) % n; };
  BigUint y = 2;
  BigUint x;
  BigUint ys;
  BigUint q = 1;
  BigUint g = 1;
  std::uint64_t steps = 0;
  for (std::uint64_t r = 1; g == 1; r *= 2) {
    x = y;
    for (std::uint64_t i = 0; i < r; ++i) y = f(y);
    for (std::uint64_t k = 0; k < r && g == 1; k += kBatch) {
      ys = y;
      for (std::uint64_t i = 0; i < std::min(kBatch, r - k); ++i) {
        y = f(y);
        q = q * abs_diff(x, y) % n;
      }
      g = gcd(q, n);
      steps += kBatch;
    }
    if (g == 1 && steps > budget) return std::nullopt;
  }
  if (g == n) {  // the batch overshot: redo it one step at a time
    do {
      ys = f(ys);
      g = gcd(abs_diff(x, ys), n);
    } while (g == 1);
  }
  return g;
}

// Splits composite n into primes where rho finds factors; appends them to `primes` and what
// it cannot split to `left`.
void split(const BigUint& n, std::vector<BigUint>& primes, std::vector<BigUint>& left) {
  constexpr std::uint64_t kRhoBudget = 1u << 15;
  std::optional<BigUint> d = n;
  for (std::uint64_t c = 1; c <= 3 && d == n; ++c) d = rho(n, c, kRhoBudget);
  if (!d || *d == n) {
    left.push_back(n);
    return;
  }
  for (const BigUint& part : {*d, n / *d}) {
    if (is_probable_prime(part)) {
      primes.push_back(part);
    } else {
      split(part, primes, left);
    }
  }
}

}  // namespace

std::uint32_t trailing_zeros(const BigUint& n) {
  std::uint32_t s = 0;
  while (!n.bit(s)) ++s;
  return s;
}

bool miller_rabin(const BigUint& n, const BigUint& base) {
  const BigUint n1 = n - 1;
  const std::uint32_t s = trailing_zeros(n1);
  BigUint x = exp(base % n, n1 >> s, n);
  if (x == 1 || x == n1) return true;
  for (std::uint32_t i = 1; i < s; ++i) {
    x = x * x % n;
    if (x == n1) return true;
    if (x == 1) return false;
  }
  return false;
}

int jacobi(BigUint a, BigUint n) {
  a %= n;
  int result = 1;
  while (!a.is_zero()) {
    while (a.is_even()) {
      a >>= 1;
      const std::uint64_t r = n.low_u64() & 7;
      if (r == 3 || r == 5) result = -result;
    }
    std::swap(a, n);
    if ((a.low_u64() & 3) == 3 && (n.low_u64() & 3) == 3) result = -result;
    a %= n;
  }
  return n == 1 ? result : 0;
}

bool is_square(const BigUint& n) {
  const BigUint r = isqrt(n);
  return r * r == n;
}

bool strong_lucas(const BigUint& n) {
  if (is_square(n)) return false;
  std::int64_t d = 5;
  for (;; d = d > 0 ? -(d + 2) : -d + 2) {
    const int j = jacobi(signed_mod(d, n), n);
    if (j == -1) break;
    // A common factor below n.
    if (j == 0 && BigUint(static_cast<std::uint64_t>(d < 0 ? -d : d)) != n) return false;
  }
  const BigUint dm = signed_mod(d, n);
  const BigUint q = signed_mod((1 - d) / 4, n);

  // n + 1 = k * 2^s with k odd; U_k, V_k and Q^k by doubling (U_2i = U_i V_i,
  // V_2i = V_i^2 - 2 Q^i) and, with P = 1, incrementing (U_i+1 = (U_i + V_i) / 2,
  // V_i+1 = (D U_i + V_i) / 2).
  const BigUint n1 = n + 1;
  const std::uint32_t s = trailing_zeros(n1);
  const BigUint k = n1 >> s;
  BigUint u = 1;
  BigUint v = 1;
  BigUint qk = q;
  for (std::size_t i = k.bits() - 1; i-- > 0;) {
    u = u * v % n;
    v = sub_mod(v * v % n, (qk + qk) % n, n);
    qk = qk * qk % n;
    if (k.bit(i)) {
      BigUint u1 = half_mod((u + v) % n, n);
      v = half_mod((dm * u + v) % n, n);
      u = std::move(u1);
      qk = qk * q % n;
    }
  }
  if (u.is_zero() || v.is_zero()) return true;
  for (std::uint32_t r = 1; r < s; ++r) {
    v = sub_mod(v * v % n, (qk + qk) % n, n);
    if (v.is_zero()) return true;
    qk = qk * qk % n;
  }
  return false;
}

Primality primality(const BigUint& n) {
  using V = Primality::Verdict;
  const Primality quick = quick_primality(n);
  // Below the trial bound the trial division alone decided.
  if (!quick.prime() || n < kSmallPrimeBound) return quick;
  if (is_square(n)) return {V::Square, 0};
  if (!strong_lucas(n)) return {V::Lucas, 0};
  return {V::ProbablePrime, 0};
}

Factorization factor(const BigUint& n, std::uint32_t bound) {
  if (n.is_zero()) throw Stop("cannot factor zero");
  Factorization out;
  BigUint rest = n;
  auto take = [&](std::uint32_t p) {
    std::uint32_t e = 0;
    while (mod_small(rest, p) == 0) {
      rest /= BigUint(p);
      ++e;
    }
    if (e > 0) out.factors.push_back({BigUint(p), e});
  };
  take(2);
  // No factor of n lies above its square root, so the sieve need not go further.
  const BigUint root = isqrt(n) + 1;
  const std::uint32_t sieve = root < bound ? static_cast<std::uint32_t>(root.low_u64()) + 1 : bound;
  for (std::uint32_t p : odd_primes_below(sieve)) {
    // What is left has no factor below p, so below p^2 it is 1 or a prime.
    if (rest.fits_u64() && std::uint64_t(p) * p > rest.low_u64()) break;
    take(p);
  }
  if (rest == 1) return out;
  std::vector<BigUint> primes;
  std::vector<BigUint> left;
  if (is_probable_prime(rest)) {
    primes.push_back(rest);
  } else {
    split(rest, primes, left);
  }
  std::sort(primes.begin(), primes.end());
  for (const BigUint& p : primes) {
    if (!out.factors.empty() && out.factors.back().first == p) {
      ++out.factors.back().second;
    } else {
      out.factors.push_back({p, 1});
    }
  }
  for (const BigUint& c : left) out.cofactor *= c;
  return out;
}

Primality trial_primality(const BigUint& n) {
  using V = Primality::Verdict;
  if (n < 2) return {V::BelowTwo, 0};
  if (n == 2) return {V::ProbablePrime, 0};
  if (n.is_even()) return {V::SmallFactor, 2};
  const std::vector<std::uint32_t> primes = odd_primes_below(kSmallPrimeBound);
  const std::vector<std::uint32_t> r = residues(n, primes);
  for (std::size_t i = 0; i < primes.size(); ++i) {
    if (n == primes[i]) return {V::ProbablePrime, 0};
    if (r[i] == 0) return {V::SmallFactor, primes[i]};
  }
  return {V::ProbablePrime, 0};
}

Primality quick_primality(const BigUint& n) {
  const Primality trial = trial_primality(n);
  if (!trial.prime() || n < kSmallPrimeBound) return trial;
  if (!miller_rabin(n, 2)) return {Primality::Verdict::MillerRabin, 0};
  return trial;
}

namespace {

// base^e in Montgomery form, a bit at a time: for the short exponents below, where a table
// would cost more than it saves.
std::vector<std::uint64_t> pow_short(Montgomery& mont, const std::vector<std::uint64_t>& base,
                                     const BigUint& e, const std::vector<std::uint64_t>& one) {
  std::vector<std::uint64_t> acc = one;
  for (std::size_t b = e.bits(); b-- > 0;) {
    mont.mul(acc, acc);
    if (e.bit(b)) mont.mul(acc, base);
  }
  return acc;
}

// Appends the primes q of [lo, hi) with z^(Q/q) = 1, Q their product, halving the range so
// that each level raises z by about Q once instead of once per prime.
void missed_in(Montgomery& mont, const std::vector<std::uint64_t>& z,
               const std::vector<BigUint>& primes, std::size_t lo, std::size_t hi,
               const std::vector<std::uint64_t>& one, std::vector<BigUint>& missed) {
  if (hi - lo == 1) {
    if (z == one) missed.push_back(primes[lo]);
    return;
  }
  const std::size_t mid = lo + (hi - lo) / 2;
  auto product = [&](std::size_t a, std::size_t b) {
    BigUint p = 1;
    for (std::size_t i = a; i < b; ++i) p *= primes[i];
    return p;
  };
  missed_in(mont, pow_short(mont, z, product(mid, hi), one), primes, lo, mid, one, missed);
  missed_in(mont, pow_short(mont, z, product(lo, mid), one), primes, mid, hi, one, missed);
}

}  // namespace

BaseCheck strong_test_and_orders(const BigUint& g, const BigUint& n,
                                 const std::vector<BigUint>& odd_primes) {
  const BigUint n1 = n - 1;
  const std::uint32_t s = trailing_zeros(n1);
  const BigUint t = n1 >> s;
  BigUint q_all = 1;
  for (const BigUint& q : odd_primes) q_all *= q;
  // g^(t / Q) once; every other power is a short one of it.
  Montgomery mont(n);
  const std::vector<std::uint64_t> one = mont.to_mont(1);
  const std::vector<std::uint64_t> minus_one = mont.to_mont(n1);
  const std::vector<std::uint64_t> x = mont.to_mont(exp(g, t / q_all, n));
  std::vector<std::uint64_t> y = pow_short(mont, x, q_all, one);  // g^t
  bool passes = y == one || y == minus_one;
  for (std::uint32_t i = 1; i < s && !passes && y != one; ++i) {
    mont.mul(y, y);
    passes = y == minus_one;
  }
  BaseCheck out;
  if (!passes) return out;
  out.probable_prime = true;
  if (odd_primes.empty()) return out;
  std::vector<std::uint64_t> z = x;  // x^(2^s), of order dividing Q
  for (std::uint32_t i = 0; i < s; ++i) mont.mul(z, z);
  missed_in(mont, z, odd_primes, 0, odd_primes.size(), one, out.missed);
  return out;
}

TrialDivision trial_divide(const BigUint& n, std::uint32_t bound) {
  if (n.is_zero()) throw Stop("cannot factor zero");
  TrialDivision out{{}, n};
  BigUint& rest = out.rest;
  auto take = [&](std::uint32_t p) {
    if (mod_small(rest, p) != 0) return;  // 2, whose residue is not known yet
    out.primes.push_back(BigUint(p));
    do {
      rest /= BigUint(p);
    } while (mod_small(rest, p) == 0);
  };
  if (bound > 2) take(2);
  const std::vector<std::uint32_t> primes = odd_primes_below(bound);
  const std::vector<std::uint32_t> r = residues(n, primes);
  for (std::size_t i = 0; i < primes.size(); ++i) {
    if (r[i] == 0) take(primes[i]);
  }
  return out;
}

std::vector<BigUint> missed_primes(const BigUint& g, const BigUint& m,
                                   const std::vector<BigUint>& primes) {
  const BigUint g_mod = g % m;
  if (g_mod.is_zero()) return primes;
  const BigUint m1 = m - 1;
  std::vector<BigUint> missed;
  for (const BigUint& q : primes) {
    if (exp(g_mod, m1 / q, m) == 1) missed.push_back(q);
  }
  return missed;
}

bool generates(const BigUint& g, const BigUint& m, const std::vector<BigUint>& primes,
               std::vector<BigUint>* missed) {
  std::vector<BigUint> found = missed_primes(g, m, primes);
  const bool all = found.empty();
  if (missed) *missed = std::move(found);
  return all;
}

}  // namespace zelvor::numtheory
