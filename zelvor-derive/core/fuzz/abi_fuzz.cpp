// Raw bytes through the C ABI, as the shim calls it: every input ends as a well-formed result,
// tokens or a stop, and nothing escapes or leaks.
#include <cstddef>
#include <cstdint>

#include "boundary/abi.hpp"
#include "boundary/wire.hpp"
#include "front/lexer.hpp"
#include "fuzz_check.hpp"
#include "text/stop.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelvor;
  wire::Result result = fuzz::run_core(data, size);
  if (result.stopped) {
    FUZZ_CHECK(!result.message.empty());
    // Past the decoder, nothing in the tokens may reach an internal error.
    bool decodes = true;
    try {
      wire::decode_input(data, size);
    } catch (const Stop&) {
      decodes = false;
    }
    FUZZ_CHECK(!decodes || result.message.rfind("internal error", 0) != 0);
  } else if (!fuzz::has_invisible_group(result.expansion.tokens)) {
    // The expansion is text the compiler can read back.
    FUZZ_CHECK(lex(print(result.expansion.tokens)) == result.expansion.tokens);
  }
  return 0;
}
