// The C ABI the Rust shim calls: the only way into the core from outside C++.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Runs `zelvor::prime_field` on a wire-encoded input (wire.hpp). Returns a wire-encoded result
// allocated by the core, either tokens and their notes or a stop, and stores its size in
// `*output_len`; free it with `zelvor_core_free`. Every exception becomes a stop: nothing is
// thrown across this boundary. Returns nullptr (and stores 0) only when not even the stop
// message could be allocated.
std::uint8_t* zelvor_core_prime_field(const std::uint8_t* input, std::size_t input_len,
                                      std::size_t* output_len) noexcept;

// The same for `zelvor::prime_field_extras`, the companion derive.
std::uint8_t* zelvor_core_prime_field_extras(const std::uint8_t* input, std::size_t input_len,
                                             std::size_t* output_len) noexcept;

// Releases a buffer returned by `zelvor_core_prime_field` or `zelvor_core_prime_field_extras`;
// `len` is the size it reported.
void zelvor_core_free(std::uint8_t* buffer, std::size_t len) noexcept;
}
