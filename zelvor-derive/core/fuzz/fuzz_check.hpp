// Shared by the fuzz targets: a broken property aborts, so libFuzzer records the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "boundary/abi.hpp"
#include "boundary/wire.hpp"
#include "text/stop.hpp"
#include "text/tokens.hpp"

#define FUZZ_CHECK(cond)                                                               \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

namespace zelvor::fuzz {

// Printing drops invisible delimiters, so only trees without them re-lex to themselves.
inline bool has_invisible_group(const Tokens& tokens) {
  for (const Token& t : tokens) {
    if (t.kind != TokenKind::Group) continue;
    if (t.delimiter == Delimiter::None || has_invisible_group(t.children)) return true;
  }
  return false;
}

// One call of the C ABI, as the shim makes it; the result must always decode.
using Entry = std::uint8_t* (*)(const std::uint8_t*, std::size_t, std::size_t*) noexcept;

inline wire::Result run_core(const std::uint8_t* data, std::size_t size,
                             Entry entry = zelvor_core_prime_field) {
  std::size_t out_len = 0;
  std::uint8_t* out = entry(data, size, &out_len);
  FUZZ_CHECK(out != nullptr);
  wire::Result result;
  try {
    result = wire::decode_result(out, out_len);
  } catch (const Stop&) {
    FUZZ_CHECK(!"the core's result does not decode");
  }
  zelvor_core_free(out, out_len);
  return result;
}

}  // namespace zelvor::fuzz
