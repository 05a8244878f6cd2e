// Golden comparisons: expected Rust text is lexed and compared token by token.
//
// With ZELVOR_BLESS=1 in the environment a golden that differs is rewritten in its test's
// source instead of failing: the string literal given to EXPECT_TOKENS becomes the actual
// tokens, laid out by rustfmt when it can lay them out without changing them (one line as the
// printer writes them otherwise). Only a literal can be rewritten; an expectation computed by
// the test still fails, with the actual text to copy. scripts/test refuses to run with the
// switch on.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "front/lexer.hpp"
#include "text/tokens.hpp"

namespace zelvor::testing {

// Spells out a token tree independently of print(): `id:x`, `raw:x`, `p:+` (alone), `p:+j`
// (joint), `lit:text`, and groups as `( … )`, `[ … ]`, `{ … }`, `<none … >`.
inline std::string dump(const Tokens& tokens);

inline std::string dump_one(const Token& t) {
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

inline std::string dump(const Tokens& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += ' ';
    out += dump_one(t);
  }
  return out;
}

// True when both sequences are structurally equal (spans ignored).
inline bool same_tokens(const Tokens& a, const Tokens& b) { return a == b; }

// Whether goldens that differ are rewritten rather than reported (ZELVOR_BLESS set, not "0").
inline bool blessing() {
  const char* value = std::getenv("ZELVOR_BLESS");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

// A string literal of C++ source read at `at`, adjacent literals joined as the compiler joins
// them: its value and where it ends, or none when the text there is not one (ordinary
// literals "…" and raw ones R"d(…)d").
struct CppLiteral {
  std::string value;
  std::size_t end = 0;
};

inline std::optional<CppLiteral> read_one_literal(std::string_view src, std::size_t at) {
  if (src.compare(at, 2, "R\"") == 0) {
    const std::size_t open = src.find('(', at + 2);
    if (open == std::string_view::npos) return std::nullopt;
    const std::string close = ")" + std::string(src.substr(at + 2, open - at - 2)) + "\"";
    const std::size_t end = src.find(close, open + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return CppLiteral{std::string(src.substr(open + 1, end - open - 1)), end + close.size()};
  }
  if (at >= src.size() || src[at] != '"') return std::nullopt;
  CppLiteral lit;
  for (std::size_t i = at + 1; i < src.size(); ++i) {
    char c = src[i];
    if (c == '"') {
      lit.end = i + 1;
      return lit;
    }
    if (c == '\n') return std::nullopt;
    if (c == '\\' && i + 1 < src.size()) {
      c = src[++i];
      if (c == 'n') c = '\n';
      if (c == 't') c = '\t';
    }
    lit.value += c;
  }
  return std::nullopt;
}

inline std::size_t skip_space(std::string_view src, std::size_t at) {
  while (at < src.size() && std::isspace(static_cast<unsigned char>(src[at]))) ++at;
  return at;
}

inline std::optional<CppLiteral> read_literal(std::string_view src, std::size_t at) {
  auto lit = read_one_literal(src, at);
  while (lit) {
    auto next = read_one_literal(src, skip_space(src, lit->end));
    if (!next) break;
    lit->value += next->value;
    lit->end = next->end;
  }
  return lit;
}

// Where the argument list opened at `open` (just after its '(') has its top-level commas and
// its closing ')': string and character literals and nested brackets are stepped over.
inline std::vector<std::size_t> argument_bounds(std::string_view src, std::size_t open) {
  std::vector<std::size_t> bounds;
  int depth = 0;
  for (std::size_t i = open; i < src.size(); ++i) {
    const char c = src[i];
    if (c == '"' || src.compare(i, 2, "R\"") == 0) {
      auto lit = read_one_literal(src, i);
      if (!lit) return {};
      i = lit->end - 1;
    } else if (c == '\'') {
      i = src.find('\'', i + (i + 1 < src.size() && src[i + 1] == '\\' ? 3 : 2));
      if (i == std::string_view::npos) return {};
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (c == ')') {
      bounds.push_back(i);
      return bounds;
    } else if (c == ',' && depth == 0) {
      bounds.push_back(i);
    }
  }
  return {};
}

// The expected text of one EXPECT_TOKENS call in a test's source: the bytes of its literal and
// the indent of the line the call starts on.
struct GoldenSite {
  std::size_t from = 0;
  std::size_t end = 0;
  std::size_t indent = 0;
};

// Of the calls whose second argument is a lone literal of value `expected`, the one starting
// nearest `line` (the file's earlier goldens may have been rewritten to other lengths in this
// run); none when no call has such a literal.
inline std::optional<GoldenSite> find_golden(std::string_view source, int line,
                                             std::string_view expected) {
  constexpr std::string_view kMacro = "EXPECT_TOKENS(";
  std::optional<GoldenSite> best;
  long best_distance = 0;
  long at_line = 1;
  std::size_t counted = 0;
  for (std::size_t at = source.find(kMacro); at != std::string_view::npos;
       at = source.find(kMacro, at + 1)) {
    for (; counted < at; ++counted) at_line += source[counted] == '\n';
    const auto bounds = argument_bounds(source, at + kMacro.size());
    if (bounds.size() != 2) continue;
    const std::size_t from = skip_space(source, bounds[0] + 1);
    auto lit = read_literal(source, from);
    if (!lit || lit->value != expected || skip_space(source, lit->end) != bounds[1]) continue;
    const long distance = std::labs(at_line - line);
    if (!best || distance < best_distance) {
      const std::size_t line_start = source.rfind('\n', at) + 1;  // npos + 1 is 0
      best = GoldenSite{from, lit->end, skip_space(source, line_start) - line_start};
      best_distance = distance;
    }
  }
  return best;
}

// `text` laid out by rustfmt in `width` columns with two-space indents, as items or else as
// the body of a function; none when rustfmt is missing or refuses it both ways.
inline std::optional<std::string> rustfmt(const std::string& text, int width) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path();
  const std::string stem = "zelvor-bless-" + std::to_string(std::random_device{}());
  const fs::path file = dir / (stem + ".rs");
  const fs::path err = dir / (stem + ".err");
  std::optional<std::string> result;
  for (bool wrapped : {false, true}) {
    std::ofstream(file, std::ios::binary) << (wrapped ? "fn f() {\n" + text + "\n}\n" : text);
    const std::string command =
        "rustfmt --edition 2021 --config tab_spaces=2,max_width=" + std::to_string(width) + " " +
        file.string() + " 2>" + err.string();
    if (std::system(command.c_str()) != 0) continue;
    std::ifstream in(file, std::ios::binary);
    std::stringstream formatted;
    formatted << in.rdbuf();
    std::istringstream lines(formatted.str());
    std::string out;
    for (std::string l; std::getline(lines, l);) {
      // Wrapped, the first and last lines are the function's, and the body is one step in.
      if (wrapped && (l == "fn f() {" || l == "}")) continue;
      out += (wrapped && l.rfind("  ", 0) == 0 ? l.substr(2) : l) + "\n";
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    result = out;
    break;
  }
  std::error_code ignored;
  fs::remove(file, ignored);
  fs::remove(err, ignored);
  return result;
}

// The C++ literal to write for `actual` in a call indented by `indent` columns: one line when
// the text is short, else a raw literal whose lines are indented one step more than the call.
inline std::string golden_literal(const Tokens& actual, std::size_t indent) {
  const int width = static_cast<int>(std::max<std::size_t>(100 - indent - 2, 40));
  std::string text = print(actual);
  if (auto formatted = rustfmt(text, width); formatted && lex(*formatted) == actual) {
    text = *formatted;
  }
  if (text.find('\n') == std::string::npos && text.size() + indent <= 60) {
    const bool plain = text.find_first_of("\"\\") == std::string::npos;
    return plain ? "\"" + text + "\"" : "R\"rs(" + text + ")rs\"";
  }
  const std::string pad(indent + 2, ' ');
  std::string out = "R\"rs(\n";
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) out += (l.empty() ? "" : pad + l) + "\n";
  return out + std::string(indent, ' ') + ")rs\"";
}

// Rewrites the golden of the EXPECT_TOKENS call at `file`:`line` to `actual`. Test processes
// run in parallel, so the file is read and written under a lock file.
inline bool bless(const char* file, int line, std::string_view expected, const Tokens& actual) {
  const std::string lock = std::string(file) + ".bless-lock";
  std::FILE* held = nullptr;
  for (int tries = 0; tries < 4000 && held == nullptr; ++tries) {
    held = std::fopen(lock.c_str(), "wx");
    if (held == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (held == nullptr) return false;
  std::fclose(held);
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string source = text.str();
  const auto site = find_golden(source, line, expected);
  if (site) {
    source.replace(site->from, site->end - site->from, golden_literal(actual, site->indent));
    std::ofstream(file, std::ios::binary) << source;
  }
  std::remove(lock.c_str());
  return site.has_value();
}

inline ::testing::AssertionResult TokensMatch(const Tokens& actual, std::string_view expected,
                                              const char* file = "", int line = 0) {
  Tokens want = lex(expected);
  if (same_tokens(actual, want)) return ::testing::AssertionSuccess();
  if (blessing() && bless(file, line, expected, actual)) {
    std::fprintf(stderr, "blessed the golden at %s:%d\n", file, line);
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << (blessing() ? "\n  (not blessed: the expected text is not a literal of the call)" : "")
         << "\n  actual:   " << print(actual) << "\n  expected: " << print(want);
}

}  // namespace zelvor::testing

#define EXPECT_TOKENS(actual, expected) \
  EXPECT_TRUE(::zelvor::testing::TokensMatch((actual), (expected), __FILE__, __LINE__))
