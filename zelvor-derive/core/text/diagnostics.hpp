// What a derive reports besides its items: the compile error that replaces them, and warnings,
// collected as the stages find them and rendered once (emit/diagnostics.hpp) into the tokens
// that report them to the compiler and the notes that report them to tools. A stop is not
// collected: it abandons the expansion (text/stop.hpp) and is caught once, at the C ABI.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/span.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// A compile error: the message and the piece of the input it is attached to, by the spans of
// the piece's first and last tokens.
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

// A warning the derive expands with, at the literal of the helper attribute `attr` it is about.
struct Warning {
  std::string attr;
  SpanId span = kCallSite;
  std::string text;
};

// One derive invocation's diagnostics, in the order found.
class Diagnostics {
 public:
  // The compile error that replaces the expansion. The checks stop at their first failure, so
  // there is one; a later one would be passed over.
  void error(CompileError error) {
    if (!error_) error_ = std::move(error);
  }
  void warning(Warning warning) { warnings_.push_back(std::move(warning)); }

  bool failed() const { return error_.has_value(); }
  const std::optional<CompileError>& compile_error() const { return error_; }
  const std::vector<Warning>& warnings() const { return warnings_; }

 private:
  std::optional<CompileError> error_;
  std::vector<Warning> warnings_;
};

// One report of an expansion, at the span it points at. The compiler learns each from the
// tokens themselves (a `compile_error!`, a use of a deprecated item); zelvor-expand prints the
// notes instead of reading the tokens back.
struct Note {
  enum class Level : std::uint8_t { Error = 0, Warning = 1 };
  Level level;
  SpanId span;
  std::string text;
};

// What a derive returns: the tokens the compiler appends, and the notes that say, for tools,
// what those tokens report and where.
struct Expansion {
  Tokens tokens;
  // The compile error that is the whole output, or one warning per warning item, in output
  // order.
  std::vector<Note> notes;
};

}  // namespace zelvor
