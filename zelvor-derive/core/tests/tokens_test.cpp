/*
 * Exercises tokens on their own: how they print, when two are equal, and the builders for
 * literals, temporaries and token lists. Inputs come from the lexer or from the Token factories,
 * and results are compared as text or as structure. Equality ignores spans, so the tests that care
 * about a span check it separately.
 */
#include "text/tokens.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/lexer.hpp"
#include "golden.hpp"

namespace zelvor {
namespace {

using testing::dump;

TEST(TokensTest, PrintSpacesTokensExceptAfterJointPunct) {
  // The first `:` of `::` and the `-` of `->` are joint, so they print against the next punct; an
  // Alone punct is followed by a space even where the source had none.
  EXPECT_EQ(print(lex("a::b(c, &d) -> [u8; 4usize] { 'x' }")),
            "a :: b (c , & d) -> [u8 ; 4usize] {'x'}");
  EXPECT_EQ(print(lex("&'a r#fn")), "& 'a r#fn");
  EXPECT_EQ(print(lex("/// d")), "# [doc = r\" d\"]");
  // A group with no visible delimiter prints as its children alone, with nothing to mark where it
  // begins or ends.
  Tokens none = {Token::ident("a"),
                 Token::group(Delimiter::None, {Token::ident("b"), Token::punct('+')}),
                 Token::ident("c")};
  EXPECT_EQ(print(none), "a b + c");
}

TEST(TokensTest, EqualityIsStructuralAndIgnoresSpans) {
  EXPECT_EQ(Token::ident("a", 5), Token::ident("a", 9));
  // The raw flag counts: `a` and `r#a` are different tokens.
  EXPECT_NE(Token::ident("a"), Token::ident("a", kCallSite, true));
  EXPECT_NE(Token::ident("a"), Token::ident("b"));
  EXPECT_NE(Token::ident("x"), Token::literal("x"));
  EXPECT_NE(Token::punct(':', Spacing::Joint), Token::punct(':', Spacing::Alone));
  EXPECT_EQ(Token::punct(':', Spacing::Joint, 3), Token::punct(':', Spacing::Joint, 4));
  EXPECT_NE(Token::literal("1"), Token::literal("1u64"));
  Tokens kids = {Token::ident("x")};
  EXPECT_NE(Token::group(Delimiter::Parenthesis, kids), Token::group(Delimiter::Bracket, kids));
  EXPECT_EQ(Token::group(Delimiter::Brace, kids, 1), Token::group(Delimiter::Brace, kids, 2));
  EXPECT_NE(Token::group(Delimiter::Brace, kids), Token::group(Delimiter::Brace, {}));
  SpanTable spans;
  EXPECT_TRUE(testing::same_tokens(lex("f(x, 'a)", &spans), lex("f ( x , 'a )")));
  EXPECT_FALSE(testing::same_tokens(lex("f(x)"), lex("f(x,)")));
}

TEST(TokensTest, LiteralHelpers) {
  // A raw string gets one `#` more than the longest run of them right after a quote: `x"#y` has a
  // run of one, so two are used. The nul case passes its length, 4, since a plain C string would
  // end at the first byte.
  const std::pair<Token, const char*> cases[] = {
      {usize_lit(4), "4usize"},
      {usize_lit(0), "0usize"},
      {u64_lit(8), "8u64"},
      {u64_lit(18446744073709551615u), "18446744073709551615u64"},
      {u32_lit(61), "61u32"},
      {u8_lit(255), "255u8"},
      {unsuffixed_lit(0), "0"},
      {unsuffixed_lit(63), "63"},
      {string_lit("0x11"), "\"0x11\""},
      {string_lit("{:02x}"), "\"{:02x}\""},
      {string_lit("a\"b\\c\n\r\t"), "\"a\\\"b\\\\c\\n\\r\\t\""},
      {string_lit(std::string("\0\x01\x1f\x7f", 4)), "\"\\0\\u{1}\\u{1f}\\u{7f}\""},
      {string_lit("é'"), "\"é'\""},
      {raw_string_lit(" text"), "r\" text\""},
      {raw_string_lit(""), "r\"\""},
      {raw_string_lit("a\"b"), "r#\"a\"b\"#"},
      {raw_string_lit("x\"#y"), "r##\"x\"#y\"##"},
      {raw_string_lit("#\"#"), "r##\"#\"#\"##"},
  };
  for (const auto& [token, text] : cases) {
    EXPECT_EQ(token.kind, TokenKind::Literal);
    EXPECT_EQ(token.text, text);
    EXPECT_EQ(token.span, kCallSite);
    // The text is a literal the lexer reads back as exactly one token.
    Tokens back = lex(token.text);
    ASSERT_EQ(back.size(), 1u) << text;
    EXPECT_EQ(back[0], token);
  }
}

// Decimal, without padding, at the call site: the reduction's words and a chain's temporaries.
TEST(TokensTest, TempNames) {
  const std::pair<Token, const char*> cases[] = {
      {get_temp('r', 0), "r0"},       {get_temp('r', 9), "r9"}, {get_temp('r', 10), "r10"},
      {get_temp('r', 17), "r17"},     {get_temp('t', 0), "t0"}, {get_temp('t', 7), "t7"},
      {get_temp('t', 1230), "t1230"},
  };
  for (const auto& [token, text] : cases) {
    EXPECT_TOKENS(Tokens{token}, text);
    // Equality leaves spans out, so the call site needs a check of its own.
    EXPECT_EQ(token.span, kCallSite);
  }
}

TEST(TokensTest, AppendAndJoinCommas) {
  Tokens out;
  append(out, lex("a b"));
  append(out, lex("c"));
  append(out, {});
  EXPECT_TOKENS(out, "a b c");
  // Commas go between the lists and none follows the last; concat puts nothing between its lists,
  // and an empty one leaves no trace.
  EXPECT_TOKENS(join_commas({lex("self.0[0usize]"), lex("0"), lex("x + y")}),
                "self.0[0usize], 0, x + y");
  EXPECT_TOKENS(concat({lex("a b"), {}, lex("{ c }"), lex("d")}), "a b { c } d");
  EXPECT_TRUE(concat({}).empty());
  EXPECT_TOKENS(join_commas({lex("a")}), "a");
  EXPECT_TRUE(join_commas({}).empty());
}

}  // namespace
}  // namespace zelvor
