// The wire decoder alone: any bytes decode or stop, and an input that decodes re-encodes to
// exactly the same bytes (the format has one encoding per token stream). The result decoder
// too, where the encoder's texts are the one encoding.
#include <cstddef>
#include <cstdint>

#include "boundary/wire.hpp"
#include "fuzz_check.hpp"
#include "text/stop.hpp"

namespace {

// Structural equality plus spans, which operator== leaves out.
bool same_with_spans(const zelvor::Tokens& a, const zelvor::Tokens& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] || a[i].span != b[i].span) return false;
    if (!same_with_spans(a[i].children, b[i].children)) return false;
  }
  return true;
}

}  // namespace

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
    if (result.stopped) {
      FUZZ_CHECK(wire::encode_stop_result(result.message, result.span) ==
                 wire::Bytes(data, data + size));
    } else {
      // A result's texts can be written in many ways, the encoder's in one: what it writes
      // decodes to the same tokens and spans, and writes again to the same bytes.
      const wire::Bytes again = wire::encode_tokens_result(result.expansion);
      const wire::Result back = wire::decode_result(again.data(), again.size());
      FUZZ_CHECK(same_with_spans(back.expansion.tokens, result.expansion.tokens));
      FUZZ_CHECK(wire::encode_tokens_result(back.expansion) == again);
    }
  } catch (const Stop&) {
  }
  return 0;
}
