// Golden comparisons: expected Rust text is lexed and compared token by token.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "front/lexer.hpp"
#include "text/tokens.hpp"

namespace zelvor::testing {

// Spells out a token tree independently of print(): `id:x`, `raw:x`, `p:+` (alone), `p:+j`
// (joint), `lit:text`, and groups as `( … )`, `[ … ]`, `{ … }`, `<none … >`.
inline std::string dump(const Tokens& tokens);

inline std::string dump_one(const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident:
      return (t.raw ? "raw:" : "id:") + t.text;
    case TokenKind::Punct:
      return "p:" + t.text + (t.spacing == Spacing::Joint ? "j" : "");
    case TokenKind::Literal:
      return "lit:" + t.text;
    case TokenKind::Group: {
      const char* open[] = {"(", "{", "[", "<none"};
      const char* close[] = {")", "}", "]", ">"};
      auto d = static_cast<int>(t.delimiter);
      std::string inner = dump(t.children);
      return std::string(open[d]) + (inner.empty() ? "" : " " + inner) + " " + close[d];
    }
  }
  return "?";
}

inline std::string dump(const Tokens& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += ' ';
    out += dump_one(t);
  }
  return out;
}

// True when both sequences are structurally equal (spans ignored).
inline bool same_tokens(const Tokens& a, const Tokens& b) { return a == b; }

inline ::testing::AssertionResult TokensMatch(const Tokens& actual, std::string_view expected) {
  Tokens want = lex(expected);
  if (same_tokens(actual, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\n  actual:   " << print(actual) << "\n  expected: " << print(want);
}

}  // namespace zelvor::testing

#define EXPECT_TOKENS(actual, expected) \
  EXPECT_TRUE(::zelvor::testing::TokensMatch((actual), (expected)))
