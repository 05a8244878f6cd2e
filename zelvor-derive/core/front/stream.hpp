// A read position inside one level of token trees, shared by the item parser and the reader of
// attributes as meta items.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/tokens.hpp"

namespace zelvor {

// A read position inside one level of token trees: [pos, end) of `tokens`.
struct Stream {
  const Tokens& tokens;
  std::size_t pos;
  std::size_t end;

  bool at_end() const { return pos >= end; }
  // The token `ahead` places on, or nullptr past the end.
  const Token* peek(std::size_t ahead = 0) const {
    return pos + ahead < end ? &tokens[pos + ahead] : nullptr;
  }
  bool peek_punct(char c, std::size_t ahead = 0) const {
    const Token* t = peek(ahead);
    return t != nullptr && t->is_punct(c);
  }
  bool peek_ident(std::string_view name, std::size_t ahead = 0) const {
    const Token* t = peek(ahead);
    return t != nullptr && t->is_ident(name);
  }
  // `::` starting here (a joint `:` followed by `:`).
  bool peek_path_sep(std::size_t ahead = 0) const {
    const Token* t = peek(ahead);
    return t != nullptr && t->is_punct(':') && t->spacing == Spacing::Joint &&
           peek_punct(':', ahead + 1);
  }
  Tokens slice(std::size_t from, std::size_t to) const {
    return Tokens(tokens.begin() + static_cast<std::ptrdiff_t>(from),
                  tokens.begin() + static_cast<std::ptrdiff_t>(to));
  }
};

}  // namespace zelvor
