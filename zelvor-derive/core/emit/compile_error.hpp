// The tokens that report a compile error.
#pragma once

#include "text/diagnostics.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// `compile_error! { "message" }`: the first span on the identifier and `!`, the last on the
// group and the literal, so that the compiler reports the message over the whole piece.
Tokens compile_error(const CompileError& error);

}  // namespace zelvor
