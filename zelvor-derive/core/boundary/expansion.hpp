// What a derive returns: the tokens the compiler appends, and the notes that say, for tools,
// what those tokens report and where.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/span.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// One report of an expansion, at the span it points at. The compiler learns each from the
// tokens themselves (a `compile_error!`, a use of a deprecated item); zelvor-expand prints the
// notes instead of reading the tokens back.
struct Note {
  enum class Level : std::uint8_t { Error = 0, Warning = 1 };
  Level level;
  SpanId span;
  std::string text;
};

struct Expansion {
  Tokens tokens;
  // The compile error that is the whole output, or one warning per warning item, in output
  // order.
  std::vector<Note> notes;
};

}  // namespace zelvor
