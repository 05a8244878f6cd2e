// The golden comparison's rewriting under ZELVOR_BLESS: which literal of a test's source it
// replaces, and that what it writes compares equal to the tokens it was given.
#include "golden.hpp"

#include <gtest/gtest.h>

#include <string>

#include "front/lexer.hpp"

namespace zelvor {
namespace {

using testing::find_golden;
using testing::golden_literal;
using testing::read_literal;

// The source with the golden found for (line, expected) replaced by `with`, or "none".
std::string replaced(const std::string& source, int line, std::string_view expected,
                     const std::string& with) {
  auto site = find_golden(source, line, expected);
  if (!site) return "none";
  std::string out = source;
  out.replace(site->from, site->end - site->from, with);
  return out;
}

TEST(GoldenBless, FindsTheLoneLiteralOfTheNearestCall) {
  const std::string source =
      "TEST(A, B) {\n"
      "  EXPECT_TOKENS(f(x, \"a\"), \"fn a ( )\");\n"
      "  EXPECT_TOKENS(g({1, 2}), R\"rs(\n"
      "    struct S;\n"
      "  )rs\");\n"
      "  EXPECT_TOKENS(h(), \"fn a ( )\");\n"
      "  EXPECT_TOKENS(h(), computed(\"fn a ( )\"));\n"
      "  EXPECT_TOKENS(h(), \"fn a\" \" ( )\");\n"
      "}\n";
  // Commas and literals inside the first argument are stepped over; of two equal literals the
  // one nearest the line is taken, and joined literals count as one.
  EXPECT_EQ(replaced(source, 2, "fn a ( )", "X"),
            "TEST(A, B) {\n  EXPECT_TOKENS(f(x, \"a\"), X);\n" +
                source.substr(source.find("  EXPECT_TOKENS(g")));
  EXPECT_NE(replaced(source, 6, "fn a ( )", "X")
                .find("EXPECT_TOKENS(h(), X);\n  EXPECT_TOKENS(h(), computed"),
            std::string::npos);
  EXPECT_NE(replaced(source, 3, "\n    struct S;\n  ", "X").find("EXPECT_TOKENS(g({1, 2}), X);"),
            std::string::npos);
  EXPECT_NE(replaced(source, 8, "fn a ( )", "X").find("EXPECT_TOKENS(h(), X);\n}"),
            std::string::npos);
  EXPECT_EQ(find_golden(source, 3, "\n    struct S;\n  ")->indent, 2u);
  // An expectation computed by the test is no literal to rewrite.
  EXPECT_EQ(replaced(source, 7, "other", "X"), "none");
  EXPECT_EQ(replaced("EXPECT_TOKENS(a, b);", 1, "b", "X"), "none");
}

TEST(GoldenBless, WritesALiteralOfTheSameTokens) {
  for (const char* text :
       {"[8u64,]", "fn f(x: &str) -> u8 { let s = \"a\\\"b\"; 0 }",
        "impl ::core::hash::Hash for Fp { fn hash<H: ::core::hash::Hasher>(&self, state: &mut H) "
        "{ ::zelvor::derive::extras::hash(self, state) } } impl<'a> Tr for &'a Fp {}",
        "r0: u64, mut r1: u64"}) {
    const Tokens tokens = lex(text);
    const std::string literal = golden_literal(tokens, 4);
    auto value = read_literal(literal, 0);
    ASSERT_TRUE(value) << literal;
    EXPECT_EQ(value->end, literal.size()) << literal;
    EXPECT_EQ(lex(value->value), tokens) << literal;
  }
}

}  // namespace
}  // namespace zelvor
