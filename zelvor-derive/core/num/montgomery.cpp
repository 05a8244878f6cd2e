// Montgomery arithmetic on limb vectors, and the modular power built on it.
#include "num/montgomery.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "num/wide.hpp"

namespace zelvor {

namespace {

using u64 = std::uint64_t;
using Limbs = std::vector<u64>;

// a -= m when a (with a carry limb `over` above it) is at least m: the one conditional
// subtraction that brings a sum below 2m under m.
void reduce_once(u64* a, const u64* m, std::size_t n, u64 over) {
  if (over == 0 && wide::compare_n(a, m, n) < 0) return;
  wide::sub_n(a, m, a, n);
}

// Adds a row's carry at w[0], into w[1] on overflow.
inline void settle(u64* w, u64 carry) {
  const u64 s = w[0] + carry;
  w[1] += s < carry;
  w[0] = s;
}

// One row of the interleaved product: adds a * y and then k * m at limb I, which clears that
// limb, so after n rows the result sits at limb n with no shifting.
template <std::size_t N, std::size_t I, std::size_t... J>
inline void mont_row(u64* t, const u64* a, const u64* m, u64 y, u64 m_inv,
                     std::index_sequence<J...>) {
  u64* w = t + I;
  u64 carry = 0;
  ((w[J] = wide::mac(w[J], a[J], y, carry)), ...);
  settle(w + N, carry);
  const u64 k = w[0] * m_inv;
  carry = 0;
  ((w[J] = wide::mac(w[J], m[J], k, carry)), ...);
  settle(w + N, carry);
}

// The product with n fixed, rows and limbs both unrolled by the packs I and J = 0 .. n-1:
// every index is a constant, so the compiler keeps the accumulator in registers.
template <std::size_t N, std::size_t... I>
void mont_mul_fixed(u64* a, const u64* b, const u64* m, u64 m_inv, std::index_sequence<I...>) {
  u64 t[2 * N + 1] = {};
  (mont_row<N, I>(t, a, m, b[I], m_inv, std::make_index_sequence<N>()), ...);
  u64* r = t + N;
  reduce_once(r, m, N, r[N]);
  std::copy(r, r + N, a);
}

// The same for any width, on an accumulator t of n + 1 limbs: each row adds a * y and k * m
// in one pass and shifts down a limb as it goes.
void mont_mul_any(u64* a, const u64* b, const u64* m, std::size_t n, u64 m_inv, u64* t) {
  std::fill(t, t + n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const u64 y = b[i];
    u64 c1 = 0;
    u64 c2 = 0;
    const u64 t0 = wide::mac(t[0], a[0], y, c1);
    const u64 k = t0 * m_inv;
    wide::mac(t0, k, m[0], c2);
    for (std::size_t j = 1; j < n; ++j) {
      t[j - 1] = wide::mac(wide::mac(t[j], a[j], y, c1), k, m[j], c2);
    }
    // t stays below 2m, so the top limb takes at most one carry.
    u64 c = 0;
    t[n - 1] = wide::add(t[n], c1, c);
    u64 d = 0;
    t[n - 1] = wide::add(t[n - 1], c2, d);
    t[n] = c + d;
  }
  reduce_once(t, m, n, t[n]);
  std::copy(t, t + n, a);
}

// Calls f with the width as a constant for the widths up to 9 limbs, and with 0 for any other.
// With the width a constant the product kernel unrolls and keeps its limbs in registers, and the
// additions and subtractions of the parameter checks, one per product, unroll instead of costing
// as much control as work.
template <typename F>
void by_width(std::size_t n, F&& f) {
  switch (n) {
    case 1:
      return f(std::integral_constant<std::size_t, 1>());
    case 2:
      return f(std::integral_constant<std::size_t, 2>());
    case 3:
      return f(std::integral_constant<std::size_t, 3>());
    case 4:
      return f(std::integral_constant<std::size_t, 4>());
    case 5:
      return f(std::integral_constant<std::size_t, 5>());
    case 6:
      return f(std::integral_constant<std::size_t, 6>());
    case 7:
      return f(std::integral_constant<std::size_t, 7>());
    case 8:
      return f(std::integral_constant<std::size_t, 8>());
    case 9:
      return f(std::integral_constant<std::size_t, 9>());
    default:
      return f(std::integral_constant<std::size_t, 0>());
  }
}

}  // namespace

Montgomery::Montgomery(const BigUint& m)
    : m_(m), n_(m_.limbs().size()), m_inv_(neg_inverse(m_.limbs()[0])), t_(n_ + 1) {}

std::uint64_t Montgomery::neg_inverse(std::uint64_t m0) {
  // m0^(2^63 - 1) = m0^-1 for odd m0.
  u64 w = 1;
  for (int i = 0; i < 63; ++i) {
    w *= w;
    w *= m0;
  }
  return 0 - w;
}

std::vector<std::uint64_t> Montgomery::to_mont(const BigUint& x) const {
  Limbs v = ((x << (64 * n_)) % m_).limbs();
  v.resize(n_, 0);
  return v;
}

BigUint Montgomery::from_mont(std::vector<std::uint64_t> a) {
  Limbs one(n_, 0);
  one[0] = 1;
  mul(a, one);
  return BigUint::from_limbs(std::move(a));
}

void Montgomery::mul(std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
  // The common widths get a kernel with the limb count fixed, which the compiler unrolls and
  // keeps in registers.
  const u64* m = m_.limbs().data();
  by_width(n_, [&](auto width) {
    constexpr std::size_t n = decltype(width)::value;
    if constexpr (n == 0) {
      mont_mul_any(a.data(), b.data(), m, n_, m_inv_, t_.data());
    } else {
      mont_mul_fixed<n>(a.data(), b.data(), m, m_inv_, std::make_index_sequence<n>());
    }
  });
}

// The width is a local in these loops, a constant where by_width gives one: the limbs are of
// the same type as a size, so a store through them would otherwise make the compiler reload
// the member every step.

void Montgomery::double_mod(std::vector<std::uint64_t>& a) const {
  by_width(n_, [&](auto width) {
    const std::size_t n = width() != 0 ? width() : n_;
    u64* x = a.data();
    u64 carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const u64 next = x[i] >> 63;
      x[i] = x[i] << 1 | carry;
      carry = next;
    }
    // 2a is below 2m: one conditional subtraction.
    reduce_once(x, m_.limbs().data(), n, carry);
  });
}

void Montgomery::add(std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) const {
  by_width(n_, [&](auto width) {
    const std::size_t n = width() != 0 ? width() : n_;
    u64* x = a.data();
    const u64* y = b.data();
    u64 carry = 0;
    for (std::size_t i = 0; i < n; ++i) x[i] = wide::add(x[i], y[i], carry);
    reduce_once(x, m_.limbs().data(), n, carry);
  });
}

void Montgomery::sub(std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) const {
  by_width(n_, [&](auto width) {
    const std::size_t n = width() != 0 ? width() : n_;
    u64* x = a.data();
    const u64* y = b.data();
    u64 borrow = 0;
    for (std::size_t i = 0; i < n; ++i) x[i] = wide::sub(x[i], y[i], borrow);
    if (borrow == 0) return;
    // a - b + 2^(64n) wrapped: adding m back carries out of the top limb.
    const u64* m = m_.limbs().data();
    u64 carry = 0;
    for (std::size_t i = 0; i < n; ++i) x[i] = wide::add(x[i], m[i], carry);
  });
}

Montgomery::Limbs Montgomery::pow(const Limbs& base, const BigUint& e) {
  if (e.is_zero()) return to_mont(1);
  // A table of base^0 .. base^15: a quarter of the products a bit at a time would take, for
  // the same squarings.
  std::vector<Limbs> table(16);
  table[0] = to_mont(1);
  table[1] = base;
  for (std::size_t k = 2; k < 16; ++k) {
    table[k] = table[k - 1];
    mul(table[k], base);
  }
  const auto digit = [&](std::size_t w) {
    unsigned d = 0;
    for (std::size_t b = 4; b-- > 0;) d = d << 1 | (e.bit(4 * w + b) ? 1 : 0);
    return d;
  };
  std::size_t w = (e.bits() + 3) / 4 - 1;
  Limbs acc = table[digit(w)];
  while (w-- > 0) {
    for (int k = 0; k < 4; ++k) mul(acc, acc);
    if (unsigned d = digit(w); d != 0) mul(acc, table[d]);
  }
  return acc;
}

Montgomery::Limbs Montgomery::pow2(const BigUint& e) {
  Limbs acc = to_mont(1);
  for (std::size_t b = e.bits(); b-- > 0;) {
    mul(acc, acc);
    if (e.bit(b)) double_mod(acc);
  }
  return acc;
}

BigUint exp(BigUint base, const BigUint& exponent, const BigUint& modulus) {
  if (modulus.is_odd() && modulus > 1 && !exponent.is_zero()) {
    Montgomery mont(modulus);
    // Powers of 2, as for the inverse of 2 in every field, need no table.
    Montgomery::Limbs acc =
        base == 2 && modulus > 2 ? mont.pow2(exponent) : mont.pow(mont.to_mont(base), exponent);
    return mont.from_mont(std::move(acc));
  }
  BigUint acc(1);
  for (std::uint8_t byte : exponent.to_bytes_be()) {
    for (int bit = 7; bit >= 0; --bit) {
      acc = acc * acc % modulus;
      if ((byte >> bit) & 1) acc = acc * base % modulus;
    }
  }
  return acc;
}

}  // namespace zelvor
