// The deprecated-item uses that carry the derive's warnings to the compiler.
#include "emit/warning_items.hpp"

#include <string_view>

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

Tokens warning_items(const std::vector<ParamWarning>& warnings,
                     const std::vector<Attribute>& attrs) {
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
  for (const ParamWarning& w : warnings) {
    item.fill_into(out, {{"lints", lints},
                         {"note", string_lit(w.note)},
                         {"name", Token::ident(w.attr)},
                         {"use", Token::ident(w.attr, w.span)}});
  }
  return out;
}

}  // namespace zelvor
