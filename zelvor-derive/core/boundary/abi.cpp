/*
 * Runs a derive entry on a byte buffer and returns encoded bytes, with no C++ type or exception
 * reaching the caller. Both exported entries go through `call`: `run` decodes, expands and
 * encodes, then `copy_out` puts the bytes in an array the caller owns until `zelvor_core_free`.
 * Failures are caught at two levels, `run` for the work itself and `call` for encoding the stop.
 */
#include "boundary/abi.hpp"

#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "boundary/entry.hpp"
#include "boundary/wire.hpp"
#include "text/stop.hpp"

namespace {

using zelvor::wire::Bytes;

using Entry = zelvor::Expansion (*)(const zelvor::Tokens&);

// The whole call of one entry, with every failure turned into a stop result.
Bytes run(Entry entry, const std::uint8_t* input, std::size_t input_len) {
  try {
    const zelvor::Tokens item = zelvor::wire::decode_input(input, input_len);
    return zelvor::wire::encode_tokens_result(entry(item));
  } catch (const zelvor::Stop& stop) {
    return zelvor::wire::encode_stop_result(stop.message(), stop.span());
  } catch (const std::bad_alloc&) {
    return zelvor::wire::encode_stop_result("internal error: out of memory");
  } catch (const std::exception& e) {
    return zelvor::wire::encode_stop_result(std::string("internal error: ") + e.what());
  } catch (...) {
    return zelvor::wire::encode_stop_result("internal error: unknown exception");
  }
}

std::uint8_t* copy_out(const Bytes& bytes, std::size_t* output_len) {
  auto* buffer = new (std::nothrow) std::uint8_t[bytes.size()];
  // `*output_len` is left alone here, so it keeps the 0 that `call` stored.
  if (buffer == nullptr) return nullptr;
  std::memcpy(buffer, bytes.data(), bytes.size());
  *output_len = bytes.size();
  return buffer;
}

// The result buffer of one entry's call; nothing is thrown out of it.
std::uint8_t* call(Entry entry, const std::uint8_t* input, std::size_t input_len,
                   std::size_t* output_len) noexcept {
  // Stands in for a null `output_len`, so later writes need no check.
  std::size_t dummy = 0;
  if (output_len == nullptr) output_len = &dummy;
  *output_len = 0;
  try {
    return copy_out(run(entry, input, input_len), output_len);
  } catch (...) {
    // Encoding the stop itself failed (out of memory): try the shortest possible result.
  }
  try {
    return copy_out(zelvor::wire::encode_stop_result("internal error: out of memory"), output_len);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

extern "C" std::uint8_t* zelvor_core_prime_field(const std::uint8_t* input, std::size_t input_len,
                                                 std::size_t* output_len) noexcept {
  return call(zelvor::prime_field, input, input_len, output_len);
}

extern "C" std::uint8_t* zelvor_core_prime_field_extras(const std::uint8_t* input,
                                                        std::size_t input_len,
                                                        std::size_t* output_len) noexcept {
  return call(zelvor::prime_field_extras, input, input_len, output_len);
}

extern "C" void zelvor_core_free(std::uint8_t* buffer, std::size_t /*len*/) noexcept {
  // Pairs with the `new[]` in `copy_out`; null is a no-op.
  delete[] buffer;
}
