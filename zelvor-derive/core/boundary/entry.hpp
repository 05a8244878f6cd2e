// The derive entry. The C ABI the Rust shim calls is in abi.hpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/diagnostics.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// One derive invocation: the item's tokens in, the generated tokens (or a compile error) and
// their notes out. Throws Stop for the stops of the attribute and item checks.
Expansion prime_field(const Tokens& input);

// One invocation of the companion derive `PrimeFieldExtras`: the same item, the same three
// attributes read the same way, and its own `PrimeFieldExtrasSkip`. Where the main derive would
// stop it returns nothing, since that derive reports the stop; where the main derive returns a
// compile error it returns the same one. Throws Stop for a malformed `PrimeFieldExtrasSkip`.
Expansion prime_field_extras(const Tokens& input);

}  // namespace zelvor
