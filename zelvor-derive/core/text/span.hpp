// Span ids: where in the derive's input a token, a stop or a note points.
#pragma once

#include <cstdint>

namespace zelvor {

// Span ids index the caller's span table; 0 is the call site of the derive.
using SpanId = std::uint32_t;
constexpr SpanId kCallSite = 0;

}  // namespace zelvor
