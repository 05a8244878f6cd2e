// Addition chains by the continued-fraction method with the dichotomic strategy.
#include "num/addition_chain.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>

#include "num/wide.hpp"
#include "text/stop.hpp"

namespace zelvor::pow_fixed {
namespace {

using u64 = std::uint64_t;

// The chain is built by appending to one flat buffer: a chain A (x) B is A followed by the
// scaled tail of B, so every sub-chain is written straight into place, multiplied by the
// product of the factors above it, instead of being built and copied at every level of the
// recursion. Every element is at most e, so each takes e's limb count, zero-padded: one
// allocation for the whole chain, and the step search below compares elements of one width.
// The factor of a sub-chain is always an element already in the chain (the 1 in front, or the
// end of the sub-chain before it), so it is passed by index.
class ChainBuilder {
 public:
  explicit ChainBuilder(const BigUint& e) : width_(e.limbs().size()) {
    limbs_.reserve(width_ * (e.bits() * 3 / 2 + 2));
    limbs_.resize(width_, 0);
    limbs_[0] = 1;
    size_ = 1;
  }

  std::size_t size() const { return size_; }
  std::vector<u64> take() { return std::move(limbs_); }

  // Appends out[factor] * minchain(n) without its first element; the chain ends at out[factor].
  void minchain(const BigUint& n, std::size_t factor) {
    if (n.limbs().size() <= kNarrowLimbs) return minchain(narrow(n), factor);
    const std::size_t lambda = n.bits() - 1;
    if (is_power_of_two(n)) {
      for (std::size_t i = 0; i < lambda; ++i) push_double();
    } else {
      chain(n, n >> (lambda / 2), factor);
    }
  }

  // Appends out[factor] * chain(n, k) without its first element, which is out[factor] itself.
  void chain(const BigUint& n, const BigUint& k, std::size_t factor) {
    if (n.limbs().size() <= kNarrowLimbs) return chain(narrow(n), narrow(k), factor);
    BigUint q;
    BigUint r;
    BigUint::divmod(n, k, q, r);
    if (r.is_zero() || equals(r, 1)) {
      minchain(k, factor);
    } else {
      chain(k, r, factor);
    }
    // (x) minchain(q): the sub-chain above ends at factor * k, the factor of this one.
    minchain(q, size_ - 1);
    // (+) r: the chain now ends at k * q; adding r reaches n.
    if (!r.is_zero()) push_scaled(factor, n.limbs().data(), n.limbs().size());
  }

  // The same two on plain integers of up to kNarrowLimbs limbs, where most of the recursion
  // ends up: no temporaries at all.
  template <typename T>
  void minchain(T n, std::size_t factor) {
    if (n == 0) throw Stop("an addition chain needs an exponent of at least 1");
    if (n <= ~u64{0} && !std::is_same_v<T, u64>) return minchain(static_cast<u64>(n), factor);
    const std::size_t lambda = bit_length_of(n) - 1;
    if ((n & (n - 1)) == 0) {
      for (std::size_t i = 0; i < lambda; ++i) push_double();
    } else if (n == 3) {
      push_double();
      push_add(factor);
    } else {
      chain(n, n >> (lambda / 2), factor);
    }
  }

  template <typename T>
  void chain(T n, T k, std::size_t factor) {
    if (n <= ~u64{0} && !std::is_same_v<T, u64>) {
      return chain(static_cast<u64>(n), static_cast<u64>(k), factor);
    }
    const T q = n / k;
    const T r = n % k;
    if (r <= 1) {
      minchain(k, factor);
    } else {
      chain(k, r, factor);
    }
    minchain(q, size_ - 1);
    if (r != 0) {
      // Two shifts, as a shift by 64 is undefined for the one-limb type.
      const u64 limbs[2] = {static_cast<u64>(n), static_cast<u64>(n >> 32 >> 32)};
      push_scaled(factor, limbs, limbs[1] != 0 ? 2 : 1);
    }
  }

 private:
  static bool is_power_of_two(const BigUint& n) {
    const std::vector<u64>& limbs = n.limbs();
    if (limbs.empty() || (limbs.back() & (limbs.back() - 1)) != 0) return false;
    return std::all_of(limbs.begin(), limbs.end() - 1, [](u64 l) { return l == 0; });
  }

  // Comparing with a literal would build a BigUint for it on every call.
  static bool equals(const BigUint& n, u64 v) { return n.limbs().size() == 1 && n.limbs()[0] == v; }

#if ZELVOR_WIDE_INT128
  // Two limbs fit the compiler's 128-bit integer; without one, a single limb narrows and two
  // take the BigUint path, which gives the same chain.
  using Narrow = wide::u128;
  static constexpr std::size_t kNarrowLimbs = 2;

  static std::size_t bit_length_of(wide::u128 n) {
    const u64 high = static_cast<u64>(n >> 64);
    return high != 0 ? 64 + bit_length_of(high) : bit_length_of(static_cast<u64>(n));
  }
#else
  using Narrow = u64;
  static constexpr std::size_t kNarrowLimbs = 1;
#endif

  static Narrow narrow(const BigUint& n) {
    const std::vector<u64>& limbs = n.limbs();
    Narrow v = 0;
    // Two shifts, as a shift by 64 is undefined for a one-limb Narrow (never taken then).
    for (std::size_t i = limbs.size(); i-- > 0;) v = v << 32 << 32 | limbs[i];
    return v;
  }

  static std::size_t bit_length_of(u64 n) { return 64 - static_cast<std::size_t>(wide::clz(n)); }

  u64* grow() {
    limbs_.resize(limbs_.size() + width_);
    ++size_;
    return limbs_.data() + limbs_.size() - width_;
  }
  const u64* at(std::size_t i) const { return limbs_.data() + i * width_; }

  // A carry out of the top limb means an element above e: a fault in the construction.
  [[noreturn]] static void overflow() { throw Stop("addition chain element above its exponent"); }

  void push_double() {
    u64* out = grow();
    const u64* x = out - width_;
    u64 carry = 0;
    for (std::size_t i = 0; i < width_; ++i) {
      out[i] = x[i] << 1 | carry;
      carry = x[i] >> 63;
    }
    if (carry != 0) overflow();
  }

  void push_add(std::size_t index) {
    u64* out = grow();
    const u64* x = out - width_;
    const u64* y = at(index);
    u64 carry = 0;
    for (std::size_t i = 0; i < width_; ++i) out[i] = wide::add(x[i], y[i], carry);
    if (carry != 0) overflow();
  }

  // out[index] * n, for n of `len` limbs.
  void push_scaled(std::size_t index, const u64* n, std::size_t len) {
    u64* out = grow();
    const u64* x = at(index);
    std::size_t used = width_;
    while (used > 0 && x[used - 1] == 0) --used;
    for (std::size_t j = 0; j < len; ++j) {
      u64 carry = 0;
      for (std::size_t i = 0; i < used; ++i) {
        const u64 p = wide::mac(i + j < width_ ? out[i + j] : 0, x[i], n[j], carry);
        if (i + j < width_) {
          out[i + j] = p;
        } else if (p != 0) {
          overflow();
        }
      }
      if (carry != 0) {
        if (used + j >= width_) overflow();
        out[used + j] = carry;
      }
    }
  }

  std::size_t width_;
  std::vector<u64> limbs_;
  std::size_t size_ = 0;
};

// The chain for e as its builder's flat buffer of width e.limbs().size().
std::vector<u64> flat_chain(const BigUint& e) {
  if (e.is_zero()) throw Stop("an addition chain needs an exponent of at least 1");
  ChainBuilder builder(e);
  builder.minchain(e, 0);
  return builder.take();
}

// Fixed-width helpers for the step search, on elements of the flat chain (with
// wide::compare_n and wide::sub_n).
// The sign of (a + b) - c, without building the sum.
int compare_sum(const u64* a, const u64* b, const u64* c, std::size_t width) {
  int sign = 0;
  u64 carry = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const u64 s = wide::add(a[i], b[i], carry);
    // A higher limb decides over every lower one.
    if (s != c[i]) sign = s < c[i] ? -1 : 1;
  }
  return carry != 0 ? 1 : sign;
}

// c == 2 a, for a c of the bit length of 2 a, on the low `width` limbs.
bool is_double(const u64* a, const u64* c, std::size_t width) {
  u64 carry = 0;
  for (std::size_t i = 0; i < width; ++i) {
    if ((a[i] << 1 | carry) != c[i]) return false;
    carry = a[i] >> 63;
  }
  return true;
}

std::size_t bit_length(const u64* a, std::size_t width) {
  for (std::size_t i = width; i-- > 0;) {
    if (a[i] != 0) return 64 * i + 64 - static_cast<std::size_t>(wide::clz(a[i]));
  }
  return 0;
}

// The first index in [lo, hi) where `below` turns false.
template <typename Below>
std::size_t partition(std::size_t lo, std::size_t hi, Below below) {
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (below(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

std::vector<BigUint> chain(const BigUint& e) {
  const std::vector<u64> flat = flat_chain(e);
  const std::size_t width = e.limbs().size();
  std::vector<BigUint> out;
  out.reserve(flat.size() / width);
  for (std::size_t i = 0; i < flat.size(); i += width) {
    out.push_back(
        BigUint::from_limbs(std::vector<u64>(flat.begin() + i, flat.begin() + i + width)));
  }
  return out;
}

std::vector<Step> steps(const BigUint& e) {
  const std::vector<u64> flat = flat_chain(e);
  const std::size_t width = e.limbs().size();
  const std::size_t size = flat.size() / width;
  const auto c = [&](std::size_t i) { return flat.data() + i * width; };
  // The chain strictly increases, so bit lengths never fall: the elements of one bit length
  // are one run, found through the first index of each length. Every comparison below stops
  // at the limbs in use by c[i], which bound all the operands.
  std::vector<std::size_t> bits(size);
  std::vector<std::size_t> used(size);
  for (std::size_t i = 0; i < size; ++i) {
    bits[i] = bit_length(c(i), width);
    used[i] = (bits[i] + 63) / 64;
  }
  std::vector<std::size_t> first_of_bits(bits.back() + 2, size);
  for (std::size_t i = 0, b = 0; i < size; ++i) {
    while (b <= bits[i]) first_of_bits[b++] = i;
  }
  std::vector<u64> target(width);

  std::vector<Step> out;
  out.reserve(size - 1);
  // The first pair (j, k), j ascending then k ascending with k <= j, with c[j] + c[k] = c[i].
  // No j with 2 c[j] < c[i] can match, and for each j the only candidate k is the index of the
  // value c[i] - c[j]. Both are looked up among the elements of the bit length they must have,
  // which gives the pair the plain search over all (j, k) would, without its cubic cost.
  for (std::size_t i = 1; i < size; ++i) {
    // Doublings of the previous element are most steps; every earlier j is too small for them.
    const std::size_t w = used[i];
    if (bits[i] == bits[i - 1] + 1 && is_double(c(i - 1), c(i), w)) {
      out.push_back(Step{i - 1, i - 1});
      continue;
    }
    // 2 c[j] < c[i] for every j shorter than c[i] by two bits or more, and 2 c[j] > c[i] for
    // every j as long as c[i].
    const std::size_t b = bits[i];
    std::size_t j = partition(first_of_bits[b - 1], std::min(first_of_bits[b], i),
                              [&](std::size_t x) { return compare_sum(c(x), c(x), c(i), w) < 0; });
    bool found = false;
    for (; j < i && !found; ++j) {
      wide::sub_n(c(i), c(j), target.data(), w);
      const std::size_t tb = bit_length(target.data(), w);
      if (tb + 1 >= first_of_bits.size()) continue;
      const std::size_t end = std::min(first_of_bits[tb + 1], j + 1);
      const std::size_t k = partition(first_of_bits[tb], end, [&](std::size_t x) {
        return wide::compare_n(c(x), target.data(), w) < 0;
      });
      if (k < end && wide::compare_n(c(k), target.data(), w) == 0) {
        out.push_back(Step{j, k});
        found = true;
      }
    }
    if (!found) {
      throw Stop("addition chain element " +
                 BigUint::from_limbs(std::vector<u64>(c(i), c(i) + width)).to_decimal() +
                 " is not a sum");
    }
  }
  return out;
}

ChainCost chain_cost(const BigUint& exponent) {
  ChainCost cost;
  for (const Step& step : steps(exponent))
    ++(step.doubling() ? cost.squarings : cost.multiplications);
  return cost;
}

}  // namespace zelvor::pow_fixed
