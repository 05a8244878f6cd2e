// Double-limb steps on 64-bit limbs: the full product, multiply-accumulate, add and subtract
// with carry, leading zeros and the two-limb by one-limb division; and the compare and subtract
// of fixed-width limb numbers built on them. Each uses the compiler's
// 128-bit integer or builtin where it has one (GCC, Clang), MSVC's intrinsics on x64, and
// otherwise the standard form on 32-bit halves in wide::portable, which every compiler builds.
// Defining ZELVOR_PORTABLE_WIDE forces the standard forms everywhere, to test them.
#pragma once

#include <cstddef>
#include <cstdint>

#if !defined(ZELVOR_PORTABLE_WIDE) && defined(__SIZEOF_INT128__)
#define ZELVOR_WIDE_INT128 1
#else
#define ZELVOR_WIDE_INT128 0
#endif

#if !defined(ZELVOR_PORTABLE_WIDE) && defined(_MSC_VER) && defined(_M_X64) && !defined(__clang__)
#define ZELVOR_WIDE_MSVC_X64 1
#include <intrin.h>
#else
#define ZELVOR_WIDE_MSVC_X64 0
#endif

// Unoptimised builds (the proc macro in cargo's dev profile) matter too: there GCC turns the
// 128-bit product into a general 128 x 128 multiplication and each step into a call, which
// doubles the cost of the derive's parameter checks on a 2048-bit modulus. So without
// optimisation the product is the one instruction on x86-64, and the steps are always inlined.
#if ZELVOR_WIDE_INT128 && !defined(__OPTIMIZE__) && defined(__x86_64__) && \
    (defined(__GNUC__) || defined(__clang__))
#define ZELVOR_WIDE_ASM_MUL 1
#else
#define ZELVOR_WIDE_ASM_MUL 0
#endif
#if defined(__GNUC__) || defined(__clang__)
#define ZELVOR_WIDE_INLINE __attribute__((always_inline)) inline
#else
#define ZELVOR_WIDE_INLINE inline
#endif

namespace zelvor::wide {

using u64 = std::uint64_t;

#if ZELVOR_WIDE_INT128
// The marker keeps -pedantic quiet about the extension type.
__extension__ using u128 = unsigned __int128;
#endif

namespace portable {

constexpr u64 kLow32 = 0xffffffffULL;

// x * y as lo, with the high limb in hi: four products of 32-bit halves.
inline u64 mul(u64 x, u64 y, u64& hi) {
  const u64 x0 = x & kLow32;
  const u64 x1 = x >> 32;
  const u64 y0 = y & kLow32;
  const u64 y1 = y >> 32;
  const u64 p00 = x0 * y0;
  const u64 p01 = x0 * y1;
  const u64 p10 = x1 * y0;
  const u64 p11 = x1 * y1;
  // Below 3 * 2^32: the middle column cannot overflow.
  const u64 mid = (p00 >> 32) + (p01 & kLow32) + (p10 & kLow32);
  hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
  return mid << 32 | (p00 & kLow32);
}

// (hi, lo) + t + carry as the low limb, the high limb into carry: the tail of `mac` once the
// product is known. The sum is below 2^128 when (hi, lo) is a product of two limbs.
ZELVOR_WIDE_INLINE u64 add_to_product(u64 lo, u64 hi, u64 t, u64& carry) {
  lo += t;
  hi += lo < t;
  lo += carry;
  hi += lo < carry;
  carry = hi;
  return lo;
}

// t + x * y + carry as the low limb, the high limb into carry; the sum is below 2^128.
inline u64 mac(u64 t, u64 x, u64 y, u64& carry) {
  u64 hi;
  const u64 lo = mul(x, y, hi);
  return add_to_product(lo, hi, t, carry);
}

// x + y + carry, for a carry of 0 or 1, which the next carry replaces.
inline u64 add(u64 x, u64 y, u64& carry) {
  const u64 s1 = x + y;
  const u64 s = s1 + carry;
  carry = static_cast<u64>(s1 < x) | static_cast<u64>(s < s1);
  return s;
}

// Leading zero bits of x; 64 for zero.
inline int clz(u64 x) {
  if (x == 0) return 64;
  int n = 0;
  for (int shift = 32; shift > 0; shift >>= 1) {
    if (x >> (64 - shift) == 0) {
      n += shift;
      x <<= shift;
    }
  }
  return n;
}

// (hi:lo) / d with hi < d, so the quotient fits a limb, and the remainder into rem: two
// quotient digits of 32 bits over the normalised divisor (Knuth, algorithm D, base 2^32).
inline u64 div(u64 hi, u64 lo, u64 d, u64& rem) {
  const int s = clz(d);
  d <<= s;
  const u64 top = s == 0 ? hi : hi << s | lo >> (64 - s);
  lo <<= s;
  const u64 d1 = d >> 32;
  const u64 d0 = d & kLow32;
  const u64 base = u64{1} << 32;
  // One digit of (n:digit) / d for n < d; the estimate from d1 is at most two too large.
  const auto step = [&](u64 n, u64 digit, u64& r) {
    u64 q = n / d1;
    u64 rhat = n - q * d1;
    while (q >= base || q * d0 > (rhat << 32 | digit)) {
      --q;
      rhat += d1;
      if (rhat >= base) break;
    }
    r = (n << 32) + digit - q * d;  // modulo 2^64: the true remainder is below d
    return q;
  };
  u64 mid;
  const u64 q1 = step(top, lo >> 32, mid);
  u64 r;
  const u64 q0 = step(mid, lo & kLow32, r);
  rem = r >> s;
  return q1 << 32 | q0;
}

}  // namespace portable

ZELVOR_WIDE_INLINE u64 mul(u64 x, u64 y, u64& hi) {
#if ZELVOR_WIDE_ASM_MUL
  u64 lo;
  __asm__("mulq %3" : "=a"(lo), "=d"(hi) : "a"(x), "rm"(y));
  return lo;
#elif ZELVOR_WIDE_INT128
  const u128 p = static_cast<u128>(x) * y;
  hi = static_cast<u64>(p >> 64);
  return static_cast<u64>(p);
#elif ZELVOR_WIDE_MSVC_X64
  return _umul128(x, y, &hi);
#else
  return portable::mul(x, y, hi);
#endif
}

ZELVOR_WIDE_INLINE u64 mac(u64 t, u64 x, u64 y, u64& carry) {
#if ZELVOR_WIDE_INT128 || ZELVOR_WIDE_MSVC_X64
  // The two additions on the halves: written on the 128-bit sum, GCC widens each addend to two
  // limbs and spends a fifth more instructions on the products of Montgomery.
  u64 hi;
  const u64 lo = mul(x, y, hi);
  return portable::add_to_product(lo, hi, t, carry);
#else
  return portable::mac(t, x, y, carry);
#endif
}

ZELVOR_WIDE_INLINE u64 add(u64 x, u64 y, u64& carry) {
#if ZELVOR_WIDE_INT128
  const u128 s = static_cast<u128>(x) + y + carry;
  carry = static_cast<u64>(s >> 64);
  return static_cast<u64>(s);
#else
  return portable::add(x, y, carry);
#endif
}

// x - y - borrow, for a borrow of 0 or 1, which the next borrow replaces. Standard C++ already
// compiles this to a subtract with borrow.
ZELVOR_WIDE_INLINE u64 sub(u64 x, u64 y, u64& borrow) {
  const u64 d = x - y;
  const u64 b1 = static_cast<u64>(x < y);
  const u64 out = d - borrow;
  borrow = b1 | static_cast<u64>(d < borrow);
  return out;
}

// Leading zero bits of a non-zero x.
inline int clz(u64 x) {
#if !defined(ZELVOR_PORTABLE_WIDE) && (defined(__GNUC__) || defined(__clang__))
  return __builtin_clzll(x);
#elif ZELVOR_WIDE_MSVC_X64
  unsigned long index;
  _BitScanReverse64(&index, x);
  return 63 - static_cast<int>(index);
#else
  return portable::clz(x);
#endif
}

// (hi:lo) / d with hi < d, the remainder into rem. The compiler's 128-bit division is a library
// call that does not know the quotient fits a limb; x86-64 divides it in one instruction.
inline u64 div(u64 hi, u64 lo, u64 d, u64& rem) {
#if !defined(ZELVOR_PORTABLE_WIDE) && (defined(__GNUC__) || defined(__clang__)) && \
    defined(__x86_64__)
  u64 q;
  __asm__("divq %4" : "=a"(q), "=d"(rem) : "a"(lo), "d"(hi), "rm"(d));
  return q;
#elif ZELVOR_WIDE_INT128
  const u128 n = static_cast<u128>(hi) << 64 | lo;
  rem = static_cast<u64>(n % d);
  return static_cast<u64>(n / d);
#else
  return portable::div(hi, lo, d, rem);
#endif
}

// Numbers of `width` limbs, least significant first, as the big integers and the chain search
// keep them: the sign of a - b, and out = a - b for a >= b (out may be a).
inline int compare_n(const u64* a, const u64* b, std::size_t width) {
  for (std::size_t i = width; i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

inline void sub_n(const u64* a, const u64* b, u64* out, std::size_t width) {
  u64 borrow = 0;
  for (std::size_t i = 0; i < width; ++i) out[i] = sub(a[i], b[i], borrow);
}

}  // namespace zelvor::wide
