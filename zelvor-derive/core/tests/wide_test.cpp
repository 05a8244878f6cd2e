// The double-limb steps, both the standard forms in wide::portable and the ones the build
// dispatches to, against the compiler's 128-bit integer on edge values and random ones.
#include "num/wide.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#if defined(__SIZEOF_INT128__)

namespace {

using zelvor::wide::u64;
__extension__ using Ref = unsigned __int128;

u64 lo_of(Ref v) { return static_cast<u64>(v); }
u64 hi_of(Ref v) { return static_cast<u64>(v >> 64); }

// Values at the edges of the 32-bit halves and of the limb, then random ones of every bit
// length, so both halves and the carries between them are exercised.
std::vector<u64> sample_values() {
  std::vector<u64> v = {0,
                        1,
                        2,
                        3,
                        0x7fffffffULL,
                        0x80000000ULL,
                        0xffffffffULL,
                        0x100000000ULL,
                        0x100000001ULL,
                        0xffffffff00000000ULL,
                        0x80000000ffffffffULL,
                        0x7fffffff80000000ULL,
                        0x7fffffffffffffffULL,
                        0x8000000000000000ULL,
                        0x8000000000000001ULL,
                        0xfffffffffffffffeULL,
                        0xffffffffffffffffULL};
  std::mt19937_64 rng(20261221);
  for (int i = 0; i < 200; ++i) v.push_back(rng() >> (rng() % 64));
  return v;
}

TEST(WideTest, ProductAndMultiplyAccumulate) {
  const std::vector<u64> values = sample_values();
  for (u64 x : values) {
    for (u64 y : values) {
      const Ref p = static_cast<Ref>(x) * y;
      u64 hi = 0;
      ASSERT_EQ(zelvor::wide::portable::mul(x, y, hi), lo_of(p)) << x << " * " << y;
      ASSERT_EQ(hi, hi_of(p)) << x << " * " << y;
      hi = 0;
      ASSERT_EQ(zelvor::wide::mul(x, y, hi), lo_of(p)) << x << " * " << y;
      ASSERT_EQ(hi, hi_of(p)) << x << " * " << y;
    }
  }
  // t + x * y + carry, with the largest sum 2^128 - 1 among them.
  std::mt19937_64 rng(7);
  for (u64 x : values) {
    for (u64 y : values) {
      for (u64 t : {u64{0}, ~u64{0}, static_cast<u64>(rng())}) {
        for (u64 c : {u64{0}, u64{1}, ~u64{0}, static_cast<u64>(rng())}) {
          const Ref want = static_cast<Ref>(x) * y + t + c;
          u64 carry = c;
          ASSERT_EQ(zelvor::wide::portable::mac(t, x, y, carry), lo_of(want));
          ASSERT_EQ(carry, hi_of(want)) << t << " + " << x << " * " << y << " + " << c;
          carry = c;
          ASSERT_EQ(zelvor::wide::mac(t, x, y, carry), lo_of(want));
          ASSERT_EQ(carry, hi_of(want)) << t << " + " << x << " * " << y << " + " << c;
        }
      }
    }
  }
}

TEST(WideTest, AddAndSubtractWithCarry) {
  const std::vector<u64> values = sample_values();
  for (u64 x : values) {
    for (u64 y : values) {
      for (u64 c : {u64{0}, u64{1}}) {
        const Ref sum = static_cast<Ref>(x) + y + c;
        u64 carry = c;
        ASSERT_EQ(zelvor::wide::portable::add(x, y, carry), lo_of(sum));
        ASSERT_EQ(carry, hi_of(sum)) << x << " + " << y << " + " << c;
        carry = c;
        ASSERT_EQ(zelvor::wide::add(x, y, carry), lo_of(sum));
        ASSERT_EQ(carry, hi_of(sum)) << x << " + " << y << " + " << c;

        const Ref subtrahend = static_cast<Ref>(y) + c;
        u64 borrow = c;
        ASSERT_EQ(zelvor::wide::sub(x, y, borrow), static_cast<u64>(x - y - c));
        ASSERT_EQ(borrow, static_cast<u64>(x < subtrahend)) << x << " - " << y << " - " << c;
      }
    }
  }
}

TEST(WideTest, LeadingZeros) {
  EXPECT_EQ(zelvor::wide::portable::clz(0), 64);
  for (int bit = 0; bit < 64; ++bit) {
    const u64 top = u64{1} << bit;
    for (u64 x : {top, top | (top - 1), top | 1}) {
      ASSERT_EQ(zelvor::wide::portable::clz(x), 63 - bit) << x;
      ASSERT_EQ(zelvor::wide::clz(x), 63 - bit) << x;
    }
  }
  for (u64 x : sample_values()) {
    if (x == 0) continue;
    ASSERT_EQ(zelvor::wide::portable::clz(x), __builtin_clzll(x)) << x;
    ASSERT_EQ(zelvor::wide::clz(x), __builtin_clzll(x)) << x;
  }
}

// (hi:lo) / d for every d with high limbs at 0, d - 1 (the largest quotients, where the digit
// estimates need their corrections), d / 2 and a random value below d.
TEST(WideTest, TwoLimbsByOne) {
  const std::vector<u64> values = sample_values();
  std::mt19937_64 rng(11);
  for (u64 d : values) {
    if (d == 0) continue;
    for (u64 hi : {u64{0}, d - 1, d / 2, static_cast<u64>(rng() % d)}) {
      for (u64 lo : values) {
        const Ref n = static_cast<Ref>(hi) << 64 | lo;
        const u64 want_q = static_cast<u64>(n / d);
        const u64 want_r = static_cast<u64>(n % d);
        u64 rem = 0;
        ASSERT_EQ(zelvor::wide::portable::div(hi, lo, d, rem), want_q)
            << hi << ":" << lo << " / " << d;
        ASSERT_EQ(rem, want_r) << hi << ":" << lo << " / " << d;
        rem = 0;
        ASSERT_EQ(zelvor::wide::div(hi, lo, d, rem), want_q) << hi << ":" << lo << " / " << d;
        ASSERT_EQ(rem, want_r) << hi << ":" << lo << " / " << d;
      }
    }
  }
}

}  // namespace

#endif
