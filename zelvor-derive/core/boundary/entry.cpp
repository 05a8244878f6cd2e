// The derive entries: parse, read the parameters, check, then generate.
#include "boundary/entry.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emit/constants.hpp"
#include "emit/diagnostics.hpp"
#include "emit/element.hpp"
#include "emit/extras.hpp"
#include "emit/repr.hpp"
#include "emit/sqrt.hpp"
#include "front/item.hpp"
#include "front/params.hpp"
#include "front/shape.hpp"
#include "front/warnings.hpp"
#include "text/diagnostics.hpp"
#include "text/messages.hpp"
#include "text/stop.hpp"

namespace zelvor {
namespace {

// What both derives read first: the item and its record, for a struct of the right shape.
struct Input {
  Item item;
  Params params;
};

// The front end both derives share: parse, read the record, check the shape. Nullopt, with the
// compile error in `diagnostics`, for a struct of the wrong shape; throws the stops of the item,
// the attributes and a modulus that makes no field.
std::optional<Input> read_input(const Tokens& input, Diagnostics& diagnostics) {
  Item item = parse_item(input);
  Params params = read_params(item);
  // Before the shape checks: without the arithmetic the limb count is unknown.
  if (params.arithmetic_error) {
    diagnostics.error(std::move(*params.arithmetic_error));
    return std::nullopt;
  }
  if (std::optional<CompileError> error = validate_struct(item, params.limbs)) {
    diagnostics.error(std::move(*error));
    return std::nullopt;
  }
  // After the shape checks, so a struct that gets a compile error gets nothing else.
  params.require_field_modulus();
  return Input{std::move(item), std::move(params)};
}

// Whether one of the companion's lists reads cleanly; otherwise its compile error goes to
// `diagnostics`: given twice, or naming `unknown`, the first entry its parse does not take.
// `message` says so, with what the list takes (`known`).
bool list_read(const std::optional<Given>& given, const std::optional<std::string>& unknown,
               std::string (*message)(std::string_view, std::string_view), std::string (*known)(),
               Diagnostics& diagnostics) {
  if (!given) return true;
  if (std::optional<CompileError> twice = repeated_attribute_error(*given)) {
    diagnostics.error(std::move(*twice));
    return false;
  }
  if (unknown) {
    diagnostics.error({message(*unknown, known()), given->span, given->span});
    return false;
  }
  return true;
}

// The list's text: empty when it is not given, which takes nothing.
std::string_view text_of(const std::optional<Given>& given) {
  return given ? std::string_view(given->text) : std::string_view();
}

}  // namespace

Expansion prime_field(const Tokens& input) {
  Diagnostics diagnostics;
  std::optional<Input> in = read_input(input, diagnostics);
  if (!in) return render(diagnostics, {}, {});
  const Item& item = in->item;
  const Params& params = in->params;

  const Token& name = item.ident;
  // Resolves at the derive, like every identifier the generators create.
  Token repr = Token::ident(name.text + "Repr", kCallSite);

  for (ParamWarning& w : parameter_warnings(name.text, params, check_params(params))) {
    diagnostics.warning({std::move(w.attr), w.span, std::move(w.note)});
  }
  // Each piece is built in turn, so the first one that fails is the one that stops the derive.
  std::vector<Tokens> pieces;
  pieces.reserve(3);
  pieces.push_back(prime_field_constants(name, params));
  pieces.push_back(prime_field_repr_impl(repr, params.endianness.value, repr_bytes(params.limbs)));
  pieces.push_back(prime_field_impl(name, repr, params, sqrt_impl(name, params)));
  return render(diagnostics, concat(std::move(pieces)), item.attrs);
}

Expansion prime_field_extras(const Tokens& input) {
  Diagnostics diagnostics;
  std::optional<Input> in;
  try {
    // The same compile error as the main derive's, at the same place: the compiler shows it
    // once.
    in = read_input(input, diagnostics);
  } catch (const Stop&) {
    // The main derive stops with this message; a second report of it, at this derive's name,
    // would only repeat it.
    return {};
  }
  if (!in) return render(diagnostics, {}, {});
  Params& params = in->params;
  read_extras_attrs(in->item, params);
  const ExtrasSkipParse skip = parse_extras_skip(text_of(params.extras_skip));
  if (!list_read(params.extras_skip, skip.unknown, messages::unknown_extra, extras_skip_names,
                 diagnostics)) {
    return render(diagnostics, {}, {});
  }
  const ExtrasWithParse with = parse_extras_with(text_of(params.extras_with));
  if (!list_read(params.extras_with, with.unknown, messages::unknown_with, extras_with_names,
                 diagnostics)) {
    return render(diagnostics, {}, {});
  }
  return render(diagnostics, prime_field_extras_impl(in->item.ident, params, skip.skip, with.with),
                {});
}

}  // namespace zelvor
