// Golden comparisons: expected Rust text is lexed and compared token by token.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "tokens.hpp"

namespace zelvor::testing {

inline ::testing::AssertionResult TokensMatch(const Tokens& actual, std::string_view expected) {
  Tokens want = lex(expected);
  if (same_tokens(actual, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\n  actual:   " << print(actual) << "\n  expected: " << print(want);
}

}  // namespace zelvor::testing

#define EXPECT_TOKENS(actual, expected) \
  EXPECT_TRUE(::zelvor::testing::TokensMatch((actual), (expected)))
