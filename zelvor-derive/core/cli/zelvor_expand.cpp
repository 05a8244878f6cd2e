// zelvor-expand FILE: expands every `#[derive(PrimeField)]` item of a Rust file as the proc
// macro would, and prints the result as Rust text (through rustfmt when it is on the PATH).
// zelvor-expand --explain FILE: reports each field's parameters and checks them instead.
//
// Each item is handed to the core through the same C ABI and wire format the proc macro uses,
// so both give the same answer for the same item.
//
// Exit status: 0 when every item expanded (or there was none), 1 when an expansion stopped or
// produced a compile error, 2 for a usage error or a file that cannot be read, lexed or split
// into items. Warnings of --explain do not change it.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "abi.hpp"
#include "cli/explain.hpp"
#include "item.hpp"
#include "lexer.hpp"
#include "literals.hpp"
#include "stop.hpp"
#include "tokens.hpp"
#include "wire.hpp"

namespace zelvor {
namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

// One item that carries the derive, as the compiler would hand it over.
struct DeriveSite {
  Tokens input;        // the item without its derive attributes
  std::string name;    // the item's identifier
  SpanId name_span;    // where the comment line points
  SpanId derive_span;  // the `PrimeField` path in the derive: the expansion's call site
};

// A file that lexes but cannot be split into the items we look for.
struct BadItem {
  SpanId span;
  std::string message;
};

bool is_outer_attr(const Tokens& seq, std::size_t i) {
  return i + 1 < seq.size() && seq[i].is_punct('#') && seq[i + 1].is_group(Delimiter::Bracket);
}

// The span of the last segment of a `PrimeField` path in `#[derive(...)]`, if the attribute
// is a derive naming it (bare, or as a path such as `zelvor::PrimeField`).
std::optional<SpanId> derives_prime_field(const Tokens& content) {
  if (content.size() != 2 || !content[0].is_ident("derive") ||
      !content[1].is_group(Delimiter::Parenthesis)) {
    return std::nullopt;
  }
  const Tokens& paths = content[1].children;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const bool ends_path = i + 1 == paths.size() || paths[i + 1].is_punct(',');
    if (ends_path && paths[i].is_ident("PrimeField")) return paths[i].span;
  }
  return std::nullopt;
}

bool is_derive(const Tokens& content) { return !content.empty() && content[0].is_ident("derive"); }

// The index of the item's last token: the `;` of a unit or tuple struct, or the brace group
// of the body. Angle brackets are tracked so braces inside generics (const defaults) do not
// end the item; `->` in bounds is not a closing bracket.
std::optional<std::size_t> item_end(const Tokens& seq, std::size_t from, bool is_struct) {
  int angles = 0;
  for (std::size_t i = from; i < seq.size(); ++i) {
    const Token& t = seq[i];
    if (t.is_punct('<')) {
      ++angles;
    } else if (t.is_punct('>') &&
               !(i > 0 && seq[i - 1].is_punct('-') && seq[i - 1].spacing == Spacing::Joint)) {
      if (angles > 0) --angles;
    } else if (angles == 0 && t.is_group(Delimiter::Brace)) {
      return i;
    } else if (angles == 0 && is_struct && t.is_punct(';')) {
      return i;
    }
  }
  return std::nullopt;
}

// Finds every derive item in `seq` and, recursively, in every group (modules, function
// bodies, impl blocks).
void find_sites(const Tokens& seq, std::vector<DeriveSite>& sites, std::vector<BadItem>& bad) {
  std::size_t i = 0;
  while (i < seq.size()) {
    if (!is_outer_attr(seq, i)) {
      if (seq[i].kind == TokenKind::Group) find_sites(seq[i].children, sites, bad);
      ++i;
      continue;
    }
    std::size_t j = i;
    std::optional<SpanId> derive_span;
    Tokens kept;
    for (; is_outer_attr(seq, j); j += 2) {
      const Tokens& content = seq[j + 1].children;
      if (!derive_span) derive_span = derives_prime_field(content);
      if (!is_derive(content)) {
        kept.push_back(seq[j]);
        kept.push_back(seq[j + 1]);
      }
    }
    if (!derive_span) {
      i = j;
      continue;
    }
    std::size_t k = j;
    if (k < seq.size() && seq[k].is_ident("pub")) {
      ++k;
      if (k < seq.size() && seq[k].is_group(Delimiter::Parenthesis)) ++k;
    }
    const bool keyword = k < seq.size() && (seq[k].is_ident("struct") || seq[k].is_ident("enum") ||
                                            seq[k].is_ident("union"));
    if (!keyword || k + 1 >= seq.size() || seq[k + 1].kind != TokenKind::Ident) {
      bad.push_back(
          {*derive_span, "`derive` may only be applied to `struct`s, `enum`s and `union`s"});
      i = j;
      continue;
    }
    const std::optional<std::size_t> end = item_end(seq, k + 2, seq[k].is_ident("struct"));
    if (!end) {
      bad.push_back({seq[k + 1].span, "cannot find the end of `" + seq[k + 1].text + "`"});
      i = seq.size();
      continue;
    }
    kept.insert(kept.end(), seq.begin() + static_cast<std::ptrdiff_t>(j),
                seq.begin() + static_cast<std::ptrdiff_t>(*end + 1));
    sites.push_back({std::move(kept), seq[k + 1].text, seq[k + 1].span, *derive_span});
    i = *end + 1;
  }
}

// The expansion as the proc macro receives it from the core: through the C ABI.
wire::Result expand(const Tokens& input) {
  const wire::Bytes bytes = wire::encode_input(input);
  std::size_t len = 0;
  std::uint8_t* out = zelvor_core_prime_field(bytes.data(), bytes.size(), &len);
  if (out == nullptr) throw Stop("internal error: the generator ran out of memory");
  wire::Result result;
  try {
    result = wire::decode_result(out, len);
  } catch (...) {
    zelvor_core_free(out, len);
    throw;
  }
  zelvor_core_free(out, len);
  return result;
}

// The message of an output that is exactly `compile_error! { "message" }`.
std::optional<std::string> compile_error_message(const Tokens& out) {
  if (out.size() != 3 || !out[0].is_ident("compile_error") || !out[1].is_punct('!') ||
      !out[2].is_group(Delimiter::Brace) || out[2].children.size() != 1 ||
      out[2].children[0].kind != TokenKind::Literal) {
    return std::nullopt;
  }
  return string_literal_value(out[2].children[0].text);
}

// An executable `rustfmt` in a directory of PATH.
std::optional<std::string> find_rustfmt() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::istringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/rustfmt";
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// `text` as rustfmt formats it, or nullopt when rustfmt fails. The text goes through a temporary
// file so a long expansion cannot deadlock a pipe in both directions.
std::optional<std::string> rustfmt(const std::string& rustfmt_path, const std::string& text) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string tmpl =
      std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") + "/zelvor-expand-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return std::nullopt;
  close(fd);
  const std::string file(name.data());
  std::optional<std::string> out;
  if (std::ofstream(file, std::ios::binary) << text) {
    const std::string cmd = shell_quote(rustfmt_path) + " --edition 2021 --emit stdout <" +
                            shell_quote(file) + " 2>/dev/null";
    if (FILE* pipe = popen(cmd.c_str(), "r")) {
      std::string formatted;
      char buf[1 << 16];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) formatted.append(buf, n);
      if (pclose(pipe) == 0) out = std::move(formatted);
    }
  }
  std::remove(file.c_str());
  return out;
}

class Expander {
 public:
  Expander(std::string path, SpanTable spans) : path_(std::move(path)), spans_(std::move(spans)) {}

  std::string where(SpanId span, SpanId fallback) const {
    SpanId id = span == kCallSite ? fallback : span;
    if (id == kCallSite || id > spans_.size()) return path_;
    const SourcePos& p = spans_[id - 1];
    return path_ + ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
  }

  // The site's expansion, or nullopt after printing its error.
  std::optional<Tokens> expanded(const DeriveSite& site) const {
    wire::Result result = expand(site.input);
    if (result.stopped) {
      std::cerr << "error: " << result.message << "\n";
      return std::nullopt;
    }
    if (std::optional<std::string> message = compile_error_message(result.tokens)) {
      std::cerr << where(result.tokens[0].span, site.derive_span) << ": error: " << *message
                << "\n";
      return std::nullopt;
    }
    return std::move(result.tokens);
  }

  // Prints one site's expansion or its error; true when it expanded.
  bool run(const DeriveSite& site) const {
    const std::optional<Tokens> tokens = expanded(site);
    if (!tokens) return false;
    const std::string text = "// #[derive(PrimeField)] on " + site.name + " at " +
                             where(site.name_span, site.derive_span) + "\n" + print(*tokens) + "\n";
    std::optional<std::string> formatted;
    if (rustfmt_) formatted = rustfmt(*rustfmt_, text);
    std::cout << (formatted ? *formatted : text);
    return true;
  }

  // Prints one site's report and its warnings, or the error that stops its expansion; true
  // when it expanded. Only what the derive accepts is explained.
  bool report(const DeriveSite& site) const {
    if (!expanded(site)) return false;
    const Item item = parse_item(site.input);
    auto number = [&](std::string_view name) {
      return *parse_decimal(*fetch_attr(name, item.attrs)).value;
    };
    const explain::Report report =
        explain::analyse(site.name, number("PrimeFieldModulus"), number("PrimeFieldGenerator"));
    const std::string at = where(site.name_span, site.derive_span);
    std::cout << explain::render(report, at) << std::flush;
    for (const std::string& w : explain::warnings(report)) {
      std::cerr << at << ": warning: " << w << "\n";
    }
    return true;
  }

  void format_with(std::optional<std::string> rustfmt_path) { rustfmt_ = std::move(rustfmt_path); }

 private:
  std::string path_;
  SpanTable spans_;
  std::optional<std::string> rustfmt_;
};

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

int run(int argc, char** argv) {
  const std::string usage = "usage: zelvor-expand [--explain] FILE\n";
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << usage
              << "Prints the expansion of every #[derive(PrimeField)] item of the Rust file FILE,\n"
                 "formatted by rustfmt when it is on the PATH. With --explain, prints each\n"
                 "field's parameters, chain lengths and checks of its modulus and generator.\n";
    return kOk;
  }
  const bool explain_mode = !args.empty() && args[0] == "--explain";
  if (explain_mode) args.erase(args.begin());
  if (args.size() != 1) {
    std::cerr << usage;
    return kBadInput;
  }
  const std::string path = args[0];
  const std::optional<std::string> source = read_file(path);
  if (!source) {
    std::cerr << "error: cannot read " << path << "\n";
    return kBadInput;
  }

  SpanTable spans;
  Tokens tokens;
  try {
    tokens = lex(*source, &spans);
  } catch (const Stop& stop) {
    std::cerr << path << ": error: " << stop.message() << "\n";
    return kBadInput;
  }

  std::vector<DeriveSite> sites;
  std::vector<BadItem> bad;
  find_sites(tokens, sites, bad);
  Expander expander(path, spans);
  if (!bad.empty()) {
    for (const BadItem& b : bad) {
      std::cerr << expander.where(b.span, kCallSite) << ": error: " << b.message << "\n";
    }
    return kBadInput;
  }
  if (sites.empty()) {
    std::cerr << "no #[derive(PrimeField)] item in " << path << "\n";
    return kOk;
  }
  if (!explain_mode) expander.format_with(find_rustfmt());
  bool all_expanded = true;
  for (const DeriveSite& site : sites) {
    all_expanded = (explain_mode ? expander.report(site) : expander.run(site)) && all_expanded;
  }
  return all_expanded ? kOk : kFailed;
}

}  // namespace
}  // namespace zelvor

int main(int argc, char** argv) {
  try {
    return zelvor::run(argc, argv);
  } catch (const zelvor::Stop& stop) {
    std::cerr << "error: " << stop.message() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "error: internal error: " << e.what() << "\n";
  }
  return 1;
}
