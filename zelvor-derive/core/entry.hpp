// The derive entry and the C ABI the Rust shim calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tokens.hpp"

namespace zelvor {

// One derive invocation: the item's tokens in, the generated tokens (or a compile error) out.
// Throws Stop for the stops of the attribute and item checks.
Tokens prime_field(const Tokens& input);

}  // namespace zelvor

extern "C" {

// Runs `prime_field` on a wire-encoded token stream. Always returns a buffer allocated by the
// core (free it with `zelvor_core_free`): a wire-encoded result, either tokens or a stop
// message. Never throws, never aborts.
std::uint8_t* zelvor_core_prime_field(const std::uint8_t* input, std::size_t input_len,
                                      std::size_t* output_len) noexcept;
void zelvor_core_free(std::uint8_t* buffer, std::size_t len) noexcept;

}
