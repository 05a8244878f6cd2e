// The derive entry. The C ABI the Rust shim calls is in abi.hpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "expansion.hpp"
#include "tokens.hpp"

namespace zelvor {

// One derive invocation: the item's tokens in, the generated tokens (or a compile error) and
// their notes out. Throws Stop for the stops of the attribute and item checks.
Expansion prime_field(const Tokens& input);

}  // namespace zelvor
