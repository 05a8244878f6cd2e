// The lexer on any bytes: it lexes or stops with a position; what it lexes prints as text that
// lexes back to the same tokens, passes the wire decoder's checks, and every span id it hands
// out is in its table.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "boundary/wire.hpp"
#include "front/lexer.hpp"
#include "fuzz_check.hpp"
#include "text/stop.hpp"
#include "text/tokens.hpp"

namespace {

void check_spans(const zelvor::Tokens& tokens, std::size_t table_size) {
  for (const zelvor::Token& t : tokens) {
    FUZZ_CHECK(t.span >= 1 && t.span <= table_size);
    check_spans(t.children, table_size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelvor;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SpanTable spans;
  Tokens tokens;
  try {
    tokens = lex(text, &spans);
  } catch (const Stop& stop) {
    FUZZ_CHECK(stop.message().rfind("cannot lex Rust text at ", 0) == 0);
    return 0;
  }
  check_spans(tokens, spans.size());
  const std::string printed = print(tokens);
  Tokens again;
  try {
    again = lex(printed);
  } catch (const Stop&) {
    FUZZ_CHECK(!"printed tokens do not lex");
  }
  FUZZ_CHECK(again == tokens);
  // What lexes can travel: it encodes, and decodes to the same tokens.
  try {
    const wire::Bytes bytes = wire::encode_input(tokens);
    FUZZ_CHECK(wire::decode_input(bytes.data(), bytes.size()) == tokens);
  } catch (const Stop&) {
    FUZZ_CHECK(!"lexed tokens do not travel");
  }
  return 0;
}
