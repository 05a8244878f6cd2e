// The parameter report of `zelvor-expand --explain`, with the primality and group checks
// behind its warnings.
#include "explain.hpp"

#include <algorithm>
#include <sstream>

#include "constants.hpp"
#include "item.hpp"
#include "messages.hpp"
#include "pow_fixed.hpp"
#include "stop.hpp"

namespace zelvor::explain {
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

std::uint32_t trailing_zeros(const BigUint& n) {
  std::uint32_t s = 0;
  while (!n.bit(s)) ++s;
  return s;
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
  if (n < 2) return {V::BelowTwo, 0};
  if (n == 2) return {V::ProbablePrime, 0};
  if (n.is_even()) return {V::SmallFactor, 2};
  for (std::uint32_t p : odd_primes_below(kSmallPrimeBound)) {
    if (n == p) return {V::ProbablePrime, 0};
    if (mod_small(n, p) == 0) return {V::SmallFactor, p};
  }
  if (!miller_rabin(n, 2)) return {V::MillerRabin, 0};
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

ChainCost chain_cost(const BigUint& exponent) {
  ChainCost cost;
  for (const pow_fixed::Step& step : pow_fixed::steps(exponent)) {
    ++(step.doubling() ? cost.squarings : cost.multiplications);
  }
  return cost;
}

bool generates(const BigUint& g, const BigUint& m, const std::vector<BigUint>& primes,
               std::vector<BigUint>* missed) {
  const BigUint g_mod = g % m;
  if (g_mod.is_zero()) {
    if (missed) *missed = primes;
    return false;
  }
  const BigUint m1 = m - 1;
  bool all = true;
  for (const BigUint& q : primes) {
    if (exp(g_mod, m1 / q, m) == 1) {
      all = false;
      if (!missed) return false;
      missed->push_back(q);
    }
  }
  return all;
}

Report analyse(std::string name, const BigUint& modulus, const BigUint& generator) {
  const BigUint& m = modulus;
  if (m.is_even() || m <= 2) throw Stop(std::string(messages::kEvenModulus));
  Report r;
  r.name = std::move(name);
  r.modulus = m;
  r.generator = generator;
  r.bits = m.bits();
  r.limbs = limb_count(m);
  r.shave_bits = 64 * r.limbs - r.bits;
  const BigUint m1 = m - 1;
  r.s = trailing_zeros(m1);
  r.t = m1 >> r.s;

  r.inversion = chain_cost(m - 2);
  if (r.s == 1) {  // m = 3 (mod 4)
    r.sqrt = SqrtBody::FixedPower;
    r.sqrt_chain = chain_cost((m + 1) >> 2);
    r.sqrt_rounds = {0, 1};  // the check sqrt * sqrt == self
  } else {
    r.sqrt = r.t == 1 ? SqrtBody::TonelliShanksOne : SqrtBody::TonelliShanks;
    if (r.t != 1) r.sqrt_chain = chain_cost((r.t - 1) >> 1);
    // Round max_v squares b once, max_v - 2 times in its inner loop, and z once, and
    // multiplies twice; x = self * w, b = x * w and the final check add three products.
    const std::size_t s = r.s;
    r.sqrt_rounds.squarings = 2 * s + (s - 1) * (s - 2) / 2;
    r.sqrt_rounds.multiplications = 2 * s + 3;
  }

  r.primality = primality(m);
  if (!r.primality.prime()) return r;

  const BigUint g = generator % m;
  r.nonresidue = !g.is_zero() && exp(g, m1 >> 1, m) == m1;
  r.group_order = factor(m1);
  if (!r.group_order->complete()) return r;
  std::vector<BigUint> primes;
  for (const auto& f : r.group_order->factors) primes.push_back(f.first);
  r.full_generator = generates(g, m, primes, &r.missed_factors);
  for (std::uint32_t c = 1; c < kGeneratorSearchBound && BigUint(c) < m; ++c) {
    if (generates(BigUint(c), m, primes)) {
      r.smallest_generator = BigUint(c);
      break;
    }
  }
  return r;
}

namespace {

std::string cost_text(const ChainCost& c) {
  return std::to_string(c.squarings) + " squarings, " + std::to_string(c.multiplications) +
         " multiplications";
}

std::string factors_text(const Factorization& f) {
  std::string out;
  for (const auto& [p, e] : f.factors) {
    if (!out.empty()) out += " * ";
    out += p.to_decimal();
    if (e > 1) out += "^" + std::to_string(e);
  }
  if (!f.complete()) {
    out += " * " + f.cofactor.to_decimal() + " (composite, " + std::to_string(f.cofactor.bits()) +
           " bits, not factored)";
  }
  return out;
}

std::string primality_text(const Primality& p) {
  using V = Primality::Verdict;
  switch (p.verdict) {
    case V::ProbablePrime:
      return "probable prime (Baillie-PSW)";
    case V::BelowTwo:
      return "not prime";
    case V::SmallFactor:
      return "composite: divisible by " + std::to_string(p.factor);
    case V::MillerRabin:
      return "composite: not a strong probable prime to base 2";
    case V::Square:
      return "composite: a perfect square";
    case V::Lucas:
      return "composite: a strong probable prime to base 2 but not a strong Lucas probable prime";
  }
  return "";
}

std::string join(const std::vector<BigUint>& xs) {
  std::string out;
  for (const BigUint& x : xs) out += (out.empty() ? "" : ", ") + x.to_decimal();
  return out;
}

std::string smallest_text(const Report& r) {
  if (!r.smallest_generator) {
    return "no generator below " + std::to_string(kGeneratorSearchBound);
  }
  return "the smallest generator is " + r.smallest_generator->to_decimal();
}

}  // namespace

std::string render(const Report& r, const std::string& where) {
  std::ostringstream o;
  auto line = [&](const char* key, const std::string& value) {
    std::string k = key;
    k.resize(17, ' ');
    o << "  " << k << value << "\n";
  };
  o << r.name << " at " << where << "\n";
  line("modulus m", r.modulus.to_decimal());
  line("bit length", std::to_string(r.bits));
  line("limbs", std::to_string(r.limbs));
  line("REPR_SHAVE_BITS", std::to_string(r.shave_bits));
  line("S", std::to_string(r.s) + " (m - 1 = 2^S * t, t odd)");
  line("t", "0x" + r.t.to_hex() + " (" + std::to_string(r.t.bits()) + " bits)");
  switch (r.sqrt) {
    case SqrtBody::FixedPower:
      line("sqrt", "fixed power self^((m + 1) / 4), since m = 3 (mod 4)");
      break;
    case SqrtBody::TonelliShanks:
      line("sqrt", "fixed-count Tonelli-Shanks, since m = 1 (mod 4); w = self^((t - 1) / 2)");
      break;
    case SqrtBody::TonelliShanksOne:
      line("sqrt",
           "fixed-count Tonelli-Shanks, since m = 1 (mod 4); w = " + r.name + "::ONE, since t = 1");
      break;
  }
  line("inversion chain", "self^(m - 2): " + cost_text(r.inversion));
  switch (r.sqrt) {
    case SqrtBody::FixedPower:
      line("sqrt chain",
           "self^((m + 1) / 4): " + cost_text(r.sqrt_chain) + "; the check adds 1 multiplication");
      break;
    case SqrtBody::TonelliShanks:
      line("sqrt chain", "self^((t - 1) / 2): " + cost_text(r.sqrt_chain) + "; the " +
                             std::to_string(r.s) + " rounds add " + cost_text(r.sqrt_rounds));
      break;
    case SqrtBody::TonelliShanksOne:
      line("sqrt chain",
           "none; the " + std::to_string(r.s) + " rounds take " + cost_text(r.sqrt_rounds));
      break;
  }
  line("modulus", primality_text(r.primality));
  const std::string g = r.generator.to_decimal();
  if (!r.nonresidue) {
    line("generator g", g + ": not checked, the modulus is not prime");
    return o.str();
  }
  const std::string reduced =
      r.generator >= r.modulus ? " (" + (r.generator % r.modulus).to_decimal() + " mod m)" : "";
  const char* kind = (r.generator % r.modulus).is_zero() ? "zero, not a unit"
                     : *r.nonresidue                     ? "a quadratic non-residue"
                                                         : "a quadratic residue";
  line("generator g", g + reduced + ": " + kind);
  line("m - 1", factors_text(*r.group_order));
  if (!r.full_generator) {
    line("group", "not checked: m - 1 is not fully factored");
  } else if (*r.full_generator) {
    line("group", "g generates the whole multiplicative group; " + smallest_text(r));
  } else {
    line("group",
         "g does not generate the whole multiplicative group (g^((m - 1) / q) = 1 for q = " +
             join(r.missed_factors) + "); " + smallest_text(r));
  }
  return o.str();
}

std::vector<std::string> warnings(const Report& r) {
  std::vector<std::string> out;
  if (!r.primality.prime()) {
    out.push_back("the modulus of " + r.name + " is not prime (" + primality_text(r.primality) +
                  "): its elements do not form a field, and inversion and square roots are wrong");
    return out;
  }
  const std::string g = r.generator.to_decimal();
  if (r.generator >= r.modulus) {
    out.push_back("the generator " + g + " of " + r.name +
                  " is not below the modulus; it is used mod m");
  }
  if ((r.generator % r.modulus).is_zero()) {
    out.push_back("the generator " + g + " of " + r.name +
                  " is 0 mod m: every constant derived from it is 0");
    return out;
  }
  if (!*r.nonresidue) {
    std::string why = "ROOT_OF_UNITY is not a primitive 2^S-th root of unity";
    if (r.sqrt != SqrtBody::FixedPower) why += " and sqrt misses roots";
    out.push_back("the generator " + g + " of " + r.name + " is a quadratic residue: " + why);
  }
  if (r.full_generator && !*r.full_generator) {
    out.push_back("the generator " + g + " of " + r.name +
                  " does not generate the whole multiplicative group; " + smallest_text(r));
  }
  return out;
}

}  // namespace zelvor::explain
