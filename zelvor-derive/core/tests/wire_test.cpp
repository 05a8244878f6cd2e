#include "wire.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "abi.hpp"
#include "stop.hpp"
#include "tokens.hpp"

namespace zelvor {
namespace {

using wire::Bytes;

// Structural equality plus spans, which operator== leaves out on purpose.
bool same_with_spans(const Tokens& a, const Tokens& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] || a[i].span != b[i].span) return false;
    if (!same_with_spans(a[i].children, b[i].children)) return false;
  }
  return true;
}

Tokens nested(std::size_t depth, Delimiter d) {
  Tokens t{Token::ident("x", 7)};
  for (std::size_t k = 0; k < depth; ++k) t = Tokens{Token::group(d, std::move(t), 1)};
  return t;
}

struct Shape {
  const char* name;
  Tokens tokens;
};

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
  };
}

TEST(WireCodec, InputRoundTripKeepsTokensAndSpans) {
  for (const Shape& s : shapes()) {
    const Bytes bytes = wire::encode_input(s.tokens);
    EXPECT_TRUE(same_with_spans(wire::decode_input(bytes.data(), bytes.size()), s.tokens))
        << s.name;
  }
}

TEST(WireCodec, ResultRoundTrip) {
  for (const Shape& s : shapes()) {
    const Bytes bytes = wire::encode_tokens_result(s.tokens);
    const wire::Result r = wire::decode_result(bytes.data(), bytes.size());
    EXPECT_FALSE(r.stopped) << s.name;
    EXPECT_TRUE(same_with_spans(r.tokens, s.tokens)) << s.name;
  }
  for (const std::string message : {"", "Please supply a PrimeFieldModulus attribute", "é ✓"}) {
    const Bytes bytes = wire::encode_stop_result(message);
    const wire::Result r = wire::decode_result(bytes.data(), bytes.size());
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.message, message);
  }
  // A message that is not UTF-8 still crosses, with its non-ASCII bytes replaced.
  const Bytes bytes = wire::encode_stop_result("bad \xff byte");
  EXPECT_EQ(wire::decode_result(bytes.data(), bytes.size()).message, "bad ? byte");
}

TEST(WireCodec, ExactLayout) {
  const Bytes bytes =
      wire::encode_input({Token::ident("a", 1, true), Token::punct('!', Spacing::Joint, 2),
                          Token::group(Delimiter::Bracket, {Token::literal("7", 4)}, 3)});
  const Bytes expected = {
      'Z', 'L', 'V', 'R', 1, 0,   0, 0,               // header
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
Bytes header(std::uint32_t version = wire::kVersion) {
  Bytes b{'Z', 'L', 'V', 'R'};
  put32(b, version);
  return b;
}
Bytes input(std::initializer_list<std::uint8_t> stream) {
  Bytes b = header();
  b.insert(b.end(), stream.begin(), stream.end());
  return b;
}
Bytes deep(std::size_t depth) {
  Bytes b = header();
  for (std::size_t k = 0; k < depth; ++k) {
    put32(b, 1);
    b.insert(b.end(), {3, 0, 0, 0, 0, 3});
  }
  put32(b, 0);
  return b;
}

std::string decode_error(const Bytes& b) {
  try {
    wire::decode_input(b.data(), b.size());
  } catch (const Stop& s) {
    return s.message();
  }
  return "<decoded>";
}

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
      {"version 0", header(0), "unsupported version 0 (expected 1)"},
      {"version 2", header(2), "unsupported version 2"},
      {"no count", header(), "truncated: token count"},
      {"absurd count", input({0xFF, 0xFF, 0xFF, 0xFF}), "token count 4294967295 exceeds"},
      {"count beyond tokens", input({2, 0, 0, 0, 1, 0, 0, 0, 0, ',', 0}), "token count 2 exceeds"},
      {"bad kind", input({1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0}), "token kind 4"},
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
      {"too deep", deep(wire::kMaxDepth + 1), "nested deeper than 512"},
  };
  for (const Case& c : cases) {
    const std::string message = decode_error(c.bytes);
    EXPECT_NE(message.find("internal error: malformed token buffer at byte "), std::string::npos)
        << c.name << ": " << message;
    EXPECT_NE(message.find(c.message_part), std::string::npos) << c.name << ": " << message;
  }
  EXPECT_EQ(decode_error(deep(wire::kMaxDepth)), "<decoded>");
  EXPECT_THROW(wire::decode_input(nullptr, 8), Stop);
  EXPECT_THROW(wire::decode_input(nullptr, 0), Stop);
}

TEST(WireCodec, MalformedResultsStop) {
  Bytes bad_status = header();
  bad_status.push_back(2);
  Bytes cut_message = header();
  cut_message.insert(cut_message.end(), {1, 5, 0, 0, 0, 'a'});
  Bytes input_as_result = wire::encode_input({Token::ident("a")});
  for (const Bytes& b : {bad_status, cut_message, input_as_result, header()}) {
    EXPECT_THROW(wire::decode_result(b.data(), b.size()), Stop);
  }
}

// Every prefix and every single-byte change of a valid buffer either decodes or stops; under
// the sanitizers this also shows the decoder never reads outside the buffer.
TEST(WireCodec, TruncationsAndByteFlipsNeverMisbehave) {
  Tokens sample;
  for (Shape& s : shapes()) {
    if (std::string(s.name) != "max depth") append(sample, std::move(s.tokens));
  }
  const Bytes good = wire::encode_input(sample);
  for (std::size_t n = 0; n < good.size(); ++n) {
    EXPECT_THROW(wire::decode_input(good.data(), n), Stop) << "prefix " << n;
  }
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (const std::uint8_t x : {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
      Bytes b = good;
      b[i] ^= x;
      try {
        wire::decode_input(b.data(), b.size());
      } catch (const Stop&) {
      }
    }
  }
}

TEST(WireCodec, EncoderRefusesTokensTheShimCouldNotBuild) {
  Token two_chars = Token::punct('+');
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
    EXPECT_THROW(wire::encode_tokens_result(t), Stop);
  }
}

// Calls the C ABI and decodes what it returns; the buffer is freed here.
wire::Result call_abi(const std::uint8_t* data, std::size_t len) {
  std::size_t out_len = 12345;
  std::uint8_t* out = zelvor_core_prime_field(data, len, &out_len);
  EXPECT_NE(out, nullptr);
  if (out == nullptr) return {};
  wire::Result r = wire::decode_result(out, out_len);
  zelvor_core_free(out, out_len);
  return r;
}

TEST(WireAbi, GarbageBecomesAStop) {
  const Bytes garbage = {0xDE, 0xAD, 0xBE, 0xEF};
  wire::Result r = call_abi(garbage.data(), garbage.size());
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.message,
            "internal error: malformed token buffer at byte 0: not a token buffer (bad magic)");

  r = call_abi(nullptr, 0);
  EXPECT_TRUE(r.stopped);

  const Bytes too_deep = deep(wire::kMaxDepth + 1);
  r = call_abi(too_deep.data(), too_deep.size());
  EXPECT_TRUE(r.stopped);
  EXPECT_NE(r.message.find("nested deeper"), std::string::npos) << r.message;

  // A null length pointer is tolerated.
  std::uint8_t* out = zelvor_core_prime_field(garbage.data(), garbage.size(), nullptr);
  ASSERT_NE(out, nullptr);
  zelvor_core_free(out, 0);
}

TEST(WireAbi, ItemTravelsThroughTheEntry) {
  const Bytes item = wire::encode_input(lex("struct Fp([u64; 4]);"));
  const wire::Result r = call_abi(item.data(), item.size());
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.message, "Please supply a PrimeFieldModulus attribute");
}

}  // namespace
}  // namespace zelvor
