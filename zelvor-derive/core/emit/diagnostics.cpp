// The tokens and notes that carry a derive's diagnostics: `compile_error!` for the compile
// error, and for each warning the use of a deprecated item that the compiler reports.
#include "emit/diagnostics.hpp"

#include <string_view>
#include <utility>

#include "text/template.hpp"

namespace zelvor {
namespace {

bool is_lint_attr(const Attribute& attr) {
  const Tokens& c = attr.content;
  if (c.size() != 2 || !c[1].is_group(Delimiter::Parenthesis)) return false;
  for (std::string_view level : {"allow", "warn", "deny", "forbid", "expect"}) {
    if (c[0].is_ident(level)) return true;
  }
  return false;
}

}  // namespace

Tokens compile_error(const CompileError& error) {
  Token text = string_lit(error.message);
  text.span = error.last;
  // The macro's name and `!` at the start of the piece, its braces and message at the end.
  Tokens out = quote("compile_error! { $message }", {{"message", std::move(text)}});
  out[0].span = error.first;
  out[1].span = error.first;
  out[2].span = error.last;
  return out;
}

Tokens warning_items(const std::vector<Warning>& warnings, const std::vector<Attribute>& attrs) {
  if (warnings.empty()) return {};
  Tokens lints;
  for (const Attribute& attr : attrs) {
    if (!is_lint_attr(attr)) continue;
    if (!attr.content[0].is_ident("expect")) {
      append(lints, attr.tokens);
      continue;
    }
    // An expectation is the struct's to fulfil: copied as it stands, every warning item would
    // report it unfulfilled (an `expect(dead_code)`, say), so the items only allow its lints.
    const Template allow("#[allow $lints]");
    allow.fill_into(lints, {{"lints", attr.content[1]}});
  }
  const Template item(R"rs(
    $lints
    const _: () = {
        #[deprecated(note = $note)]
        struct $name;
        let _ = $use;
    };
  )rs");
  Tokens out;
  for (const Warning& w : warnings) {
    item.fill_into(out, {{"lints", lints},
                         {"note", string_lit(w.text)},
                         {"name", Token::ident(w.attr)},
                         {"use", Token::ident(w.attr, w.span)}});
  }
  return out;
}

Expansion render(const Diagnostics& diagnostics, Tokens items,
                 const std::vector<Attribute>& attrs) {
  if (const std::optional<CompileError>& error = diagnostics.compile_error()) {
    return {compile_error(*error), {{Note::Level::Error, error->first, error->message}}};
  }
  const std::vector<Warning>& warnings = diagnostics.warnings();
  append(items, warning_items(warnings, attrs));
  std::vector<Note> notes;
  notes.reserve(warnings.size());
  for (const Warning& w : warnings) notes.push_back({Note::Level::Warning, w.span, w.text});
  return {std::move(items), std::move(notes)};
}

}  // namespace zelvor
