// A compile error: what the derive reports, instead of expanding, about a struct it cannot
// derive for.
#pragma once

#include <string>
#include <utility>

#include "text/span.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// The message and the piece of the input it is attached to, by the spans of the piece's first
// and last tokens.
struct CompileError {
  std::string message;
  SpanId first = kCallSite;
  SpanId last = kCallSite;
};

// The error over `piece` (the call site for an empty one).
inline CompileError compile_error_over(std::string message, const Tokens& piece) {
  if (piece.empty()) return {std::move(message), kCallSite, kCallSite};
  return {std::move(message), piece.front().span, piece.back().span};
}

}  // namespace zelvor
