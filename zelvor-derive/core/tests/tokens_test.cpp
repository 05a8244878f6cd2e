// Lexer, printer, template builder and literal helpers.
#include "tokens.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden.hpp"
#include "stop.hpp"

namespace zelvor {
namespace {

// Spells out a token tree independently of print(): `id:x`, `raw:x`, `p:+` (alone), `p:+j`
// (joint), `lit:text`, and groups as `( … )`, `[ … ]`, `{ … }`, `<none … >`.
std::string dump(const Tokens& tokens);

std::string dump_one(const Token& t) {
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

std::string dump(const Tokens& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += ' ';
    out += dump_one(t);
  }
  return out;
}

struct LexCase {
  const char* source;
  const char* expected;
};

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
  const std::vector<std::pair<unsigned, unsigned>> want = {{1, 1}, {1, 4}, {1, 5}, {2, 3},
                                                           {2, 4}, {2, 6}, {2, 8}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(spans[i].line, want[i].first) << "span " << i + 1;
    EXPECT_EQ(spans[i].column, want[i].second) << "span " << i + 1;
  }
}

TEST(LexerTest, SpanIdsContinueAnExistingTable) {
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
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[doc - 1].line, 2u);
  EXPECT_EQ(spans[doc - 1].column, 3u);
}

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

TEST(TokensTest, PrintSpacesTokensExceptAfterJointPunct) {
  EXPECT_EQ(print(lex("a::b(c, &d) -> [u8; 4usize] { 'x' }")),
            "a :: b (c , & d) -> [u8 ; 4usize] {'x'}");
  EXPECT_EQ(print(lex("&'a r#fn")), "& 'a r#fn");
  EXPECT_EQ(print(lex("/// d")), "# [doc = r\" d\"]");
  Tokens none = {Token::ident("a"),
                 Token::group(Delimiter::None, {Token::ident("b"), Token::punct('+')}),
                 Token::ident("c")};
  EXPECT_EQ(print(none), "a b + c");
}

TEST(TokensTest, PrintedTextLexesToTheSameTokens) {
  for (const LexCase& c : kLexCases) {
    Tokens once = lex(c.source);
    std::string text = print(once);
    EXPECT_TRUE(same_tokens(lex(text), once)) << "source: " << c.source << "\nprinted: " << text;
  }
}

TEST(TokensTest, EqualityIsStructuralAndIgnoresSpans) {
  EXPECT_EQ(Token::ident("a", 5), Token::ident("a", 9));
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
  EXPECT_TRUE(same_tokens(lex("f(x, 'a)", &spans), lex("f ( x , 'a )")));
  EXPECT_FALSE(same_tokens(lex("f(x)"), lex("f(x,)")));
}

TEST(TokensTest, LiteralHelpers) {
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

TEST(TokensTest, AppendAndJoinCommas) {
  Tokens out;
  append(out, lex("a b"));
  append(out, lex("c"));
  append(out, {});
  EXPECT_TOKENS(out, "a b c");
  EXPECT_TOKENS(join_commas({lex("self.0[0usize]"), lex("0"), lex("x + y")}),
                "self.0[0usize], 0, x + y");
  EXPECT_TOKENS(concat({lex("a b"), {}, lex("{ c }"), lex("d")}), "a b { c } d");
  EXPECT_TRUE(concat({}).empty());
  EXPECT_TOKENS(join_commas({lex("a")}), "a");
  EXPECT_TRUE(join_commas({}).empty());
}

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
