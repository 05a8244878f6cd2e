// The wire format between the Rust shim and the core: token streams and results as bytes.
//
// Both sides implement this description; the shim's copy of the constants lives in
// zelvor-derive/src/lib.rs (module `wire`). Change both together and bump the version.
//
// All integers are little-endian. Texts are UTF-8, never NUL-terminated.
//
//   header     := "ZLVR" (4 bytes) u32 version          -- version is 3
//   input      := header stream                          -- shim -> core: the derive's item
//   result     := header u8 status body                  -- core -> shim
//                   status 0: body = stream notes        -- the expansion
//                   status 1: body = u32 span, text      -- a stop: where, and its message
//   notes      := u32 count, count x note                -- what the expansion reports
//   note       := u8 level (0 error, 1 warning), u32 span, text
//   text       := u32 len, len bytes
//   stream     := u32 count, count x token
//   token      := u8 kind, payload
//     kind 0 ident:   u32 span, u8 raw (0 or 1), u32 len, len bytes  -- the name, without `r#`
//     kind 1 punct:   u32 span, u8 char (ASCII punctuation), u8 spacing (0 alone, 1 joint)
//     kind 2 literal: u32 span, u32 len, len bytes                   -- the literal's source text
//     kind 3 group:   u32 span, u8 delimiter (0 paren, 1 brace, 2 bracket, 3 none), stream
//     kind 4 text:    u32 len, len bytes                   -- results only: Rust source text
//
// A text stands for the tokens it lexes to, all at the call site: rebuilding a long run of
// call-site tokens from one text is one call into the compiler's lexer instead of one call
// per token. `count` counts entries as written, a text as one. The core writes a text for each
// maximal run of tokens that print and lex back as themselves at the call site: call-site
// identifiers, punctuation and literals other than negative numbers, and groups with visible
// delimiters whose contents all qualify. A joint punct qualifies only when the next token of
// the run is punctuation (or, for `'`, the name of a lifetime), so no run ends in one and no
// spacing changes across a boundary. Everything else, and every group holding anything else,
// is written token by token: so are tokens with input spans (the item's name wherever the
// expansion repeats it, a compile error's tokens), and the groups around them.
//
// The notes repeat, for tools, what the tokens report to the compiler: the compile error that
// is the whole expansion, or the warning each warning item carries, at the span the compiler
// shows it. The shim reads and checks them, and passes them over. A stop's span is the literal
// of the attribute it is about, or 0.
//
// Span ids index the shim's span table: id i + 1 is the i-th span the shim recorded while
// encoding, one per token and one per group, in the order the tokens are written (a group's
// id precedes its children's). Id 0 is the call site of the derive. The core copies ids from
// input tokens to output tokens; it never invents ids other than 0.
//
// Every buffer is read strictly: a wrong magic or version, an unknown kind, delimiter, raw
// flag, spacing or note level, a character that is not Rust punctuation, an empty or non-UTF-8
// text entry, an identifier or a literal that is not one, a text in an input or one that does
// not lex to at least one token, a count or length larger than the bytes left, groups of a
// result nested deeper than kMaxDepth (counting the groups inside texts), or bytes after the end
// all throw Stop naming the problem and its byte offset. Nothing in a buffer can make the decoder
// read out of bounds or recurse without limit.
//
// An input nested deeper than kMaxDepth is an item the derive refuses: its stop is
// messages::nested_too_deep. The shim writes such an item's groups only down to that depth, a
// group there with an empty stream, so that the text comes from the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/diagnostics.hpp"
#include "text/tokens.hpp"

namespace zelvor::wire {

constexpr std::uint8_t kMagic[4] = {'Z', 'L', 'V', 'R'};
constexpr std::uint32_t kVersion = 3;

// Deeper nesting than any real item has; the cap keeps the recursive decoder's stack bounded.
// The same cap as the lexer's, so lexed text always travels.
constexpr std::size_t kMaxDepth = kMaxGroupDepth;

enum class Status : std::uint8_t { Tokens = 0, Stop = 1 };

using Bytes = std::vector<std::uint8_t>;

// `input`: header and stream.
Bytes encode_input(const Tokens& tokens);
Tokens decode_input(const std::uint8_t* data, std::size_t len);

// `result` with status 0 or 1. Runs of call-site tokens travel as texts.
Bytes encode_tokens_result(const Expansion& expansion);
Bytes encode_stop_result(const std::string& message, SpanId span = kCallSite);

// A decoded result: the expansion (texts lexed back into call-site tokens), or, when
// `stopped`, the stop's message and span.
struct Result {
  bool stopped = false;
  Expansion expansion;
  std::string message;
  SpanId span = kCallSite;
};
Result decode_result(const std::uint8_t* data, std::size_t len);

}  // namespace zelvor::wire
