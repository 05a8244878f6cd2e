// Primality, factoring and generator checks over BigUint; every power, Lucas step and walk
// runs in Montgomery form.
#include "num/numtheory.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "num/montgomery.hpp"
#include "text/stop.hpp"

namespace zelvor::numtheory {
namespace {

using Limbs = Montgomery::Limbs;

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

// The odd primes below 1024, sieved at compile time: every derive's trial divisions use them.
struct SmallPrimes {
  static constexpr std::uint32_t kBound = 1024;
  std::array<std::uint32_t, 171> primes{};
  std::size_t count = 0;
};

constexpr SmallPrimes small_primes() {
  SmallPrimes out;
  std::array<bool, SmallPrimes::kBound> composite{};
  for (std::uint32_t p = 3; p < SmallPrimes::kBound; p += 2) {
    if (composite[p]) continue;
    out.primes[out.count++] = p;
    for (std::uint32_t q = p * p; q < SmallPrimes::kBound; q += 2 * p) composite[q] = true;
  }
  return out;
}

// The odd primes below `bound`, from the table or by a sieve.
std::vector<std::uint32_t> odd_primes_below(std::uint32_t bound) {
  static constexpr SmallPrimes kSmall = small_primes();
  static_assert(kSmall.count == kSmall.primes.size());
  if (bound <= SmallPrimes::kBound) {
    const auto end = std::lower_bound(kSmall.primes.begin(), kSmall.primes.end(), bound);
    return std::vector<std::uint32_t>(kSmall.primes.begin(), end);
  }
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

// Whether x is a square modulo k.
bool square_mod(std::uint32_t x, std::uint32_t k) {
  for (std::uint32_t y = 0; y < k; ++y) {
    if (y * y % k == x) return true;
  }
  return false;
}

// 1/c mod n for a small signed c, or nullopt when c is not prime to n: x = (1 + t n) / |c|
// for the t below |c| that makes the division exact.
std::optional<BigUint> inverse_small(std::int64_t c, const BigUint& n) {
  const std::uint64_t a = static_cast<std::uint64_t>(c < 0 ? -c : c);
  const std::uint64_t r = mod_small(n, static_cast<std::uint32_t>(a));
  for (std::uint64_t t = 0; t < a; ++t) {
    if ((1 + t * r) % a != 0) continue;
    const BigUint x = (BigUint(t) * n + 1) / BigUint(a);
    return c < 0 && !x.is_zero() ? n - x : x;
  }
  return std::nullopt;
}

// base^e for a short e, a bit at a time: for exponents where a table would cost more than it
// saves.
Limbs pow_short(Montgomery& mont, const Limbs& base, const BigUint& e, const Limbs& one) {
  Limbs acc = one;
  for (std::size_t b = e.bits(); b-- > 0;) {
    mont.mul(acc, acc);
    if (e.bit(b)) mont.mul(acc, base);
  }
  return acc;
}

// g^e mod the Montgomery modulus, in Montgomery form.
Limbs power(Montgomery& mont, const BigUint& g, const BigUint& e) {
  return g == 2 ? mont.pow2(e) : mont.pow(mont.to_mont(g), e);
}

// The strong test for n - 1 = 2^s t, given x = a^t: x = 1, or x^(2^i) = -1 for some i < s.
bool strong_from(Montgomery& mont, Limbs x, std::uint32_t s, const Limbs& one,
                 const Limbs& minus_one) {
  if (x == one || x == minus_one) return true;
  for (std::uint32_t i = 1; i < s; ++i) {
    mont.mul(x, x);
    if (x == minus_one) return true;
    if (x == one) return false;
  }
  return false;
}

// Appends the primes q of [lo, hi) with z^(Q/q) = 1, Q their product, halving the range so
// that each level raises z by about Q once instead of once per prime.
void missed_in(Montgomery& mont, const Limbs& z, const std::vector<BigUint>& primes, std::size_t lo,
               std::size_t hi, const Limbs& one, std::vector<BigUint>& missed) {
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

BigUint product_of(const std::vector<BigUint>& primes) {
  BigUint p = 1;
  for (const BigUint& q : primes) p *= q;
  return p;
}

// The strong test of n to base g and the orders of g in one power, for odd n > 2,
// 1 < g < n - 1 and `odd_primes` odd primes dividing n - 1: g^(t/Q) once, Q their product, and
// every other power a short one of it. `missed` is filled only when the test passes.
bool strong_test_and_orders(const BigUint& g, const BigUint& n,
                            const std::vector<BigUint>& odd_primes, std::vector<BigUint>& missed) {
  const BigUint n1 = n - 1;
  const std::uint32_t s = trailing_zeros(n1);
  const BigUint t = n1 >> s;
  const BigUint q_all = product_of(odd_primes);
  Montgomery mont(n);
  const Limbs one = mont.to_mont(1);
  const Limbs x = power(mont, g, t / q_all);
  if (!strong_from(mont, pow_short(mont, x, q_all, one), s, one, mont.to_mont(n1))) return false;
  if (odd_primes.empty()) return true;
  Limbs z = x;  // x^(2^s), of order dividing Q
  for (std::uint32_t i = 0; i < s; ++i) mont.mul(z, z);
  missed_in(mont, z, odd_primes, 0, odd_primes.size(), one, missed);
  return true;
}

Primality trial_primality(const BigUint& n) {
  using V = Primality::Verdict;
  if (n < 2) return {V::BelowTwo, 0};
  if (n == 2) return {V::ProbablePrime, 0};
  if (n.is_even()) return {V::SmallFactor, 2};
  const std::vector<std::uint32_t> primes = odd_primes_below(kSmallPrimeBound);
  const std::vector<std::uint32_t> r = residues(n, primes);
  for (std::size_t i = 0; i < primes.size(); ++i) {
    if (r[i] != 0) continue;
    if (n.fits_u64() && n.low_u64() == primes[i]) return {V::ProbablePrime, 0};
    return {V::SmallFactor, primes[i]};
  }
  return {V::ProbablePrime, 0};
}

// Baillie-PSW with the strong test to base 2 made by `strong_two`, which the derive's check
// shares with the orders of its generator: the one order of its steps.
template <typename StrongTwo>
Primality baillie_psw(const BigUint& n, StrongTwo&& strong_two) {
  using V = Primality::Verdict;
  const Primality trial = trial_primality(n);
  // Below the trial bound the trial division alone decided.
  if (!trial.prime() || n < kSmallPrimeBound) return trial;
  if (!strong_two()) return {V::MillerRabin, 0};
  // A square has no D for the Lucas test; 1093^2 and 3511^2 are strong pseudoprimes to base 2.
  if (is_square(n)) return {V::Square, 0};
  if (!strong_lucas(n)) return {V::Lucas, 0};
  return {V::ProbablePrime, 0};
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
  Montgomery mont(n);
  const Limbs x = power(mont, base % n, n1 >> s);
  return strong_from(mont, x, s, mont.to_mont(1), mont.to_mont(n1));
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
  // Residues mod 64, 63, 65 and 11 turn away all but about 1 in 300 non-squares before the
  // root, which costs a long division per Newton step.
  if (!square_mod(static_cast<std::uint32_t>(n.low_u64() & 63), 64)) return false;
  const std::uint32_t r = mod_small(n, 63 * 65 * 11);
  if (!square_mod(r % 63, 63) || !square_mod(r % 65, 65) || !square_mod(r % 11, 11)) return false;
  const BigUint root = isqrt(n);
  return root * root == n;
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
  const std::int64_t q = (1 - d) / 4;
  // A prime n is prime to Q (n | Q would make D = 1 mod n, a square); a composite that is not
  // is composite.
  const std::optional<BigUint> q_inv = inverse_small(q, n);
  if (!q_inv) return false;

  // With P = 1, let a and b be the roots of x^2 - x + Q in Z_n[x] / (x^2 - x + Q), and
  // c = a / b (b is a unit, as Q is). Since a - b (its square is D) and c - 1/c (a - b over
  // Q) are units, U_j = 0 exactly when c^j = 1 and V_j = 0 exactly when c^j = -1. The strong
  // test on n + 1 = k * 2^s, U_k = 0 or V_(k 2^r) = 0 for some r < s, is then a test on the
  // powers of c, which W_j = c^j + c^-j, the V sequence of P' = 1/Q - 2 and Q' = 1, decides
  // with two products per bit and no power of Q: c^k = +-1 exactly when W_k = +-2 and
  // 2 W_k+1 = P' W_k (that is, c^k = c^-k), and c^(2j) = -1 exactly when W_j = 0.
  const BigUint p_mod = (*q_inv + n - 2) % n;
  const BigUint n1 = n + 1;
  const std::uint32_t s = trailing_zeros(n1);
  const BigUint k = n1 >> s;
  Montgomery mont(n);
  const Limbs zero(n.limbs().size(), 0);
  const Limbs two = mont.to_mont(2);
  const Limbs minus_two = mont.to_mont(n - 2);
  const Limbs p = mont.to_mont(p_mod);
  Limbs w = two;  // W_j, from W_0
  Limbs w1 = p;   // W_j+1, from W_1
  for (std::size_t i = k.bits(); i-- > 0;) {
    // To j' = 2j + bit: W_2j+1 = W_j W_j+1 - P' replaces the one of the pair that is not
    // squared next, W_2j+2 = W_j+1^2 - 2 or W_2j = W_j^2 - 2 the other.
    const bool bit = k.bit(i);
    Limbs& odd = bit ? w : w1;
    Limbs& even = bit ? w1 : w;
    mont.mul(odd, even);
    mont.sub(odd, p);
    mont.mul(even, even);
    mont.sub(even, two);
  }
  if (w == two || w == minus_two) {
    mont.double_mod(w1);
    Limbs pw = w;
    mont.mul(pw, p);
    if (w1 == pw) return true;
  }
  for (std::uint32_t r = 1; r < s; ++r) {
    if (w == zero) return true;
    mont.mul(w, w);
    mont.sub(w, two);
  }
  return false;
}

Primality primality(const BigUint& n) {
  return baillie_psw(n, [&] { return miller_rabin(n, 2); });
}

FieldCheck check_field(const BigUint& n, const BigUint& g, const std::vector<BigUint>& odd_primes) {
  FieldCheck out;
  const BigUint g_mod = g % n;
  bool have_orders = false;
  out.primality = baillie_psw(n, [&] {
    if (g_mod != 2) return miller_rabin(n, 2);
    have_orders = true;
    return strong_test_and_orders(2, n, odd_primes, out.missed);
  });
  if (!out.primality.prime()) {
    out.missed.clear();
  } else if (!have_orders) {
    out.missed = missed_primes(g_mod, n, odd_primes);
  }
  return out;
}

namespace {

// A proper factor of composite odd n by Pollard's rho with Brent's cycle search and batched
// gcds, walking y -> y^2 + c in Montgomery form (the same walk, scaled by R); nullopt after
// `budget` steps, and n itself when the walk closed on every factor at once (another c may
// then succeed). A factor p takes about sqrt(p) steps; `steps` says how many it took.
std::optional<BigUint> rho(const BigUint& n, std::uint64_t c, std::uint64_t budget,
                           std::uint64_t& steps) {
  constexpr std::uint64_t kBatch = 128;
  Montgomery mont(n);
  const Limbs c_mont = mont.to_mont(c);
  auto f = [&](Limbs& y) {
    mont.mul(y, y);
    mont.add(y, c_mont);
  };
  // (x - y) mod n: its gcd with n is that of the plain difference, R being prime to n.
  auto diff = [&](const Limbs& x, const Limbs& y) {
    Limbs d = x;
    mont.sub(d, y);
    return d;
  };
  auto gcd_n = [&](const Limbs& v) { return gcd(BigUint::from_limbs(v), n); };
  Limbs y = mont.to_mont(2);
  Limbs x;
  Limbs ys;
  Limbs q = mont.to_mont(1);
  BigUint g = 1;
  steps = 0;
  for (std::uint64_t r = 1; g == 1; r *= 2) {
    x = y;
    for (std::uint64_t i = 0; i < r; ++i) f(y);
    steps += r;
    for (std::uint64_t k = 0; k < r && g == 1; k += kBatch) {
      ys = y;
      const std::uint64_t batch = std::min(kBatch, r - k);
      for (std::uint64_t i = 0; i < batch; ++i) {
        f(y);
        mont.mul(q, diff(x, y));
      }
      g = gcd_n(q);
      steps += batch;
    }
    if (g == 1 && steps > budget) return std::nullopt;
  }
  if (g == n) {  // the batch overshot: redo it one step at a time
    do {
      f(ys);
      g = gcd_n(diff(x, ys));
    } while (g == 1);
  }
  return g;
}

// A proper factor of composite odd n by Pollard's p - 1: stage 1 raises 2 to every prime power
// up to b1, which finds a prime p of n when p - 1 is b1-smooth; stage 2 then tries each prime q
// up to b2 as the one larger factor of p - 1. Nullopt when it finds none.
std::optional<BigUint> p_minus_1(const BigUint& n, std::uint32_t b1, std::uint32_t b2) {
  Montgomery mont(n);
  const Limbs one = mont.to_mont(1);
  auto factor_of = [&](const Limbs& v) -> std::optional<BigUint> {
    BigUint d = gcd(BigUint::from_limbs(v), n);
    if (d == 1 || d == n) return std::nullopt;
    return d;
  };
  const std::vector<std::uint32_t> primes = odd_primes_below(b2);
  // Stage 1: the exponent is built a few thousand bits at a time, each part one windowed power.
  // The powers of the smallest primes go further than b1, as the parts of m - 1 of a field
  // with a large power of 2 in m - 1 often have one in p - 1 too: 2 to the size of n, the
  // other primes below 2^10 up to 2^32.
  Limbs a = mont.pow2(BigUint(1) << n.bits());
  BigUint part = 1;
  auto raise = [&] {
    a = mont.pow(a, part);
    part = 1;
  };
  std::size_t next = 0;
  for (; next < primes.size() && primes[next] <= b1; ++next) {
    const std::uint64_t p = primes[next];
    const std::uint64_t bound = p < (1u << 10) ? std::uint64_t(1) << 32 : b1;
    std::uint64_t pe = p;
    while (pe * p <= bound) pe *= p;
    part *= BigUint(pe);
    if (part.bits() > 4096) raise();
  }
  raise();
  Limbs a1 = a;
  mont.sub(a1, one);
  if (std::optional<BigUint> d = factor_of(a1)) return d;
  if (next == primes.size()) return std::nullopt;
  // Stage 2: a^q for consecutive primes q, each from the last by a power of the gap from a
  // table of a^2, a^4, ..., and the product of every a^q - 1.
  std::uint32_t max_gap = 0;
  for (std::size_t i = next + 1; i < primes.size(); ++i) {
    max_gap = std::max(max_gap, primes[i] - primes[i - 1]);
  }
  std::vector<Limbs> gaps(max_gap / 2 + 1);
  Limbs a2 = a;
  mont.mul(a2, a);
  if (!gaps.empty()) gaps[0] = one;
  for (std::size_t i = 1; i < gaps.size(); ++i) {
    gaps[i] = gaps[i - 1];
    mont.mul(gaps[i], a2);
  }
  Limbs x = mont.pow(a, primes[next]);
  Limbs acc = one;
  for (std::size_t i = next;; ++i) {
    Limbs x1 = x;
    mont.sub(x1, one);
    mont.mul(acc, x1);
    if (i + 1 == primes.size()) break;
    mont.mul(x, gaps[(primes[i + 1] - primes[i]) / 2]);
  }
  return factor_of(acc);
}

// The bounds of the search for a factor of a composite part of m - 1 when the work allows:
// rho finds the factors up to about 40 bits, p - 1 a factor p with p - 1 made of primes up to
// kP1Stage1 and one up to kP1Stage2.
constexpr std::uint64_t kRhoSteps = 1u << 20;
constexpr std::uint32_t kP1Stage1 = 200000;
constexpr std::uint32_t kP1Stage2 = 10000000;

// What the search for factors has left to spend, in limb products: a product of two n-limb
// numbers in Montgomery form costs about n^2 of them, whatever n, so one count bounds the time
// of the whole factorisation at every size.
class Work {
 public:
  explicit Work(std::uint64_t units) : left_(units) {}
  std::uint64_t left() const { return left_; }
  void spend(std::uint64_t units) { left_ -= std::min(left_, units); }

 private:
  std::uint64_t left_;
};

// ln x, roughly, for x >= 2, from its bit length: enough to reckon prime counts by.
std::uint64_t ln_approx(std::uint64_t x) {
  std::uint64_t bits = 0;
  for (; x > 0; x >>= 1) ++bits;
  return std::max<std::uint64_t>(1, bits * 693 / 1000);
}

// p - 1's bounds cut to what `units` pays for, at `per_mul` limb products a product: stage 1
// raises to about 1.44 b1 bits beside the fixed powers (1.2 products a bit), stage 2 takes two
// products a prime, each stage half. Nullopt when stage 1 would not reach past the trial
// division's primes.
std::optional<std::pair<std::uint32_t, std::uint32_t>> p_minus_1_bounds(std::uint64_t units,
                                                                        std::uint64_t per_mul,
                                                                        std::size_t bits) {
  const std::uint64_t products = units / per_mul;
  const std::uint64_t fixed = bits + 5500;
  const std::uint64_t stage1_bits = products * 10 / 24;  // half, at 1.2 products a bit
  if (stage1_bits <= fixed) return std::nullopt;
  const std::uint64_t b1 = std::min<std::uint64_t>(kP1Stage1, (stage1_bits - fixed) * 100 / 144);
  if (b1 < 2000) return std::nullopt;
  // The p-th prime is about p ln p.
  const std::uint64_t stage2_primes = products / 4;
  const std::uint64_t b2 = std::clamp<std::uint64_t>(
      stage2_primes * ln_approx(stage2_primes) * 115 / 100, b1 + 1, kP1Stage2);
  return std::pair{static_cast<std::uint32_t>(b1), static_cast<std::uint32_t>(b2)};
}

// The limb products p - 1 spends with these bounds, as p_minus_1_bounds reckons them.
std::uint64_t p_minus_1_cost(std::uint32_t b1, std::uint32_t b2, std::uint64_t per_mul,
                             std::size_t bits) {
  const std::uint64_t stage1 = (std::uint64_t(b1) * 144 / 100 + bits + 5500) * 12 / 10;
  const std::uint64_t primes1 = b1 / ln_approx(b1);
  const std::uint64_t primes2 = b2 / ln_approx(b2);
  const std::uint64_t stage2 = 2 * (primes2 > primes1 ? primes2 - primes1 : 0);
  return (stage1 + stage2) * per_mul;
}

// A proper factor of composite odd n, or nullopt when the search that `work` pays for finds
// none: rho with half of what is left (and no more than kRhoSteps), then p - 1 with bounds cut
// to the rest.
std::optional<BigUint> find_factor(const BigUint& n, Work& work) {
  if (is_square(n)) return isqrt(n);
  const std::uint64_t limbs = n.limbs().size();
  const std::uint64_t per_mul = limbs * limbs;
  const std::uint64_t per_step = 2 * per_mul;  // a step squares and multiplies once
  for (std::uint64_t c = 1; c <= 3; ++c) {
    const std::uint64_t share = std::min<std::uint64_t>(kRhoSteps, work.left() / 2 / per_step);
    if (share == 0) break;
    std::uint64_t steps = 0;
    std::optional<BigUint> d = rho(n, c, share, steps);
    work.spend(steps * per_step);
    if (!d) break;
    if (*d != n) return d;
  }
  const std::optional<std::pair<std::uint32_t, std::uint32_t>> bounds =
      p_minus_1_bounds(work.left(), per_mul, n.bits());
  if (!bounds) return std::nullopt;
  work.spend(p_minus_1_cost(bounds->first, bounds->second, per_mul, n.bits()));
  return p_minus_1(n, bounds->first, bounds->second);
}

}  // namespace

Factorization factor(const BigUint& n, std::uint32_t bound, std::uint64_t work_units) {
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
  std::vector<BigUint> primes;
  std::vector<BigUint> left;
  std::vector<BigUint> parts{rest};
  Work work(work_units);
  while (!parts.empty()) {
    BigUint part = std::move(parts.back());
    parts.pop_back();
    if (part == 1) continue;
    if (is_probable_prime(part)) {
      primes.push_back(std::move(part));
    } else if (std::optional<BigUint> d = find_factor(part, work)) {
      parts.push_back(part / *d);
      parts.push_back(std::move(*d));
    } else {
      left.push_back(std::move(part));
    }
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
  std::vector<BigUint> missed;
  if (primes.empty()) return missed;
  // z = g^((m - 1) / Q), Q the primes' product, has order dividing Q; z^(Q/q) = 1 is the test
  // for q, and one power of g serves them all.
  Montgomery mont(m);
  const Limbs z = power(mont, g_mod, (m - 1) / product_of(primes));
  missed_in(mont, z, primes, 0, primes.size(), mont.to_mont(1), missed);
  return missed;
}

bool generates(const BigUint& g, const BigUint& m, const std::vector<BigUint>& primes,
               std::vector<BigUint>* missed) {
  std::vector<BigUint> found = missed_primes(g, m, primes);
  const bool all = found.empty();
  if (missed) *missed = std::move(found);
  return all;
}

std::optional<std::uint32_t> smallest_generator(const BigUint& m,
                                                const std::vector<BigUint>& odd_primes,
                                                const std::optional<BigUint>& cofactor,
                                                std::uint32_t below, std::size_t max_powers) {
  const BigUint m1 = m - 1;
  std::size_t powers = 0;
  for (std::uint32_t c = 2; c < below && BigUint(c) < m; ++c) {
    // A generator is a non-residue. The Jacobi symbol spares the powers for every residue:
    // where m - 1 holds every small prime, every candidate up to the largest of them is one.
    if (jacobi(c, m) != -1) continue;
    if (!odd_primes.empty()) {
      if (powers++ == max_powers) return std::nullopt;
      if (!missed_primes(c, m, odd_primes).empty()) continue;
    }
    if (cofactor && exp(c, m1 / *cofactor, m) == 1) continue;
    return c;
  }
  return std::nullopt;
}

std::vector<BigUint> odd_primes(std::vector<BigUint> primes) {
  primes.erase(std::remove(primes.begin(), primes.end(), BigUint(2)), primes.end());
  return primes;
}

}  // namespace zelvor::numtheory
