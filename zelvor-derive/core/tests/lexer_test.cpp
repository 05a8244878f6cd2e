/*
 * Checks the lexer by turning Rust source into token trees and comparing them, as compact text,
 * with a table of expected dumps. The same table then drives a round trip, in which printing the
 * tokens and lexing the result must give equal tokens, so a new row is tested both ways. Separate
 * tests cover span ids, which count from one in source order and index a table the caller may pass
 * in, and fall back to the call site without one. Malformed input must end in a Stop whose message
 * starts from a line and column.
 */
#include "front/lexer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden.hpp"
#include "text/stop.hpp"

namespace zelvor {
namespace {

using testing::dump;
using testing::dump_one;

struct LexCase {
  const char* source;
  const char* expected;
};

// In the dumps a `j` after a punctuation character means joint: the next character follows
// directly and continues the punctuation. `->` is `p:-j p:>`, whereas in `+//c` and a newline
// before the next `+` the comment separates them and neither is joint. A dot joins a number only
// if what follows allows it, so `1..2` and `1.max(2)` keep the integer `1`, while `x.0.1` yields
// the single literal `0.1`. Doc text gets one more `#` than the longest run after a quote in it:
// text containing `"##` needs three.
const LexCase kLexCases[] = {
    // Identifiers and keywords.
    {"foo _ _x match Self", "id:foo id:_ id:_x id:match id:Self"},
    {"r#match r#foo", "raw:match raw:foo"},
    {"r b br c cr rb", "id:r id:b id:br id:c id:cr id:rb"},
    {"é über x9é", "id:é id:über id:x9é"},
    // Punctuation spacing.
    {"a::b", "id:a p::j p:: id:b"},
    {"-> => <= >>= ..=", "p:-j p:> p:=j p:> p:<j p:= p:>j p:>j p:= p:.j p:.j p:="},
    {"+ + ++", "p:+ p:+ p:+j p:+"},
    {"$Name::ONE", "p:$ id:Name p::j p:: id:ONE"},
    {"#![x] #[y]", "p:#j p:! [ id:x ] p:# [ id:y ]"},
    {"+//c\n+ +/*c*/+", "p:+ p:+ p:+ p:+"},
    {"a.0", "id:a p:. lit:0"},
    {"&self, !x;", "p:& id:self p:, p:! id:x p:;"},
    {"?Sized @ ~ ^ | % *", "p:? id:Sized p:@ p:~ p:^ p:| p:% p:*"},
    // Lifetimes are a joint `'` and an identifier; the punct before one stays alone.
    {"&'a T", "p:& p:'j id:a id:T"},
    {"'static '_ 'r#x", "p:'j id:static p:'j id:_ p:'j raw:x"},
    {"AddAssign<&'r Fp>", "id:AddAssign p:<j p:& p:'j id:r id:Fp p:>"},
    // Char and byte literals.
    {"'a' 'é' ' ' '\\n' '\\'' '\\\\' '\\u{1F600}'",
     "lit:'a' lit:'é' lit:' ' lit:'\\n' lit:'\\'' lit:'\\\\' lit:'\\u{1F600}'"},
    {"b'a' b'\\'' b'\\x7f'", "lit:b'a' lit:b'\\'' lit:b'\\x7f'"},
    // Strings of every kind, with escapes, newlines and suffixes.
    {"\"\" \"a\\\"b\" \"x\\\\\" \"two\nlines\"",
     "lit:\"\" lit:\"a\\\"b\" lit:\"x\\\\\" lit:\"two\nlines\""},
    {"r\"x\" r#\"a\"b\"# r##\"a\"#b\"## r\"\\\"",
     "lit:r\"x\" lit:r#\"a\"b\"# lit:r##\"a\"#b\"## lit:r\"\\\""},
    {"b\"x\\n\" br\"x\" br#\"x\"# c\"x\" cr\"x\" cr#\"x\"#",
     "lit:b\"x\\n\" lit:br\"x\" lit:br#\"x\"# lit:c\"x\" lit:cr\"x\" lit:cr#\"x\"#"},
    {"\"x\"suffix r\"y\"_s", "lit:\"x\"suffix lit:r\"y\"_s"},
    // Integers.
    {"0 1_000 4usize 61u32", "lit:0 lit:1_000 lit:4usize lit:61u32"},
    {"0xffffffffffffffffu64 0xABCDEF 0x1f32 0o17 0b1010_u8",
     "lit:0xffffffffffffffffu64 lit:0xABCDEF lit:0x1f32 lit:0o17 lit:0b1010_u8"},
    // Floats, and the integer cases that look like them.
    {"1.0 1e5 2.5f32 1E-3 1.5e+10f64 1e_5",
     "lit:1.0 lit:1e5 lit:2.5f32 lit:1E-3 lit:1.5e+10f64 lit:1e_5"},
    {"1..2 1..=2", "lit:1 p:.j p:. lit:2 lit:1 p:.j p:.j p:= lit:2"},
    {"1.max(2) 1._x 1.e5", "lit:1 p:. id:max ( lit:2 ) lit:1 p:. id:_x lit:1 p:. id:e5"},
    {"x.0.1 self.0[0]", "id:x p:. lit:0.1 id:self p:. lit:0 [ lit:0 ]"},
    {"(1.)", "( lit:1. )"},
    // Groups.
    {"f(a, [b], {c}) ()", "id:f ( id:a p:, [ id:b ] p:, { id:c } ) ( )"},
    {"{[({})]}", "{ [ ( { } ) ] }"},
    // Comments are skipped, nested block comments included.
    {"a // c\nb", "id:a id:b"},
    {"a /* x /* y */ z */ b", "id:a id:b"},
    {"////x\nb /**/ c /***/ d /*** x */ e", "id:b id:c id:d id:e"},
    {"a // ends without newline", "id:a"},
    // Doc comments become `#[doc = r"…"]` / `#![doc = r"…"]`.
    {"/// hi\nx", "p:# [ id:doc p:= lit:r\" hi\" ] id:x"},
    {"//! hi", "p:#j p:! [ id:doc p:= lit:r\" hi\" ]"},
    {"///\n", "p:# [ id:doc p:= lit:r\"\" ]"},
    {"/// crlf\r\n", "p:# [ id:doc p:= lit:r\" crlf\" ]"},
    {"/** blk */", "p:# [ id:doc p:= lit:r\" blk \" ]"},
    {"/*! in */", "p:#j p:! [ id:doc p:= lit:r\" in \" ]"},
    {"/** a /* b */ c */", "p:# [ id:doc p:= lit:r\" a /* b */ c \" ]"},
    {"/// say \"x\"", "p:# [ id:doc p:= lit:r#\" say \"x\"\"# ]"},
    {"/// \"# and \"##", "p:# [ id:doc p:= lit:r###\" \"# and \"##\"### ]"},
    // Whitespace of every kind, Unicode included.
    {"a\t\r\n\v\fb\u2028c\u0085d", "id:a id:b id:c id:d"},
};

TEST(LexerTest, TableOfCases) {
  for (const LexCase& c : kLexCases) {
    EXPECT_EQ(dump(lex(c.source)), c.expected) << "source: " << c.source;
  }
}

TEST(LexerTest, DocCommentsLexLikeTheirAttributes) {
  EXPECT_TOKENS(lex("/// Elements are ordered.\nimpl X {}"),
                "#[doc = r\" Elements are ordered.\"] impl X {}");
  EXPECT_TOKENS(lex("//! Inner.\n/** Block. */"), "#![doc = r\" Inner.\"] #[doc = r\" Block. \"]");
}

TEST(LexerTest, EmptyAndBlankSourcesGiveNoTokens) {
  EXPECT_TRUE(lex("").empty());
  EXPECT_TRUE(lex("  \n\t // only a comment\n /* and another */ ").empty());
}

TEST(LexerTest, SpansRecordPositionsInCharacters) {
  SpanTable spans;
  // A group takes its id at the opening delimiter, before its children, which is why `(` is 2 and
  // `x` comes last with 7.
  Tokens ts = lex("ab (c\n  'd é)x", &spans);
  // Ids in source order: ab, group, c, ', d, é, x.
  ASSERT_EQ(spans.size(), 7u);
  ASSERT_EQ(ts.size(), 3u);
  EXPECT_EQ(ts[0].span, 1u);
  EXPECT_EQ(ts[1].span, 2u);
  const Tokens& in = ts[1].children;
  ASSERT_EQ(in.size(), 4u);
  EXPECT_EQ(in[0].span, 3u);
  EXPECT_EQ(in[1].span, 4u);
  EXPECT_EQ(in[2].span, 5u);
  EXPECT_EQ(in[3].span, 6u);
  EXPECT_EQ(ts[2].span, 7u);
  // `é` occupies two bytes but one column. On the second line it stands at 6, the closing
  // parenthesis at 7 and `x` at 8; counting bytes would put `x` at 9.
  const std::vector<std::pair<unsigned, unsigned>> want = {{1, 1}, {1, 4}, {1, 5}, {2, 3},
                                                           {2, 4}, {2, 6}, {2, 8}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(spans[i].line, want[i].first) << "span " << i + 1;
    EXPECT_EQ(spans[i].column, want[i].second) << "span " << i + 1;
  }
}

TEST(LexerTest, SpanIdsContinueAnExistingTable) {
  // Two entries are already present, so the next ids are 3 and 4. Several sources can thus share
  // one table without their ids clashing.
  SpanTable spans(2);
  Tokens ts = lex("a b", &spans);
  EXPECT_EQ(ts[0].span, 3u);
  EXPECT_EQ(ts[1].span, 4u);
  EXPECT_EQ(spans.size(), 4u);
}

TEST(LexerTest, DocCommentPiecesShareTheCommentSpan) {
  SpanTable spans;
  Tokens ts = lex("x\n  //! inner\n", &spans);
  ASSERT_EQ(ts.size(), 4u);
  SpanId doc = ts[1].span;
  EXPECT_NE(doc, kCallSite);
  EXPECT_EQ(ts[2].span, doc);
  EXPECT_EQ(ts[3].span, doc);
  for (const Token& t : ts[3].children) EXPECT_EQ(t.span, doc);
  // One entry for `x` and one for the whole comment: the `#`, `!`, group and contents made from it
  // add none of their own.
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[doc - 1].line, 2u);
  EXPECT_EQ(spans[doc - 1].column, 3u);
}

// Descends into groups, since a stray span on a nested token would not show at the top level.
void expect_all_call_site(const Tokens& ts) {
  for (const Token& t : ts) {
    EXPECT_EQ(t.span, kCallSite) << dump_one(t);
    expect_all_call_site(t.children);
  }
}

TEST(LexerTest, WithoutATableEverythingIsAtTheCallSite) {
  expect_all_call_site(lex("fn f(&'a self) -> [u8; 4usize] { /// d\n x }"));
}

struct ErrorCase {
  const char* source;
  const char* message_part;  // must appear in the stop message
};

TEST(LexerTest, MalformedTextStopsWithPosition) {
  // An unterminated construct is reported where it opens, as in `a (b` at 1:3, but a mismatched
  // closing delimiter at the closer itself, with the opener's position added. The comparison is by
  // substring, so a row may leave out the end of a message.
  const ErrorCase cases[] = {
      {"a (b", "1:3: unclosed delimiter `(`"},
      {"a\n  )", "2:3: unexpected closing delimiter `)`"},
      {"x(]", "1:3: mismatched closing delimiter `]` for `(` opened at 1:2"},
      {"{ [ }", "1:5: mismatched closing delimiter `}` for `[`"},
      {"\n \"abc", "2:2: unterminated string literal"},
      {"b\"abc\\\"", "1:1: unterminated string literal"},
      {"é /* /* */", "1:3: unterminated block comment"},
      {"r#\"x\"", "1:1: unterminated raw string literal"},
      {"r##x", "1:1: malformed raw string literal"},
      {"b'a", "1:1: unterminated byte literal"},
      {"'\\n", "1:1: unterminated character literal"},
      {"a ' b", "1:3: unexpected `'`"},
      {"a \\ b", "1:3: unexpected character `\\`"},
      {"x `", "1:3: unexpected character `"},
      // Positions before the last token lexed, and after several lines.
      {"a(\n  b\n  c]", "3:4: mismatched closing delimiter `]` for `(` opened at 1:2"},
      {"é\n(x\n y\n", "2:1: unclosed delimiter `(`"},
      {"a\n\xC3", "2:1: invalid UTF-8"},
  };
  // With a span table too: the positions counted for spans must not shift the failure's.
  for (bool with_spans : {false, true}) {
    for (const ErrorCase& c : cases) {
      // A fresh table for each case, because lexing that stops halfway may already have added
      // entries.
      SpanTable spans;
      try {
        lex(c.source, with_spans ? &spans : nullptr);
        ADD_FAILURE() << "no stop for: " << c.source;
      } catch (const Stop& e) {
        EXPECT_NE(e.message().find(c.message_part), std::string::npos)
            << "source: " << c.source << "\nspans: " << with_spans << "\nmessage: " << e.message();
      }
    }
  }
}

TEST(LexerTest, PrintedTextLexesToTheSameTokens) {
  for (const LexCase& c : kLexCases) {
    // Tokens are compared rather than text, since comments and the original spacing are gone after
    // lexing. What must survive printing is the meaning of the spacing: `+ +` may not come back as
    // `++`.
    Tokens once = lex(c.source);
    std::string text = print(once);
    EXPECT_TRUE(testing::same_tokens(lex(text), once))
        << "source: " << c.source << "\nprinted: " << text;
  }
}

}  // namespace
}  // namespace zelvor
