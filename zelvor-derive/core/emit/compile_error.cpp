// A compile error as the tokens of `compile_error!`, spanned over the piece it is about.
#include "emit/compile_error.hpp"

#include <utility>

#include "text/template.hpp"

namespace zelvor {

Tokens compile_error(const CompileError& error) {
  Token text = string_lit(error.message);
  text.span = error.last;
  // The macro's name and `!` at the start of the piece, its braces and message at the end.
  Tokens out = quote("compile_error! { $message }", {{"message", std::move(text)}});
  out[0].span = error.first;
  out[1].span = error.first;
  out[2].span = error.last;
  return out;
}

}  // namespace zelvor
