#include "text/template.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/lexer.hpp"
#include "golden.hpp"
#include "text/stop.hpp"

namespace zelvor {
namespace {

using testing::dump;

TEST(QuoteTest, ReplacesPlaceholdersAtEveryDepth) {
  Tokens out = quote(R"rs(
    impl ::core::ops::Neg for $Name {
      type Output = $Name;
      fn neg(self) -> $Name { let mut r = [$zero; $N]; { ($x) } r }
    }
  )rs",
                     {{"Name", Token::ident("Fp")},
                      {"zero", u64_lit(0)},
                      {"N", usize_lit(4)},
                      {"x", lex("a + b")}});
  EXPECT_TOKENS(out, R"rs(
    impl ::core::ops::Neg for Fp {
      type Output = Fp;
      fn neg(self) -> Fp { let mut r = [0u64; 4usize]; { (a + b) } r }
    }
  )rs");
}

TEST(QuoteTest, PathAfterPlaceholderKeepsItsPunctuation) {
  Tokens out =
      quote("$Name::ONE + <$Name as ::zelvor::Field>::ZERO", {{"Name", Token::ident("Fp")}});
  EXPECT_EQ(dump(out),
            "id:Fp p::j p:: id:ONE p:+ p:< id:Fp id:as p::j p:: id:zelvor p::j p:: id:Field p:>j "
            "p::j p:: id:ZERO");
}

TEST(QuoteTest, PunctBeforePlaceholderSpacesAsIfTheFragmentWereWritten) {
  EXPECT_TOKENS(quote("&$x !$x -$x", {{"x", lex("self")}}), "&self !self -self");
  EXPECT_EQ(dump(quote("<$path>", {{"path", lex("::core::u64")}})),
            "p:<j p::j p:: id:core p::j p:: id:u64 p:>");
  EXPECT_EQ(dump(quote("&$r T", {{"r", lex("'r")}})), "p:& p:'j id:r id:T");
  // A one-token fragment that is punctuation keeps the punct before it joint.
  EXPECT_EQ(dump(quote("=$eq x", {{"eq", Token::punct('=')}})), "p:=j p:= id:x");
}

// `$` and its name are two tokens like any others: blanks, comments and the raw form between
// or in them change nothing.
TEST(QuoteTest, PlaceholderNameMayFollowBlanksAndComments) {
  const Token fp = Token::ident("Fp");
  EXPECT_TOKENS(quote("a $ Name b", {{"Name", fp}}), "a Fp b");
  EXPECT_TOKENS(quote("a $/* c */Name $\n  r#Name", {{"Name", fp}}), "a Fp Fp");
  EXPECT_TOKENS(quote("{ $ // c\n Name }", {{"Name", lex("x + y")}}), "{ x + y }");
}

TEST(QuoteTest, FragmentsKeepTheirSpansAndTemplateTokensAreAtTheCallSite) {
  SpanTable spans;
  Tokens user = lex("struct Fp", &spans);
  const Token& name = user[1];
  ASSERT_NE(name.span, kCallSite);
  Tokens out = quote("impl Copy for $Name { }", {{"Name", name}});
  ASSERT_EQ(out.size(), 5u);
  for (std::size_t i : {0, 1, 2, 4}) EXPECT_EQ(out[i].span, kCallSite) << i;
  EXPECT_EQ(out[3].span, name.span);
}

TEST(QuoteTest, FragmentsMaySpliceNothingOrBeUsedManyTimes) {
  EXPECT_TOKENS(quote("f($args)", {{"args", Tokens{}}}), "f()");
  EXPECT_TOKENS(quote("$a $a [$a]", {{"a", Token::ident("z")}}), "z z [z]");
  EXPECT_TOKENS(quote("x + 1"), "x + 1");
  // Doc comments in a template are attributes like any other.
  EXPECT_TOKENS(quote("/// $ is fine here\nfn $f() {}", {{"f", Token::ident("g")}}),
                "#[doc = r\" $ is fine here\"] fn g() {}");
}

void expect_quote_stop(std::string_view tmpl, Fragments fragments, const char* part) {
  try {
    quote(tmpl, fragments);
    ADD_FAILURE() << "no stop for: " << tmpl;
  } catch (const Stop& e) {
    EXPECT_NE(e.message().find(part), std::string::npos)
        << "template: " << tmpl << "\nmessage: " << e.message();
  }
}

TEST(QuoteTest, MissingUnusedAndMalformedPlaceholdersStop) {
  const Token fp = Token::ident("Fp");
  expect_quote_stop("impl $Name { $Repr }", {{"Name", fp}}, "`$Repr`");
  expect_quote_stop("fn f() { [$missing] }", {}, "`$missing`");
  expect_quote_stop("impl Fp", {{"Name", fp}}, "`Name`");
  expect_quote_stop("$Name", {{"Name", fp}, {"Extra", Token::ident("x")}}, "`Extra`");
  expect_quote_stop("$Name", {{"Name", fp}, {"Name", fp}}, "`Name`");
  expect_quote_stop("x $ 1", {}, "`$` is not followed by a name");
  expect_quote_stop("($)", {}, "`$` is not followed by a name");
  expect_quote_stop("$$Name", {{"Name", fp}}, "`$` is not followed by a name");
  expect_quote_stop("(", {}, "unclosed delimiter");
}

// Fragments given as temporaries are moved into place at their last use, borrowed ones are
// copied; the output is the same either way, at any depth and in a group the fragment fills
// alone.
TEST(QuoteTest, MovableFragmentsFillAsBorrowedOnes) {
  const Tokens body = lex("let x = { a.b(c) }; x");
  const char* want = "f(let x = { a.b(c) }; x) [let x = { a.b(c) }; x] { let x = { a.b(c) }; x }";
  EXPECT_TOKENS(quote("f($b) [$b] { $b }", {{"b", body}}), want);
  EXPECT_TOKENS(quote("f($b) [$b] { $b }", {{"b", Tokens(body)}}), want);
  EXPECT_TOKENS(body, "let x = { a.b(c) }; x");
  Token name = Token::ident("Fp");
  EXPECT_TOKENS(quote("$n::ONE + $n", {{"n", std::move(name)}}), "Fp::ONE + Fp");
  const Template twice("$b $b");
  EXPECT_TOKENS(twice.fill({{"b", Tokens(body)}}), "let x = { a.b(c) }; x let x = { a.b(c) }; x");
}

// A template lexed once fills as quote() fills the same text, every time: each fill starts
// from the lexed tokens untouched by the fills before it, and refuses what quote() refuses.
TEST(QuoteTest, LexedTemplateFillsAsQuoteEachTime) {
  const std::string_view text = "impl<'r> $Op<&'r $Name> for $Name { fn f() -> $Out { &$x } }";
  const Template lexed(text);
  const Tokens body = lex("a.b(c) + d");
  const Token fp = Token::ident("Fp");
  const Tokens out = lex("Self");
  for (const char* op : {"Add", "Sub", "Mul"}) {
    SCOPED_TRACE(op);
    const Token op_name = Token::ident(op);
    const Tokens want = quote(text, {{"Op", op_name}, {"Name", fp}, {"Out", out}, {"x", body}});
    EXPECT_EQ(dump(lexed.fill({{"Op", op_name}, {"Name", fp}, {"Out", out}, {"x", body}})),
              dump(want));
    // Fragments in another order than their placeholders.
    EXPECT_EQ(dump(lexed.fill({{"x", Tokens(body)}, {"Out", out}, {"Name", fp}, {"Op", op_name}})),
              dump(want));
  }
  EXPECT_THROW(lexed.fill({{"Op", Token::ident("Add")}}), Stop);
  EXPECT_THROW(Template("($a"), Stop);
}

// fill_into appends one statement after another: the tokens already there are left as they
// are, even a joint punct right before a placeholder that opens the template.
TEST(QuoteTest, FillIntoAppendsEachFillAfterTheLast) {
  const Template step("let $i = $j.square();");
  Tokens out;
  for (std::size_t i = 1; i <= 3; ++i) {
    step.fill_into(out, {{"i", Token::ident("t" + std::to_string(i))},
                         {"j", Token::ident("t" + std::to_string(i - 1))}});
  }
  EXPECT_TOKENS(out, "let t1 = t0.square(); let t2 = t1.square(); let t3 = t2.square();");
  const Template lead("$x y");
  Tokens joint{Token::punct('\'', Spacing::Joint)};
  lead.fill_into(joint, {{"x", Token::ident("a")}});
  EXPECT_EQ(dump(joint), "p:'j id:a id:y");
}

}  // namespace
}  // namespace zelvor
