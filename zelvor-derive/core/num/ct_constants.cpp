// The constants of the constant-time arithmetic's long operations.
#include "num/ct_constants.hpp"

#include <algorithm>
#include <limits>

#include "num/montgomery.hpp"
#include "text/stop.hpp"

namespace zelvor {
namespace {

// Mask for one 62-bit limb: every limb but the last is cut with it, and the last is checked
// against it.
constexpr std::uint64_t kLow62 = (std::uint64_t{1} << 62) - 1;

// (x * R) mod m for x below m, with r = R mod m.
BigUint to_mont(const BigUint& x, const BigUint& r, const BigUint& m) { return x * r % m; }

// Estimated work of the table method at `window`, in word operations.
std::uint64_t table_cost(std::uint32_t s, std::uint32_t window, std::size_t limbs) {
  const SqrtTableWork w = sqrt_table_work(s, window);
  // A squaring is priced like a product, and a scan as a read of the whole table, 2^window entries
  // of `limbs` words. With 4 limbs and window 5, a product costs 32 and a scan 128.
  const std::uint64_t product = 2 * limbs * limbs;
  const std::uint64_t scan = (std::uint64_t{1} << window) * limbs;
  return (w.squarings + w.products) * product + w.scans * scan;
}

}  // namespace

// Rounds up 64 * limbs + 2 bits, so two bits stay spare above the value: 4 limbs need 258 bits,
// hence 5 limbs of 62.
std::size_t limbs62(std::size_t limbs) { return (64 * limbs + 2 + 61) / 62; }

std::vector<std::uint64_t> to_limbs62(const BigUint& x, std::size_t count) {
  std::vector<std::uint64_t> out(count, 0);
  BigUint rest = x;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + 1 == count) {
      // The last limb is checked, not masked, so excess high bits throw instead of vanishing.
      // fits_u64 has to come first because low_u64 sees only the lowest 64 bits.
      if (!rest.fits_u64() || rest.low_u64() > kLow62) {
        throw Stop("internal error: a value does not fit its 62-bit limbs");
      }
      out[i] = rest.low_u64();
    } else {
      out[i] = rest.low_u64() & kLow62;
      rest >>= 62;
    }
  }
  return out;
}

std::uint32_t divstep_bound(std::uint32_t bits) {
  return bits < 46 ? (49 * bits + 80) / 17 : (49 * bits + 57) / 17;
}

// m must be odd to have an inverse modulo a power of two. Masking the inverse mod 2^64 leaves a
// valid inverse mod 2^62.
InvertConstants invert_constants(const BigUint& m, const BigUint& r2, std::size_t limbs) {
  const std::size_t n62 = limbs62(limbs);
  InvertConstants c;
  c.modulus = to_limbs62(m, n62);
  c.scale = to_limbs62(r2, n62);
  // m^-1 mod 2^64 is the negation of the Montgomery factor -m^-1.
  c.modulus_inv62 = (std::uint64_t{0} - Montgomery::neg_inverse(m.low_u64())) & kLow62;
  const std::uint32_t bits = static_cast<std::uint32_t>(m.bits());
  // Rounded up to whole batches of 62 steps: a 256-bit modulus has a bound of 741 steps, so 12
  // batches.
  c.batches = (divstep_bound(bits) + 61) / 62;
  return c;
}

std::vector<std::uint64_t> sum_of_products_chunks(const BigUint& m, std::size_t limbs) {
  const BigUint square = (m - 1) * (m - 1);
  const BigUint cap = BigUint(1) << 32;
  std::vector<std::uint64_t> chunks;
  for (std::size_t j = 1; j <= kMaxSubtractions; ++j) {
    // The largest count of products, each at most (m - 1)^2, whose sum stays within (2^j - 1) * m
    // * 2^(64 * limbs). Montgomery reduction adds less than m, so the result is below 2^j * m. The
    // cap keeps low_u64 lossless.
    BigUint chunk = (((BigUint(1) << j) - 1) * m << (64 * limbs)) / square;
    chunks.push_back(std::min(chunk, cap).low_u64());
  }
  return chunks;
}

SqrtMethod sqrt_method(const BigUint& m) {
  const std::uint64_t low = m.low_u64() & 7;
  if ((low & 3) == 3) return SqrtMethod::ThreeMod4;
  if (low == 5) return SqrtMethod::Atkin;
  return SqrtMethod::Tables;
}

std::uint32_t sqrt_window(std::uint32_t s, std::size_t limbs) {
  std::uint32_t best = 0;
  std::uint64_t best_cost = std::numeric_limits<std::uint64_t>::max();
  // Returns 0 when s is 0 or no window meets the digit limit; sqrt_tables must not get that 0, as
  // it divides by the window. On equal cost the smaller window, with its smaller tables, wins.
  for (std::uint32_t w = 1; w <= std::min(s, kMaxSqrtWindow); ++w) {
    if ((s + w - 1) / w > kMaxSqrtDigits) continue;
    const std::uint64_t cost = table_cost(s, w, limbs);
    if (cost < best_cost) {
      best = w;
      best_cost = cost;
    }
  }
  return best;
}

// For s = 32 and window 8 there are k = 4 digits: 24 squarings, 6 + 4 = 10 products and 6 + 8 = 14
// scans.
SqrtTableWork sqrt_table_work(std::uint32_t s, std::uint32_t window) {
  const std::uint32_t k = (s + window - 1) / window;
  SqrtTableWork w;
  // One chain of squarings from b = a^t to b^(2^(s - window)); a digit i takes i corrections
  // (a lookup and a product each) and one search; the root takes k lookups and products.
  w.squarings = k > 1 ? s - window : 0;
  w.products = k * (k - 1) / 2 + k;
  w.scans = k * (k - 1) / 2 + 2 * k;
  return w;
}

SqrtTablesPlan sqrt_tables(const BigUint& m, std::uint32_t s, const BigUint& root_of_unity_inv,
                           const BigUint& r, std::uint32_t window) {
  SqrtTablesPlan plan;
  plan.window = window;
  plan.digits = (s + window - 1) / window;
  const std::size_t entries = std::size_t{1} << window;
  // g^(-2^p) = (g^-1)^(2^p) by p squarings; the entries its powers, in Montgomery form.
  auto table = [&](std::uint32_t p) {
    const BigUint base = exp(root_of_unity_inv, BigUint(1) << p, m);
    std::vector<BigUint> t;
    t.reserve(entries);
    BigUint power(1);
    // `power` stays in plain form and only the stored copy is converted, so no factor of R builds
    // up. Entry 0 is one in Montgomery form.
    for (std::size_t d = 0; d < entries; ++d) {
      t.push_back(to_mont(power, r, m));
      power = power * base % m;
    }
    return t;
  };
  // Needs window <= s, or the unsigned difference wraps. With s = 32 and window 8 the exponents p
  // are 24, 16, 8; a single digit still gets one table.
  for (std::uint32_t l = 1; l <= std::max<std::uint32_t>(plan.digits - 1, 1); ++l) {
    plan.dlog.push_back(table(s - window * l));
  }
  for (std::uint32_t j = 0; j < plan.digits; ++j) plan.root.push_back(table(window * j));
  return plan;
}

FixedPowerPlan sliding_window_cost(const BigUint& exponent) {
  constexpr std::size_t kWindow = 5;
  FixedPowerPlan plan;
  plan.sliding = true;
  // The table: base^2 once, then 15 products.
  plan.squarings = 1;
  plan.products = 15;
  bool started = false;
  std::size_t i = exponent.bits();
  while (i > 0) {
    --i;
    if (!exponent.bit(i)) {
      ++plan.squarings;
      continue;
    }
    // Moves the window's low end up to a set bit, so its value is odd and the table needs odd
    // powers only. Bit i is set, which ends the loop.
    std::size_t low = i + 1 >= kWindow ? i + 1 - kWindow : 0;
    while (!exponent.bit(low)) ++low;
    // The first window just loads a table entry, so it costs nothing here. Exponent 67 (1000011)
    // then adds four squarings for zeros, and two squarings and a product for the final 11.
    if (started) {
      plan.squarings += i - low + 1;
      ++plan.products;
    }
    started = true;
    if (low == 0) break;
    i = low;
  }
  return plan;
}

FixedPowerPlan fixed_power_plan(const BigUint& exponent) {
  const FixedPowerPlan sliding = sliding_window_cost(exponent);
  const pow_fixed::ChainCost chain = pow_fixed::chain_cost(exponent);
  // Squarings and products weigh the same, and a tie goes to the chain.
  if (sliding.squarings + sliding.products < chain.squarings + chain.multiplications) {
    return sliding;
  }
  FixedPowerPlan plan;
  plan.squarings = chain.squarings;
  plan.products = chain.multiplications;
  return plan;
}

}  // namespace zelvor
