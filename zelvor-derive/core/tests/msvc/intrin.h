// Stand-ins for the two MSVC intrinsics num/wide.hpp calls on x64, with MSVC's meaning, so that
// its MSVC branch compiles and runs on a host without MSVC (wide_msvc_check.cpp).
#pragma once

#include <cstdint>

inline std::uint64_t _umul128(std::uint64_t a, std::uint64_t b, std::uint64_t* hi) {
  const std::uint64_t a0 = a & 0xffffffffULL, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xffffffffULL, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffULL) + (p10 & 0xffffffffULL);
  *hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
  return (mid << 32) | (p00 & 0xffffffffULL);
}

inline unsigned char _BitScanReverse64(unsigned long* index, std::uint64_t mask) {
  if (mask == 0) return 0;
  unsigned long i = 63;
  while ((mask >> i) == 0) --i;
  *index = i;
  return 1;
}
