// The derive entries: parse, read the parameters, check, then generate.
#include "boundary/entry.hpp"

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "emit/compile_error.hpp"
#include "emit/constants.hpp"
#include "emit/element.hpp"
#include "emit/extras.hpp"
#include "emit/repr.hpp"
#include "emit/sqrt.hpp"
#include "emit/warning_items.hpp"
#include "front/item.hpp"
#include "front/params.hpp"
#include "front/shape.hpp"
#include "front/warnings.hpp"
#include "text/messages.hpp"
#include "text/stop.hpp"

namespace zelvor {
namespace {

// The whole output of a compile error: its tokens, and its note where the compiler shows it.
Expansion compile_error_expansion(CompileError error) {
  Tokens tokens = compile_error(error);
  return {std::move(tokens), {{Note::Level::Error, error.first, std::move(error.message)}}};
}

// The items `PrimeFieldExtrasSkip` leaves out, or the compile error about its value.
std::variant<ExtrasSkip, CompileError> extras_skip(const std::optional<Given>& given) {
  if (!given) return ExtrasSkip{};
  if (std::optional<CompileError> twice = repeated_attribute_error(*given)) return *twice;
  ExtrasSkipParse parsed = parse_extras_skip(given->text);
  if (parsed.unknown) {
    return CompileError{messages::unknown_extra(*parsed.unknown, extras_skip_names()), given->span,
                        given->span};
  }
  return std::move(parsed.skip);
}

// What `PrimeFieldExtrasWith` asks for, or the compile error about its value.
std::variant<ExtrasWith, CompileError> extras_with(const std::optional<Given>& given) {
  if (!given) return ExtrasWith{};
  if (std::optional<CompileError> twice = repeated_attribute_error(*given)) return *twice;
  ExtrasWithParse parsed = parse_extras_with(given->text);
  if (parsed.unknown) {
    return CompileError{messages::unknown_with(*parsed.unknown, extras_with_names()), given->span,
                        given->span};
  }
  return parsed.with;
}

}  // namespace

Expansion prime_field(const Tokens& input) {
  Item item = parse_item(input);
  Params params = read_params(item);
  if (std::optional<CompileError> error = validate_struct(item, params.limbs)) {
    return compile_error_expansion(std::move(*error));
  }
  // After the shape checks, so a struct that gets a compile error gets nothing else.
  params.require_field_modulus();

  const Token& name = item.ident;
  // Resolves at the derive, like every identifier the generators create.
  Token repr = Token::ident(name.text + "Repr", kCallSite);

  std::vector<ParamWarning> warnings = parameter_warnings(name.text, params, check_params(params));
  // Each piece is built in turn, so the first one that fails is the one that stops the derive.
  std::vector<Tokens> pieces;
  pieces.reserve(4);
  pieces.push_back(prime_field_constants(name, params));
  pieces.push_back(prime_field_repr_impl(repr, params.endianness.value, repr_bytes(params.limbs)));
  pieces.push_back(prime_field_impl(name, repr, params, sqrt_impl(name, params)));
  pieces.push_back(warning_items(warnings, item.attrs));
  std::vector<Note> notes;
  notes.reserve(warnings.size());
  for (ParamWarning& w : warnings)
    notes.push_back({Note::Level::Warning, w.span, std::move(w.note)});
  return {concat(std::move(pieces)), std::move(notes)};
}

Expansion prime_field_extras(const Tokens& input) {
  std::optional<Item> item;
  std::optional<Params> params;
  try {
    item.emplace(parse_item(input));
    params.emplace(read_params(*item));
    // The same compile error as the main derive's, at the same place: the compiler shows it
    // once.
    if (std::optional<CompileError> error = validate_struct(*item, params->limbs)) {
      return compile_error_expansion(std::move(*error));
    }
    params->require_field_modulus();
  } catch (const Stop&) {
    // The main derive stops with this message; a second report of it, at this derive's name,
    // would only repeat it.
    return {};
  }
  read_extras_attrs(*item, *params);
  std::variant<ExtrasSkip, CompileError> skip = extras_skip(params->extras_skip);
  if (CompileError* error = std::get_if<CompileError>(&skip)) {
    return compile_error_expansion(std::move(*error));
  }
  std::variant<ExtrasWith, CompileError> with = extras_with(params->extras_with);
  if (CompileError* error = std::get_if<CompileError>(&with)) {
    return compile_error_expansion(std::move(*error));
  }
  return {prime_field_extras_impl(item->ident, *params, std::get<ExtrasSkip>(skip),
                                  std::get<ExtrasWith>(with)),
          {}};
}

}  // namespace zelvor
