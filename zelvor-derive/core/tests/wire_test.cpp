/*
 * Checks the byte format that carries tokens into the derive and its result back, first through
 * the encoder and decoder and then through the C ABI. An input is a header and a token stream; a
 * result adds a status byte and holds either tokens with notes or a stop message with a span. In
 * results, runs of call-site tokens travel as one printed text that the decoder lexes again, so
 * round trips must compare spans as well as structure. Other tests fix exact bytes, or damage
 * buffers by hand and expect a Stop. The sample shapes and the small buffer builders are shared
 * among the tests.
 */
#include "boundary/wire.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "boundary/abi.hpp"
#include "boundary/entry.hpp"
#include "front/lexer.hpp"
#include "golden.hpp"
#include "text/stop.hpp"
#include "text/tokens.hpp"

namespace zelvor {
namespace {

using wire::Bytes;

// Structural equality plus spans, which operator== leaves out on purpose.
bool same_with_spans(const Tokens& a, const Tokens& b) {
  // The sizes are compared first, so that indexing `b` below stays in range.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] || a[i].span != b[i].span) return false;
    // The comparison above already covers the structure of the children but not their spans, hence
    // the descent. Two leaves have empty lists here and compare equal.
    if (!same_with_spans(a[i].children, b[i].children)) return false;
  }
  return true;
}

// `x` with span 7 inside `depth` groups of span 1; a depth of 0 gives the bare identifier. Each
// round moves the tree so far into a new group and assigns the result back, so nothing is copied
// as it grows.
Tokens nested(std::size_t depth, Delimiter d) {
  Tokens t{Token::ident("x", 7)};
  for (std::size_t k = 0; k < depth; ++k) t = Tokens{Token::group(d, std::move(t), 1)};
  return t;
}

// A named sample; the name appears in failure messages and lets a test leave one out.
struct Shape {
  const char* name;
  Tokens tokens;
};

// Samples for the round trips and for the damaged-buffer test. They cover each token kind, the
// deepest nesting the format accepts, and span ids up to 0xFFFFFFFF that need all four bytes. Most
// carry explicit spans; the last one is at the call site and mixes tokens that can go into a text
// with ones that cannot.
std::vector<Shape> shapes() {
  return {
      {"empty", {}},
      {"ident", {Token::ident("Fp", 3)}},
      {"raw ident", {Token::ident("match", 1, true), Token::ident("type", 2, true)}},
      {"unicode ident", {Token::ident("größe", 9)}},
      {"underscore", {Token::ident("_", 4)}},
      {"puncts",
       {Token::punct(':', Spacing::Joint, 1), Token::punct(':', Spacing::Alone, 2),
        Token::punct('\'', Spacing::Joint, 3), Token::ident("a", 4), Token::punct('#'),
        Token::punct('$'), Token::punct('?'), Token::punct('~'), Token::punct('@')}},
      {"literals",
       {Token::literal("0xffffffffffffffffu64", 5), Token::literal("\"a \\\"quote\\\" é\"", 6),
        Token::literal("r#\"raw\"#", 7), Token::literal("'c'"), Token::literal("b\"\\x00\""),
        Token::literal("1.5e3f64")}},
      {"groups",
       {Token::group(Delimiter::Parenthesis, {Token::ident("a", 2)}, 1),
        Token::group(Delimiter::Brace, {}, 3),
        Token::group(
            Delimiter::Bracket,
            {Token::ident("u64", 5), Token::punct(';', Spacing::Alone, 6), Token::literal("4", 7)},
            4),
        Token::group(Delimiter::None, {Token::ident("T", 9)}, 8)}},
      {"max depth", nested(wire::kMaxDepth, Delimiter::None)},
      {"large span ids",
       {Token::ident("a", 0xFFFFFFFFu), Token::punct(',', Spacing::Alone, 1u << 31)}},
      // At the call site, results carry these in texts, apart from what does not print as
      // itself: a negative literal, invisible delimiters, a `'` that starts no lifetime, joint
      // spacing before a name or a comment.
      {"call site",
       {Token::ident("a"), Token::literal("-1"), Token::punct('\''),
        Token::punct('=', Spacing::Joint), Token::ident("b"), Token::punct('/', Spacing::Joint),
        Token::punct('/'), Token::punct('&', Spacing::Joint), Token::punct('\'', Spacing::Joint),
        Token::ident("c"), Token::group(Delimiter::None, {Token::ident("d")}),
        Token::group(Delimiter::Brace, {Token::ident("e", 0, true), Token::literal("0u8")}),
        Token::punct('-', Spacing::Joint)}},
  };
}

// An input never holds texts, so here each token is written out with its own span, call-site ones
// included.
TEST(WireCodec, InputRoundTripKeepsTokensAndSpans) {
  for (const Shape& s : shapes()) {
    const Bytes bytes = wire::encode_input(s.tokens);
    EXPECT_TRUE(same_with_spans(wire::decode_input(bytes.data(), bytes.size()), s.tokens))
        << s.name;
  }
}

TEST(WireCodec, ResultRoundTrip) {
  // Between them the notes have both levels, an empty text, a non-ASCII text and a span id, 70000,
  // that does not fit in two bytes.
  const std::vector<Note> notes = {{Note::Level::Error, 3, "The given modulus requires 4 limbs."},
                                   {Note::Level::Warning, 0, ""},
                                   {Note::Level::Warning, 70000, "é ✓"}};
  for (const Shape& s : shapes()) {
    for (const std::vector<Note>& with : {std::vector<Note>{}, notes}) {
      const Bytes bytes = wire::encode_tokens_result({s.tokens, with});
      const wire::Result r = wire::decode_result(bytes.data(), bytes.size());
      EXPECT_FALSE(r.stopped) << s.name;
      EXPECT_TRUE(same_with_spans(r.expansion.tokens, s.tokens)) << s.name;
      // Stops the test on a wrong count, since the loop below indexes the decoded notes by the
      // expected size.
      ASSERT_EQ(r.expansion.notes.size(), with.size()) << s.name;
      for (std::size_t i = 0; i < with.size(); ++i) {
        EXPECT_EQ(r.expansion.notes[i].level, with[i].level) << s.name;
        EXPECT_EQ(r.expansion.notes[i].span, with[i].span) << s.name;
        EXPECT_EQ(r.expansion.notes[i].text, with[i].text) << s.name;
      }
    }
  }
  for (const std::string message : {"", "Please supply a PrimeFieldModulus attribute", "é ✓"}) {
    // 0x12345678 has four different bytes, so a span cut short or put together in the wrong order
    // would show.
    for (const SpanId span : {kCallSite, SpanId{9}, SpanId{0x12345678}}) {
      const Bytes bytes = wire::encode_stop_result(message, span);
      const wire::Result r = wire::decode_result(bytes.data(), bytes.size());
      EXPECT_TRUE(r.stopped);
      EXPECT_EQ(r.message, message);
      EXPECT_EQ(r.span, span);
    }
  }
  // A message that is not UTF-8 still crosses, with its non-ASCII bytes replaced.
  const Bytes bytes = wire::encode_stop_result("bad \xff byte");
  // 0xff cannot occur in UTF-8, so that one byte becomes one `?` and the ASCII around it stays.
  EXPECT_EQ(wire::decode_result(bytes.data(), bytes.size()).message, "bad ? byte");
}

// Reads a result's top-level entries: the kind of each (4 for a text) and their texts.
struct Entries {
  // One element per top-level entry, in order.
  std::vector<std::uint8_t> kinds;
  // Has an element for text entries alone, so its indexes do not match those of `kinds`.
  std::vector<std::string> texts;
};
// Walks the encoded bytes by hand, because decode_result turns texts back into tokens and so hides
// which tokens travelled as text. It keeps a reference, so the buffer must outlive the reader. It
// expects a well-formed result with status 0 and does not look at the notes.
class EntryReader {
 public:
  explicit EntryReader(const Bytes& b) : b_(b) {}
  Entries top() {
    // Four bytes of magic, four of version and one of status come before the entry count.
    pos_ = 9;  // header and status
    Entries e;
    stream(&e);
    return e;
  }

 private:
  std::uint32_t u32() {
    std::uint32_t v = 0;
    // Least significant byte first, whatever the host's order; at() throws if the buffer ends
    // early.
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(b_.at(pos_ + k)) << (8 * k);
    pos_ += 4;
    return v;
  }
  // Records the entries of this stream in `e` (when given) and skips over nested ones.
  void stream(Entries* e) {
    // Each stream starts with its entry count and has no end mark, so nested streams must be
    // walked in full to find where the next outer entry begins.
    const std::uint32_t count = u32();
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint8_t kind = b_.at(pos_++);
      if (e != nullptr) e->kinds.push_back(kind);
      // A text has no span field: its length follows the kind directly. The `continue` keeps it
      // clear of the span skip below.
      if (kind == 4) {
        const std::uint32_t n = u32();
        if (e != nullptr) e->texts.emplace_back(b_.begin() + pos_, b_.begin() + pos_ + n);
        pos_ += n;
        continue;
      }
      pos_ += 4;  // span
      if (kind == 0) {
        // Steps over the raw flag. On the next line u32() runs first and moves past the length
        // itself, then the length is added: `Fp` takes 1 + 4 + 2 bytes after its span.
        ++pos_;
        pos_ += u32();
      } else if (kind == 1) {
        // The character and its spacing, one byte each; a punct has no length field.
        pos_ += 2;
      } else if (kind == 2) {
        pos_ += u32();
      } else {
        ++pos_;  // delimiter
        // Null means walk without recording, so the children move `pos_` on but stay out of the
        // top-level lists.
        stream(nullptr);
      }
    }
  }

  const Bytes& b_;
  // Offset of the next unread byte, signed so that it adds to an iterator without a conversion.
  std::ptrdiff_t pos_ = 0;
};

// `tokens` with span `id` on every identifier named `name`, at any depth: the item's name as
// the expansion repeats it.
Tokens with_name_span(Tokens tokens, const std::string& name, SpanId id) {
  // Tokens with other names keep the span they had. Lexed without a span table they are at the
  // call site, so the named identifiers are what splits the runs in the tests below.
  for (Token& t : tokens) {
    if (t.is_ident(name)) t.span = id;
    t.children = with_name_span(std::move(t.children), name, id);
  }
  return tokens;
}

// Each case fixes how a token list is cut into entries and then checks that decoding restores it.
// A joint punct whose next token is outside the run cannot end a text and goes as a token: in `a`,
// joint `-`, `>` with span 5, `b`, the kinds are 4, 1, 1, 4. When the next punct is in the run
// too, as in `->` before `Fp`, both stay in the text.
TEST(WireText, CallSiteRunsTravelAsTextAndComeBackWithTheirSpans) {
  struct Case {
    const char* name;
    Tokens tokens;
    std::vector<std::uint8_t> kinds;  // of the top-level entries
    // The texts as print() spaces them, in order; empty when no entry is a text.
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"all call site",
       lex("impl ::zelvor::Field for X { fn f(&self) -> u64 { 0x1u64 + self.0[0usize] } }"),
       {4},
       {"impl :: zelvor :: Field for X {fn f (& self) -> u64 {0x1u64 + self . 0 [0usize]}}"}},
      {"the name at depth",
       with_name_span(lex("impl ::zelvor::Field for Fp { fn f() -> Fp { Fp([0u64; 4usize]) } } "
                          "const N: usize = 4usize;"),
                      "Fp", 7),
       {4, 0, 3, 4},
       {"impl :: zelvor :: Field for", "const N : usize = 4usize ;"}},
      {"a joint punct before the name stays out of the text",
       with_name_span(lex("x::Fp ->Fp 'Fp &'a Fp"), "Fp", 3),
       {4, 0, 4, 0, 1, 0, 4, 0},
       {"x ::", "->", "& 'a"}},
      {"joint puncts before a punct with a span",
       {Token::ident("a"), Token::punct('-', Spacing::Joint), Token::punct('>', Spacing::Alone, 5),
        Token::ident("b"), Token::punct('.', Spacing::Joint), Token::punct('.', Spacing::Joint),
        Token::punct('=', Spacing::Alone, 6), Token::punct('+', Spacing::Joint), Token::punct('=')},
       {4, 1, 1, 4, 1, 1, 1, 4},
       {"a", "b", "+="}},
      {"a first `#!`, which the compiler would take for a shebang",
       {Token::punct('#', Spacing::Joint), Token::punct('!'), Token::ident("x")},
       {4},
       {" #! x"}},
      {"a joint punct inside a run",
       with_name_span(lex("a::b => Fp..=c"), "Fp", 2),
       {4, 0, 4},
       {"a :: b =>", "..= c"}},
      {"the compile error's tokens",
       {Token::ident("compile_error", 5), Token::punct('!', Spacing::Alone, 5),
        Token::group(Delimiter::Brace, {Token::literal("\"no\"", 5)}, 5)},
       {0, 1, 3},
       {}},
  };
  for (const Case& c : cases) {
    const Bytes bytes = wire::encode_tokens_result({c.tokens, {}});
    // Looks at the raw entries first: a round trip alone would also pass if no token had been put
    // into a text.
    const Entries e = EntryReader(bytes).top();
    EXPECT_EQ(e.kinds, c.kinds) << c.name;
    EXPECT_EQ(e.texts, c.texts) << c.name;
    const wire::Result r = wire::decode_result(bytes.data(), bytes.size());
    ASSERT_FALSE(r.stopped) << c.name;
    EXPECT_TRUE(same_with_spans(r.expansion.tokens, c.tokens))
        << c.name << ": " << print(r.expansion.tokens);
  }
}

// A whole expansion: its tokens and spans survive the trip, and the texts carry most of it.
TEST(WireText, ExpansionRoundTrips) {
  // The span table gives the item's tokens spans of their own, so the expansion mixes them with
  // call-site tokens.
  SpanTable spans;
  const Tokens item =
      lex("#[PrimeFieldModulus = "
          "\"52435875175126190479447740508185965837690552500527637822603658699938581184513\"] "
          "#[PrimeFieldGenerator = \"7\"] #[PrimeFieldReprEndianness = \"little\"] "
          "pub struct Fr([u64; 4]);",
          &spans);
  const Expansion out = prime_field(item);
  const Bytes result = wire::encode_tokens_result(out);
  const wire::Result back = wire::decode_result(result.data(), result.size());
  ASSERT_FALSE(back.stopped);
  EXPECT_TRUE(same_with_spans(back.expansion.tokens, out.tokens));
  // The input encoding writes each token singly, which makes it the measure here: with texts the
  // whole result, notes included, must take less than half of that.
  EXPECT_LT(result.size() * 2, wire::encode_input(out.tokens).size());
}

TEST(WireText, CompileErrorIsWrittenTokenByToken) {
  // The same bytes as the input encoding, apart from the header, the status byte and the notes.
  const Tokens error = {Token::ident("compile_error", 4), Token::punct('!', Spacing::Alone, 4),
                        Token::group(Delimiter::Brace, {Token::literal("\"m\"", 4)}, 4)};
  const Bytes result = wire::encode_tokens_result({error, {{Note::Level::Error, 4, "m"}}});
  const Bytes input = wire::encode_input(error);
  // One note: count 1, level 0 for an error, span 4, length 1 and the letter, 14 bytes in all.
  const Bytes notes = {1, 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 'm'};
  // The extra byte is the status. The sizes must agree before the ranges below are cut from both
  // buffers.
  ASSERT_EQ(result.size(), input.size() + 1 + notes.size());
  // Skips 9 bytes of the result, header and status, but 8 of the input, which has no status.
  EXPECT_EQ(Bytes(result.begin() + 9, result.end() - static_cast<std::ptrdiff_t>(notes.size())),
            Bytes(input.begin() + 8, input.end()));
  EXPECT_EQ(Bytes(result.end() - static_cast<std::ptrdiff_t>(notes.size()), result.end()), notes);
}

// Four tokens become three entries: `a` and `+` share a text, `Fp` has a span and interrupts the
// run, and the lone `1` after it is a text again. Note levels are 0 for an error and 1 for a
// warning.
TEST(WireText, TextLayout) {
  const Bytes bytes = wire::encode_tokens_result(
      {{Token::ident("a"), Token::punct('+'), Token::ident("Fp", 1), Token::literal("1")},
       {{Note::Level::Warning, 1, "w"}}});
  const Bytes expected = {
      'Z', 'L', 'V', 'R', 3, 0,   0,   0,   0,                 // header, status 0
      3,   0,   0,   0,                                        // three entries
      4,   3,   0,   0,   0, 'a', ' ', '+',                    // text "a +"
      0,   1,   0,   0,   0, 0,   2,   0,   0, 0,   'F', 'p',  // ident, span 1, "Fp"
      4,   1,   0,   0,   0, '1',                              // text "1"
      1,   0,   0,   0,                                        // one note
      1,   1,   0,   0,   0, 1,   0,   0,   0, 'w',            // warning, span 1, "w"
  };
  EXPECT_EQ(bytes, expected);
}

// Texts are checked after decoding as well as before: the bytes must be UTF-8 and not empty, must
// lex, must give at least one token, and their groups count towards the depth of the groups around
// them.
TEST(WireText, MalformedTextsStop) {
  // A result with version 3 and status 0; the body starts at the entry count and must supply the
  // notes too.
  auto result = [](std::initializer_list<std::uint8_t> body) {
    Bytes b{'Z', 'L', 'V', 'R', 3, 0, 0, 0, 0};
    b.insert(b.end(), body.begin(), body.end());
    return b;
  };
  // Ten structural groups around a text of 503 nested groups: 513 levels.
  Bytes too_deep = result({});
  // Ten bytes per level: a count of 1, then kind 3, a zero span and delimiter 0. The next level's
  // count follows at once, as the group's own stream.
  for (int k = 0; k < 10; ++k) too_deep.insert(too_deep.end(), {1, 0, 0, 0, 3, 0, 0, 0, 0, 0});
  const std::string parens = std::string(503, '(') + std::string(503, ')');
  too_deep.insert(too_deep.end(), {1, 0, 0, 0, 4});
  // The length, 1006, in little-endian order: EE 03 00 00.
  for (int k = 0; k < 4; ++k)
    too_deep.push_back(static_cast<std::uint8_t>(parens.size() >> (8 * k)));
  too_deep.insert(too_deep.end(), parens.begin(), parens.end());
  Bytes deep_enough = too_deep;
  // Bytes 9 to 18 are the outermost group, right after header and status. Without it 9 + 503 = 512
  // levels are left, exactly the limit.
  deep_enough.erase(deep_enough.begin() + 9, deep_enough.begin() + 19);  // one group fewer
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message_part;
  };
  // A wrong declared length is caught before the text is looked at: 9 bytes are announced and 2
  // are there. A text with just a comment lexes without error but yields nothing, so it has its
  // own message.
  const std::vector<Case> cases = {
      {"not utf-8", result({1, 0, 0, 0, 4, 2, 0, 0, 0, 'a', 0xFF}), "text is not valid UTF-8"},
      {"empty", result({1, 0, 0, 0, 4, 0, 0, 0, 0, 0}), "empty text"},
      {"does not lex", result({1, 0, 0, 0, 4, 2, 0, 0, 0, '"', 'a'}), "text does not lex"},
      {"unbalanced", result({1, 0, 0, 0, 4, 1, 0, 0, 0, '('}), "text does not lex"},
      {"only a comment", result({1, 0, 0, 0, 4, 4, 0, 0, 0, '/', '*', '*', '/'}),
       "text without tokens"},
      {"truncated", result({1, 0, 0, 0, 4, 9, 0, 0, 0, 'a', 'b'}), "text length 9 exceeds"},
      {"too deep", too_deep, "nested deeper than 512"},
  };
  for (const Case& c : cases) {
    // Stays in place when nothing is thrown, so a buffer that decodes by mistake fails the checks
    // below and says so.
    std::string message = "<decoded>";
    try {
      wire::decode_result(c.bytes.data(), c.bytes.size());
    } catch (const Stop& s) {
      message = s.message();
    }
    EXPECT_NE(message.find("internal error: malformed token buffer at byte "), std::string::npos)
        << c.name << ": " << message;
    EXPECT_NE(message.find(c.message_part), std::string::npos) << c.name << ": " << message;
  }
  // The note count was left off until now, since the deeper buffer must stop before the decoder
  // gets that far.
  deep_enough.insert(deep_enough.end(), {0, 0, 0, 0});  // no notes
  const wire::Result r = wire::decode_result(deep_enough.data(), deep_enough.size());
  EXPECT_FALSE(r.stopped);
  // Two texts in a row decode to their tokens in order.
  const Bytes two =
      result({2, 0, 0, 0, 4, 1, 0, 0, 0, 'a', 4, 3, 0, 0, 0, '(', 'b', ')', 0, 0, 0, 0});
  EXPECT_TRUE(testing::same_tokens(wire::decode_result(two.data(), two.size()).expansion.tokens,
                                   lex("a (b)")));
}

// Fixes the input bytes field by field, where a round trip would miss a change made to encoder and
// decoder alike. A group is followed by its own count and children, with no closing mark.
TEST(WireCodec, ExactLayout) {
  const Bytes bytes =
      wire::encode_input({Token::ident("a", 1, true), Token::punct('!', Spacing::Joint, 2),
                          Token::group(Delimiter::Bracket, {Token::literal("7", 4)}, 3)});
  const Bytes expected = {
      'Z', 'L', 'V', 'R', 3, 0,   0, 0,               // header
      3,   0,   0,   0,                               // three tokens
      0,   1,   0,   0,   0, 1,   1, 0, 0, 0,   'a',  // ident, span 1, raw, "a"
      1,   2,   0,   0,   0, '!', 1,                  // punct, span 2, '!', joint
      3,   3,   0,   0,   0, 2,                       // group, span 3, bracket
      1,   0,   0,   0,                               //   one token
      2,   4,   0,   0,   0, 1,   0, 0, 0, '7',       //   literal, span 4, "7"
  };
  EXPECT_EQ(bytes, expected);
}

// Little-endian helpers for hand-made buffers.
void put32(Bytes& b, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
// The magic and a version; the parameter lets the version cases below build headers the decoder
// refuses.
Bytes header(std::uint32_t version = wire::kVersion) {
  Bytes b{'Z', 'L', 'V', 'R'};
  put32(b, version);
  return b;
}
// `stream` starts at the token count; lengths and counts in it are taken as given, so they can be
// wrong on purpose.
Bytes input(std::initializer_list<std::uint8_t> stream) {
  Bytes b = header();
  b.insert(b.end(), stream.begin(), stream.end());
  return b;
}
// `depth` groups, each the sole token of the one around it, with an empty stream in the innermost:
// a depth of 0 is just a count of 0. It bypasses the encoder, which refuses to go beyond the
// limit.
Bytes deep(std::size_t depth) {
  Bytes b = header();
  for (std::size_t k = 0; k < depth; ++k) {
    put32(b, 1);
    b.insert(b.end(), {3, 0, 0, 0, 0, 3});
  }
  put32(b, 0);
  return b;
}

// Catches Stop and nothing else, so another exception would fail the calling test.
std::string decode_error(const Bytes& b) {
  try {
    wire::decode_input(b.data(), b.size());
  } catch (const Stop& s) {
    return s.message();
  }
  return "<decoded>";
}

// Each buffer must be right up to the fault it shows, because the first fault met decides the
// message. A count is checked against the bytes left before its tokens are read: 1 token against 3
// bytes stops there and never reaches the cut span. That is why "bad kind" and "a text in an
// input" carry filler bytes. UTF-8 is checked before the identifier rules, so the overlong form C0
// 80 is reported as bad encoding.
TEST(WireCodec, MalformedInputsStopWithAClearMessage) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message_part;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "bad magic"},
      {"short magic", {'Z', 'L', 'V'}, "bad magic"},
      {"wrong magic", {'Z', 'L', 'V', 'X', 1, 0, 0, 0, 0, 0, 0, 0}, "bad magic"},
      {"truncated version", {'Z', 'L', 'V', 'R', 1, 0}, "truncated: version"},
      {"version 0", header(0), "unsupported version 0 (expected 3)"},
      {"version 2", header(2), "unsupported version 2 (expected 3)"},
      {"version 4", header(4), "unsupported version 4"},
      {"no count", header(), "truncated: token count"},
      {"absurd count", input({0xFF, 0xFF, 0xFF, 0xFF}), "token count 4294967295 exceeds"},
      {"count beyond tokens", input({2, 0, 0, 0, 1, 0, 0, 0, 0, ',', 0}), "token count 2 exceeds"},
      {"bad kind", input({1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0}), "token kind 5"},
      {"text in an input", input({1, 0, 0, 0, 4, 1, 0, 0, 0, 'a', 0}), "a text in an input"},
      {"truncated span", input({1, 0, 0, 0, 1, 0, 0}), "token count 1 exceeds the 3 bytes left"},
      {"truncated length", input({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}),
       "truncated: identifier expected"},
      {"bad raw flag", input({1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 'a'}), "raw flag 2"},
      {"ident longer than buffer", input({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 'a'}),
       "identifier length 9 exceeds"},
      {"huge ident length", input({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}),
       "exceeds"},
      {"empty ident", input({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "not an identifier"},
      {"digit ident", input({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, '1', 'a'}),
       "`1a` is not an identifier"},
      {"dash ident", input({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', '-', 'b'}),
       "not an identifier"},
      {"raw self", input({1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 0, 0, 0, 's', 'e', 'l', 'f'}),
       "cannot be a raw identifier"},
      {"invalid utf-8", input({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF}),
       "identifier is not valid UTF-8"},
      {"overlong utf-8", input({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0xC0, 0x80}),
       "not valid UTF-8"},
      {"surrogate", input({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0xED, 0xA0, 0x80}),
       "not valid UTF-8"},
      {"cut utf-8", input({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 0xC3}),
       "not valid UTF-8"},
      {"above U+10FFFF", input({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0xF4, 0x90, 0x80, 0x80}),
       "not valid UTF-8"},
      {"letter as punct", input({1, 0, 0, 0, 1, 0, 0, 0, 0, 'a', 0}), "byte 97 is not punctuation"},
      {"nul as punct", input({1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}), "not punctuation"},
      {"bad spacing", input({1, 0, 0, 0, 1, 0, 0, 0, 0, '+', 2}), "spacing 2"},
      {"empty literal", input({1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "empty literal"},
      {"literal not utf-8", input({1, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0x80, 0, 0}),
       "literal is not valid UTF-8"},
      {"bad delimiter", input({1, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0}), "delimiter 4"},
      {"unterminated group", input({1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0}), "exceeds"},
      {"trailing bytes", input({0, 0, 0, 0, 0}), "1 unexpected bytes after the end"},
  };
  for (const Case& c : cases) {
    const std::string message = decode_error(c.bytes);
    EXPECT_NE(message.find("internal error: malformed token buffer at byte "), std::string::npos)
        << c.name << ": " << message;
    EXPECT_NE(message.find(c.message_part), std::string::npos) << c.name << ": " << message;
  }
  // The limit itself is still accepted; one group more is not.
  EXPECT_EQ(decode_error(deep(wire::kMaxDepth)), "<decoded>");
  // An item nested deeper is one the derive refuses, with the text the shim's panic shows.
  EXPECT_EQ(decode_error(deep(wire::kMaxDepth + 1)),
            "PrimeField derive: the item nests groups more than 512 levels deep");
  // A null pointer stops whatever the length says, so it is not read even when 8 bytes are
  // claimed.
  EXPECT_THROW(wire::decode_input(nullptr, 8), Stop);
  EXPECT_THROW(wire::decode_input(nullptr, 0), Stop);
}

TEST(WireCodec, MalformedResultsStop) {
  Bytes bad_status = header();
  // 0 means tokens and 1 a stop; 2 is the first value with no meaning.
  bad_status.push_back(2);
  Bytes cut_message = header();
  // Status 1, span 0, then a message length of 5 with one byte behind it.
  cut_message.insert(cut_message.end(), {1, 0, 0, 0, 0, 5, 0, 0, 0, 'a'});
  Bytes no_stop_span = header();
  // Status 1 followed by two of the span's four bytes.
  no_stop_span.insert(no_stop_span.end(), {1, 0, 0});
  // An input has no status byte, so its token count is misread: 01 becomes status 1, the next four
  // zeros the span and four more an empty message, which leaves six bytes over.
  Bytes input_as_result = wire::encode_input({Token::ident("a")});
  Bytes no_notes = header();
  // Status 0 and an empty token stream, ending where the note count should start. The three
  // buffers below extend copies of it, so each is correct up to its notes.
  no_notes.insert(no_notes.end(), {0, 0, 0, 0, 0});
  Bytes bad_level = no_notes;
  // One note with level 2, span 0 and an empty text.
  bad_level.insert(bad_level.end(), {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0});
  Bytes absurd_notes = no_notes;
  absurd_notes.insert(absurd_notes.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  Bytes cut_note = no_notes;
  // A warning at span 0 that announces 3 bytes of text and has 1.
  cut_note.insert(cut_note.end(), {1, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 'a'});
  const std::pair<Bytes, const char*> cases[] = {
      {bad_status, "status 2"},
      {cut_message, "stop message length 5 exceeds"},
      {no_stop_span, "truncated: stop span"},
      {input_as_result, "malformed token buffer"},
      {header(), "truncated: status"},
      {no_notes, "truncated: note count"},
      {bad_level, "note level 2"},
      {absurd_notes, "note count 4294967295 exceeds"},
      {cut_note, "note length 3 exceeds"},
  };
  for (const auto& [b, part] : cases) {
    std::string message = "<decoded>";
    try {
      wire::decode_result(b.data(), b.size());
    } catch (const Stop& s) {
      message = s.message();
    }
    EXPECT_NE(message.find(part), std::string::npos) << part << ": " << message;
  }
}

// Every prefix and every single-byte change of a valid buffer either decodes or stops; under
// the sanitizers this also shows the decoder never reads outside the buffer.
TEST(WireCodec, TruncationsAndByteFlipsNeverMisbehave) {
  Tokens sample;
  for (Shape& s : shapes()) {
    // The deepest shape would lengthen the buffer by hundreds of groups, and the loops below
    // decode the whole buffer again for each of its bytes. The name is compared as a string, not
    // as a pointer.
    if (std::string(s.name) != "max depth") append(sample, std::move(s.tokens));
  }
  // Adds runs at the call site broken by `Fp`, so that text lengths and contents are among the
  // bytes changed in the result.
  append(sample, with_name_span(lex("impl F for Fp { fn f() -> Fp { Fp(1u64) } }"), "Fp", 2));
  const Bytes input = wire::encode_input(sample);
  const Bytes result = wire::encode_tokens_result(
      {sample, {{Note::Level::Warning, 2, "a warning"}, {Note::Level::Error, 1, "an error"}}});
  for (const bool is_result : {false, true}) {
    const Bytes& good = is_result ? result : input;
    auto decode = [&](const std::uint8_t* data, std::size_t len) {
      if (is_result) {
        wire::decode_result(data, len);
      } else {
        wire::decode_input(data, len);
      }
    };
    for (std::size_t n = 0; n < good.size(); ++n) {
      // Counts and lengths say how much must follow, so a buffer cut anywhere, even by its last
      // byte, has to stop.
      EXPECT_THROW(decode(good.data(), n), Stop) << "prefix " << n;
    }
    for (std::size_t i = 0; i < good.size(); ++i) {
      // The masks flip the lowest bit, the highest bit and all eight, and each is sure to change
      // the byte.
      for (const std::uint8_t x : {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
        Bytes b = good;
        b[i] ^= x;
        try {
          // Some changes give another valid buffer, such as a different span id, so decoding may
          // succeed. An exception other than Stop is not caught and fails the test.
          decode(b.data(), b.size());
        } catch (const Stop&) {
        }
      }
    }
  }
}

// The encoder checks tokens as the decoder does, so a bad one stops before any bytes are handed
// on. Most of these are at the call site, where they could otherwise slip into a text: `a b` as
// one identifier would be lexed back as two.
TEST(WireCodec, EncoderRefusesTokensTheShimCouldNotBuild) {
  Token two_chars = Token::punct('+');
  // The factory takes a single character, so the longer text is set on the field directly.
  two_chars.text = "+=";
  const std::vector<Tokens> bad = {
      {two_chars},
      {Token::punct('a')},
      {Token::ident("")},
      {Token::ident("a b")},
      {Token::ident("self", 0, true)},
      {Token::literal("")},
      {Token::group(Delimiter::Brace, {Token::literal("\xff")})},
      nested(wire::kMaxDepth + 1, Delimiter::Parenthesis),
  };
  for (const Tokens& t : bad) {
    EXPECT_THROW(wire::encode_tokens_result({t, {}}), Stop);
  }
}

// Calls the C ABI and decodes what it returns; the buffer is freed here.
wire::Result call_abi(const std::uint8_t* data, std::size_t len) {
  // An unlikely start value, so that a call which fails to set the length is not mistaken for one
  // that returned 0.
  std::size_t out_len = 12345;
  std::uint8_t* out = zelvor_core_prime_field(data, len, &out_len);
  EXPECT_NE(out, nullptr);
  // EXPECT_NE records the failure but goes on, and ASSERT_NE cannot be used in a function that
  // returns a value, hence the explicit return.
  if (out == nullptr) return {};
  // Decoding reads `out`, so it must come before the free, which takes the same length the call
  // reported.
  wire::Result r = wire::decode_result(out, out_len);
  zelvor_core_free(out, out_len);
  return r;
}

// Across the C boundary errors are data: bad input still gives a buffer to decode and free, with
// the Stop's message inside, and no exception.
TEST(WireAbi, GarbageBecomesAStop) {
  const Bytes garbage = {0xDE, 0xAD, 0xBE, 0xEF};
  wire::Result r = call_abi(garbage.data(), garbage.size());
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.message,
            "internal error: malformed token buffer at byte 0: not a token buffer (bad magic)");

  r = call_abi(nullptr, 0);
  EXPECT_TRUE(r.stopped);

  // The depth refusal keeps its own wording across the ABI, without the prefix for malformed
  // buffers.
  const Bytes too_deep = deep(wire::kMaxDepth + 1);
  r = call_abi(too_deep.data(), too_deep.size());
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.message, "PrimeField derive: the item nests groups more than 512 levels deep");

  // A null length pointer is tolerated.
  std::uint8_t* out = zelvor_core_prime_field(garbage.data(), garbage.size(), nullptr);
  // Without a length the result cannot be decoded, so the pointer is the one thing to check. It
  // still has to be freed, with 0 standing for the length that was not reported.
  ASSERT_NE(out, nullptr);
  zelvor_core_free(out, 0);
}

// The struct has no attributes, so the derive itself refuses it. Its message, rather than one
// about the buffer, shows that the item was decoded and reached the derive.
TEST(WireAbi, ItemTravelsThroughTheEntry) {
  const Bytes item = wire::encode_input(lex("struct Fp([u64; 4]);"));
  const wire::Result r = call_abi(item.data(), item.size());
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.message, "Please supply a PrimeFieldModulus attribute");
}

}  // namespace
}  // namespace zelvor
