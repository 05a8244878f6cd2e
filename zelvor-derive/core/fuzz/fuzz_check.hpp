// Shared by the fuzz targets: a broken property aborts, so libFuzzer records the input.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "tokens.hpp"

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

}  // namespace zelvor::fuzz
