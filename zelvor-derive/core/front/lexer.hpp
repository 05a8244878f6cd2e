// The lexer: Rust source text to token trees, as the compiler would lex it for a macro.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/chars.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// Line and column (1-based, columns in characters as the compiler counts them) of the first
// character of each span the lexer assigned; entry i describes span id i + 1.
struct SourcePos {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};
using SpanTable = std::vector<SourcePos>;

// Lexes Rust source text into token trees. With `spans`, every token gets a fresh span id
// (recorded with its position); without, every token is at the call site. Doc comments become
// `#[doc = r"…"]` (or `#![doc = …]` for inner ones) carrying the comment's span. A text that
// does not lex (including text that is not UTF-8 and groups nested deeper than
// kMaxGroupDepth) throws Stop with a message naming the line and column.
Tokens lex(std::string_view source, SpanTable* spans = nullptr);

// The placeholders and groups of a template's text in the order a fill meets them, gathered
// while the text is lexed: which name each placeholder has and whether it is that name's last
// (where a movable fragment is moved rather than copied); how many placeholders and groups lie
// inside each group, so a group without placeholders is taken whole, and how many it holds
// directly.
struct TemplateIndex {
  struct Slot {
    std::uint32_t name;
    bool last;
  };
  struct Group {
    std::uint32_t slots;
    std::uint32_t groups;
    std::uint32_t direct;
  };
  std::vector<std::string> names;
  std::vector<Slot> slots;
  std::vector<Group> groups;
  std::uint32_t top_direct = 0;
};

// Lexes template text as lex() does, all tokens at the call site, with each `$name` one punct
// token (blanks and comments may stand between `$` and the name), and indexes it. A `$` that
// no name follows throws Stop.
Tokens lex_template(std::string_view rust_template, TemplateIndex& index);

// Placeholder names are a few characters: compared inline rather than through memcmp.
inline bool same_name(std::string_view a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace zelvor
