// Compiles num/wide.hpp as MSVC on x64 sees it (_MSC_VER and _M_X64, no GCC or Clang macros,
// no 128-bit integer; the intrinsics from intrin.h beside this file) and checks its product,
// multiply-accumulate, leading zeros and division against the standard forms.
// Built and run by scripts/build-config-check.
#include <cstdio>

#include "num/wide.hpp"

static_assert(ZELVOR_WIDE_MSVC_X64 == 1, "the MSVC branch is compiled");
static_assert(ZELVOR_WIDE_INT128 == 0 && ZELVOR_WIDE_ASM_MUL == 0, "and no other");

int main() {
  using zelvor::wide::u64;
  namespace wide = zelvor::wide;
  const u64 values[] = {
      0, 1, 3, 0xffffffffULL, 0x100000000ULL, 0x123456789abcdef0ULL, 0x8000000000000000ULL, ~0ULL};
  int wrong = 0;
  for (u64 x : values) {
    for (u64 y : values) {
      u64 hi = 0, want_hi = 0;
      const u64 lo = wide::mul(x, y, hi);
      const u64 want_lo = wide::portable::mul(x, y, want_hi);
      wrong += lo != want_lo || hi != want_hi;
      u64 carry = y, want_carry = y;
      const u64 acc = wide::mac(x, y, x, carry);
      const u64 want_acc = wide::portable::mac(x, y, x, want_carry);
      wrong += acc != want_acc || carry != want_carry;
      if (y != 0) {
        u64 rem = 0, want_rem = 0;
        const u64 hi_part = x % y;
        wrong += wide::div(hi_part, x, y, rem) != wide::portable::div(hi_part, x, y, want_rem) ||
                 rem != want_rem;
      }
    }
    if (x != 0) wrong += wide::clz(x) != wide::portable::clz(x);
  }
  if (wrong != 0) std::printf("wide_msvc_check: %d wrong results\n", wrong);
  return wrong == 0 ? 0 : 1;
}
