// The wire decoder alone: any bytes decode or stop, and what decodes re-encodes to exactly the
// same bytes (the format has one encoding per token stream). The result decoder too.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "stop.hpp"
#include "wire.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelvor;
  try {
    const Tokens tokens = wire::decode_input(data, size);
    const wire::Bytes again = wire::encode_input(tokens);
    FUZZ_CHECK(again == wire::Bytes(data, data + size));
  } catch (const Stop&) {
  }
  try {
    const wire::Result result = wire::decode_result(data, size);
    const wire::Bytes again = result.stopped ? wire::encode_stop_result(result.message)
                                             : wire::encode_tokens_result(result.tokens);
    FUZZ_CHECK(again == wire::Bytes(data, data + size));
  } catch (const Stop&) {
  }
  return 0;
}
