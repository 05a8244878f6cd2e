// zelvor-expand FILE...: expands every `#[derive(PrimeField)]` item of a Rust file as the proc
// macro would, and the companion `#[derive(PrimeFieldExtras)]` after it, and prints the result
// as Rust text (through rustfmt when it is on the PATH).
// zelvor-expand --explain FILE: reports each field's parameters and checks them instead.
//
// Each item is handed to the core through the same C ABI and wire format the proc macro uses,
// so both give the same answer for the same item.
//
// Exit status: 0 when every item expanded (or there was none), 1 when an expansion stopped or
// produced a compile error, when two fields share a module, or when --explain printed a
// warning (not a note), 2 for a usage error (a directory or an unreadable file among them) or a
// file that cannot be lexed or split into items. The derive's warnings go to standard error in
// both modes; a plain expansion that draws them still exits 0, as the derive accepts the item.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "boundary/abi.hpp"
#include "boundary/wire.hpp"
#include "cli/explain.hpp"
#include "cli/options.hpp"
#include "front/item.hpp"
#include "front/lexer.hpp"
#include "front/params.hpp"
#include "front/warnings.hpp"
#include "text/attributes.hpp"
#include "text/diagnostics.hpp"
#include "text/messages.hpp"
#include "text/stop.hpp"
#include "text/tokens.hpp"

namespace zelvor {
namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

// One item that carries one of the derives, as the compiler would hand it over.
struct DeriveSite {
  Item item;     // as the core's parser reads it, derive attributes included
  Tokens input;  // the item without its derive attributes
  // The `PrimeField` path in the derive, the expansion's call site; when only the companion is
  // derived, the `PrimeFieldExtras` path.
  SpanId derive_span;
  bool main = false;                  // `PrimeField` is derived
  std::optional<SpanId> extras_span;  // `PrimeFieldExtras` is derived, at this path
  std::size_t scope = 0;              // the token sequence it stands in: the file or a group
};

// A derive on something the core's parser does not take for an item.
struct BadItem {
  SpanId span;
  std::string message;
};

bool is_outer_attr(const Tokens& seq, std::size_t i) {
  return i + 1 < seq.size() && seq[i].is_punct('#') && seq[i + 1].is_group(Delimiter::Bracket);
}

// The span of the last segment of a `derive` path in `#[derive(...)]`, if the attribute is a
// derive naming it (bare, or as a path such as `zelvor::PrimeField`).
std::optional<SpanId> derives(const Tokens& content, std::string_view derive) {
  if (content.size() != 2 || !content[0].is_ident("derive") ||
      !content[1].is_group(Delimiter::Parenthesis)) {
    return std::nullopt;
  }
  const Tokens& paths = content[1].children;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const bool ends_path = i + 1 == paths.size() || paths[i + 1].is_punct(',');
    if (ends_path && paths[i].is_ident(derive)) return paths[i].span;
  }
  return std::nullopt;
}

bool is_derive(const Tokens& content) { return !content.empty() && content[0].is_ident("derive"); }

// Finds every derive item in `seq` and, recursively, in every group (modules, function
// bodies, impl blocks). The core's item parser reads each item and says where it ends. Each
// sequence is a scope of its own, numbered from `*scopes`.
void find_sites(const Tokens& seq, std::vector<DeriveSite>& sites, std::vector<BadItem>& bad,
                std::size_t* scopes) {
  const std::size_t scope = (*scopes)++;
  std::size_t i = 0;
  while (i < seq.size()) {
    if (!is_outer_attr(seq, i)) {
      if (seq[i].kind == TokenKind::Group) find_sites(seq[i].children, sites, bad, scopes);
      ++i;
      continue;
    }
    std::size_t after_attrs = i;
    std::optional<SpanId> main_span;
    std::optional<SpanId> extras_span;
    for (; is_outer_attr(seq, after_attrs); after_attrs += 2) {
      const Tokens& content = seq[after_attrs + 1].children;
      if (!main_span) main_span = derives(content, attributes::kDerive);
      if (!extras_span) extras_span = derives(content, attributes::kExtrasDerive);
    }
    const std::optional<SpanId> derive_span = main_span ? main_span : extras_span;
    if (!derive_span) {
      i = after_attrs;
      continue;
    }
    std::size_t end = 0;
    Item item;
    try {
      item = parse_item_at(seq, i, &end);
    } catch (const Stop& stop) {
      bad.push_back({*derive_span, stop.message()});
      i = after_attrs;
      continue;
    }
    // The compiler hands a derive the item without its derive attributes.
    Tokens input;
    for (const Attribute& attr : item.attrs) {
      if (!is_derive(attr.content)) {
        input.insert(input.end(), attr.tokens.begin(), attr.tokens.end());
      }
    }
    input.insert(input.end(), seq.begin() + static_cast<std::ptrdiff_t>(after_attrs),
                 seq.begin() + static_cast<std::ptrdiff_t>(end));
    sites.push_back({std::move(item), std::move(input), *derive_span, main_span.has_value(),
                     extras_span, scope});
    i = end;
  }
}

using Entry = std::uint8_t* (*)(const std::uint8_t*, std::size_t, std::size_t*) noexcept;

// The expansion as the proc macro receives it from the core: through the C ABI.
wire::Result expand(Entry entry, const Tokens& input) {
  const wire::Bytes bytes = wire::encode_input(input);
  std::size_t len = 0;
  std::uint8_t* out = entry(bytes.data(), bytes.size(), &len);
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

  // The site's expansion by `entry`, or nullopt after printing its error where the core says
  // it is: a stop at the literal of the attribute it is about, or else at the derive; a compile
  // error where the compiler reports it.
  std::optional<Expansion> expanded(const DeriveSite& site,
                                    Entry entry = zelvor_core_prime_field) const {
    wire::Result result = expand(entry, site.input);
    if (result.stopped) {
      say(result.span, site.derive_span, result.message, "error");
      return std::nullopt;
    }
    bool failed = false;
    for (const Note& note : result.expansion.notes) {
      if (note.level != Note::Level::Error) continue;
      say(note.span, site.derive_span, note.text, "error");
      failed = true;
    }
    if (failed) return std::nullopt;
    return std::move(result.expansion);
  }

  // Every diagnostic the CLI prints, a stop's, a compile error's, a warning or a note, is this
  // line on standard error, at the span it is about (or `fallback`, the derive).
  void say(SpanId span, SpanId fallback, const std::string& text,
           std::string_view level = "warning") const {
    std::cerr << where(span, fallback) << ": " << level << ": " << text << "\n";
  }

  // Prints one expansion under a line naming its derive.
  void print_expansion(const DeriveSite& site, std::string_view derive,
                       const Tokens& tokens) const {
    const std::string text =
        "// #[derive(" + std::string(derive) + ")] on " + site.item.ident.text + " at " +
        where(site.item.ident.span, site.derive_span) + "\n" + print(tokens) + "\n";
    std::optional<std::string> formatted;
    if (rustfmt_) formatted = rustfmt(*rustfmt_, text);
    std::cout << (formatted ? *formatted : text) << std::flush;
  }

  // Prints one site's expansion and the derive's warnings, then the companion's expansion, or
  // the first error and nothing else; true when everything expanded, warnings or not, since the
  // derive accepts what it warns about. Where the main derive fails, the companion adds nothing
  // or repeats its compile error, so it is not run.
  bool run(const DeriveSite& site) {
    std::optional<Expansion> main;
    if (site.main && !(main = expanded(site))) return false;
    const bool alone = !main || scope_free(site);
    std::optional<Expansion> extras;
    if (site.extras_span && !(extras = expanded(site, zelvor_core_prime_field_extras))) {
      return false;
    }
    if (main) {
      print_expansion(site, attributes::kDerive, main->tokens);
      for (const Note& note : main->notes) say(note.span, site.derive_span, note.text);
    }
    if (extras) print_expansion(site, attributes::kExtrasDerive, extras->tokens);
    return alone;
  }

  // Prints one site's report and its warnings (the derive's, suggesting the generator the full
  // checks prove the smallest where they prove one, then what only the full checks find), and
  // a note when the checks leave part of m - 1 unchecked; or the error that stops its
  // expansion. True when it expanded without a warning. Only what the derive accepts is
  // explained.
  bool report(const DeriveSite& site) {
    // The companion's items have no parameters of their own to explain.
    if (!site.main) return true;
    if (!expanded(site)) return false;
    const bool alone = scope_free(site);
    // Read as the core read them, since the item expanded.
    const Params params = read_params(site.item);
    const ParamChecks checks = check_params(params);
    const explain::Report report = explain::analyse(site.item.ident.text, params, checks);
    const std::vector<ParamWarning> warnings = parameter_warnings(
        site.item.ident.text, params, checks, explain::proven_smallest_generator(report));
    std::cout << explain::render(report, where(site.item.ident.span, site.derive_span))
              << std::flush;
    for (const ParamWarning& w : warnings) say(w.span, site.derive_span, w.note);
    const std::vector<explain::Finding> extra = explain::beyond_derive(report, warnings);
    for (const explain::Finding& f : extra) say(f.span, site.derive_span, f.text);
    if (const std::optional<std::string> note = explain::unchecked_note(report)) {
      say(params.generator.span, site.derive_span, *note, "note");
    }
    return warnings.empty() && extra.empty() && alone;
  }

  // Whether no earlier `#[derive(PrimeField)]` of the same scope (the file, a module, a block)
  // has expanded; otherwise a warning at this one's derive. The module-level constants of both
  // (REPR_BYTES, MODULUS, R, ...) have the same names, which the compiler reports as dozens of
  // errors. Called once for each main derive that expands, in order.
  bool scope_free(const DeriveSite& site) {
    const auto [first, fresh] = first_in_scope_.emplace(site.scope, &site);
    if (fresh) return true;
    const DeriveSite& other = *first->second;
    say(site.derive_span, site.derive_span,
        messages::module_constants_collide(site.item.ident.text, other.item.ident.text,
                                           where(other.derive_span, other.derive_span)));
    return false;
  }

  void format_with(std::optional<std::string> rustfmt_path) { rustfmt_ = std::move(rustfmt_path); }

 private:
  std::string path_;
  SpanTable spans_;
  std::optional<std::string> rustfmt_;
  std::map<std::size_t, const DeriveSite*> first_in_scope_;
};

// The file's text, or why it cannot be had: a directory, or a path that cannot be opened or
// read. Either is a usage error, found before any file is expanded.
struct Source {
  std::string text;
  std::string error;
};
Source read_file(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return {"", path + " is a directory: name the Rust files to expand"};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return {"", "cannot read " + path};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return {"", "cannot read " + path};
  return {text.str(), ""};
}

// ---- The command line ------------------------------------------------------------------------

struct Options {
  bool explain = false;
};

constexpr cli::Flag<Options> kFlags[] = {
    {"--explain", "", "print each field's parameters and check its modulus and generator",
     &Options::explain},
};

constexpr const char* kSummary =
    "Prints the expansion of every #[derive(PrimeField)] item of each Rust file FILE, in turn,\n"
    "and of #[derive(PrimeFieldExtras)] after it, formatted by rustfmt when it is on the PATH,\n"
    "or its error at FILE:LINE:COL. The derive's warnings\n"
    "about its parameters go to standard error as FILE:LINE:COL: warning: TEXT, at the\n"
    "attribute's literal, with the texts the compiler shows; --explain adds, marked as its own,\n"
    "what only its full checks find, and a note where they leave part of m - 1 unchecked. A\n"
    "second #[derive(PrimeField)] in one module gets a warning: the module-level constants of\n"
    "the two collide.\n";

constexpr const char* kExitStatus =
    "Exit status: 0 when every item expanded (warnings or not, as the derive accepts them; with\n"
    "--explain: and drew no warning), 1 when an item stopped, hit a compile error, shares its\n"
    "module with another field or (with --explain) drew a warning, 2 for a usage error (a\n"
    "directory or a file that cannot be read among them) or a file that cannot be lexed or\n"
    "split into items.\n";

// Expands or explains every site of one file; the exit status it calls for.
int expand_file(const std::string& path, const std::string& source, const Options& options,
                const std::optional<std::string>& rustfmt_path) {
  SpanTable spans;
  Tokens tokens;
  try {
    tokens = lex(source, &spans);
  } catch (const Stop& stop) {
    std::cerr << path << ": error: " << stop.message() << "\n";
    return kBadInput;
  }

  std::vector<DeriveSite> sites;
  std::vector<BadItem> bad;
  std::size_t scopes = 0;
  find_sites(tokens, sites, bad, &scopes);
  Expander expander(path, spans);
  if (!bad.empty()) {
    for (const BadItem& b : bad) expander.say(b.span, kCallSite, b.message, "error");
    return kBadInput;
  }
  if (sites.empty()) {
    std::cerr << "no #[derive(PrimeField)] item in " << path << "\n";
    return kOk;
  }
  expander.format_with(rustfmt_path);
  bool all_good = true;
  for (const DeriveSite& site : sites) {
    all_good = (options.explain ? expander.report(site) : expander.run(site)) && all_good;
  }
  return all_good ? kOk : kFailed;
}

int run(int argc, char** argv) {
  const cli::CommandLine<Options> command_line("zelvor-expand", kFlags, "FILE...");
  const cli::Arguments<Options> args =
      command_line.parse(std::vector<std::string>(argv + 1, argv + argc));
  if (!args.error.empty()) {
    std::cerr << "error: " << args.error << "\n" << command_line.usage();
    return kBadInput;
  }
  if (args.help) {
    std::cout << command_line.usage() << "\n"
              << kSummary << "\nOptions:\n"
              << command_line.options_help() << "\n"
              << kExitStatus;
    return kOk;
  }
  if (args.operands.empty()) {
    std::cerr << command_line.usage();
    return kBadInput;
  }
  const Options& options = args.options;
  // Every file is read before any is expanded, so that a wrong path stops the run unprinted.
  std::vector<Source> sources;
  bool readable = true;
  for (const std::string& path : args.operands) {
    sources.push_back(read_file(path));
    if (sources.back().error.empty()) continue;
    std::cerr << "error: " << sources.back().error << "\n";
    readable = false;
  }
  if (!readable) return kBadInput;
  const std::optional<std::string> rustfmt_path = options.explain ? std::nullopt : find_rustfmt();
  int status = kOk;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    status =
        std::max(status, expand_file(args.operands[i], sources[i].text, options, rustfmt_path));
  }
  return status;
}

}  // namespace
}  // namespace zelvor

int main(int argc, char** argv) {
  int status = 1;
  try {
    status = zelvor::run(argc, argv);
  } catch (const zelvor::Stop& stop) {
    std::cerr << "error: " << stop.message() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "error: internal error: " << e.what() << "\n";
  }
  // The output must reach the pipe or file before the exit status says it is complete.
  std::cout.flush();
  return std::cout.good() ? status : 1;
}
