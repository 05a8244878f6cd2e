// The wire format between the Rust shim and the core: token streams and results as bytes.
//
// Both sides implement this description; the shim's copy of the constants lives in
// zelvor-derive/src/lib.rs (module `wire`). Change both together and bump the version.
//
// All integers are little-endian. Texts are UTF-8, never NUL-terminated.
//
//   header     := "ZLVR" (4 bytes) u32 version          -- version is 1
//   input      := header stream                          -- shim -> core: the derive's item
//   result     := header u8 status body                  -- core -> shim
//                   status 0: body = stream              -- the expansion
//                   status 1: body = u32 len, len bytes  -- a stop and its message
//   stream     := u32 count, count x token
//   token      := u8 kind, u32 span, payload
//     kind 0 ident:   u8 raw (0 or 1), u32 len, len bytes  -- the name, without `r#`
//     kind 1 punct:   u8 char (ASCII punctuation), u8 spacing (0 alone, 1 joint)
//     kind 2 literal: u32 len, len bytes                   -- the literal's source text
//     kind 3 group:   u8 delimiter (0 paren, 1 brace, 2 bracket, 3 none), stream
//
// Span ids index the shim's span table: id i + 1 is the i-th span the shim recorded while
// encoding, one per token and one per group, in the order the tokens are written (a group's
// id precedes its children's). Id 0 is the call site of the derive. The core copies ids from
// input tokens to output tokens; it never invents ids other than 0.
//
// Every buffer is read strictly: a wrong magic or version, an unknown kind, delimiter, raw
// flag or spacing, a character that is not Rust punctuation, an empty or non-UTF-8 text, an
// identifier or a literal that is not one, a count or length larger than the bytes left, groups
// nested deeper than kMaxDepth, or bytes after the end all throw Stop naming the problem and its
// byte offset. Nothing in a buffer can make the decoder read out of bounds or recurse
// without limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tokens.hpp"

namespace zelvor::wire {

constexpr std::uint8_t kMagic[4] = {'Z', 'L', 'V', 'R'};
constexpr std::uint32_t kVersion = 1;

// Deeper nesting than any real item has; the cap keeps the recursive decoder's stack bounded.
// The same cap as the lexer's, so lexed text always travels.
constexpr std::size_t kMaxDepth = kMaxGroupDepth;

enum class Status : std::uint8_t { Tokens = 0, Stop = 1 };

using Bytes = std::vector<std::uint8_t>;

// `input`: header and stream.
Bytes encode_input(const Tokens& tokens);
Tokens decode_input(const std::uint8_t* data, std::size_t len);

// `result` with status 0 or 1.
Bytes encode_tokens_result(const Tokens& tokens);
Bytes encode_stop_result(const std::string& message);

// A decoded result: the tokens, or the stop message when `stopped`.
struct Result {
  bool stopped = false;
  Tokens tokens;
  std::string message;
};
Result decode_result(const std::uint8_t* data, std::size_t len);

}  // namespace zelvor::wire
