// The derive entry: parse, read the parameters, check, then generate.
#include "entry.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "constants.hpp"
#include "element.hpp"
#include "item.hpp"
#include "params.hpp"
#include "repr.hpp"
#include "warnings.hpp"

namespace zelvor {

Expansion prime_field(const Tokens& input) {
  Item item = parse_item(input);
  Params params = read_params(item);
  if (std::optional<CompileError> error = validate_struct(item, params.limbs)) {
    return {compile_error(*error), {{Note::Level::Error, error->first, std::move(error->message)}}};
  }
  // After the shape checks, so a struct that gets a compile error gets nothing else.
  params.require_field_modulus();

  const Token& name = item.ident;
  // Resolves at the derive, like every identifier the generators create.
  Token repr = Token::ident(name.text + "Repr", kCallSite);

  std::vector<ParamWarning> warnings = parameter_warnings(name.text, params);
  auto [constants, sqrt_body] = prime_field_constants_and_sqrt(name, params);
  // Each piece is built in turn, so the first one that fails is the one that stops the derive.
  std::vector<Tokens> pieces;
  pieces.reserve(4);
  pieces.push_back(std::move(constants));
  pieces.push_back(prime_field_repr_impl(repr, params.endianness.value, repr_bytes(params.limbs)));
  pieces.push_back(prime_field_impl(name, repr, params, std::move(sqrt_body)));
  pieces.push_back(warning_items(warnings, item.attrs));
  std::vector<Note> notes;
  notes.reserve(warnings.size());
  for (ParamWarning& w : warnings)
    notes.push_back({Note::Level::Warning, w.span, std::move(w.note)});
  return {concat(std::move(pieces)), std::move(notes)};
}

}  // namespace zelvor
