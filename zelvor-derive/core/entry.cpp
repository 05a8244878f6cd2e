// The derive entry: parse, read the helper attributes, size, check, then generate.
#include "entry.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "attributes.hpp"
#include "bigint.hpp"
#include "constants.hpp"
#include "element.hpp"
#include "item.hpp"
#include "literals.hpp"
#include "messages.hpp"
#include "repr.hpp"
#include "stop.hpp"
#include "warnings.hpp"

namespace zelvor {
namespace {

// The largest modulus: a 35-limb field is the largest whose expansion builds with debug
// info, where each emitted `let` is a scope of its own and a longer chain overflows the
// compiler's stack; the bound keeps two limbs below that and admits every 2048-bit modulus
// (33 limbs). The expansion's cost grows quickly with the size, too.
constexpr std::uint32_t kMaxModulusBits = 64 * 33 - 1;
// The largest generator: only its residue is emitted, so the bound only keeps the reduction of
// a long number cheap.
constexpr std::uint32_t kMaxGeneratorBits = 4096;
// A decimal number with more digits than this is above 2^bits.
constexpr std::size_t max_digits(std::uint32_t bits) { return bits * 30103ull / 100000 + 1; }

// Digits of a text that parse_decimal accepts, leading zeros not counted; 0 for any other text.
std::size_t significant_digits(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text[0] == '_') return 0;
  std::size_t n = 0;
  for (char c : text) {
    if (c == '_') continue;
    if (c < '0' || c > '9') return 0;
    if (n > 0 || c != '0') ++n;
  }
  return n;
}

[[noreturn]] void too_large(std::string_view name, std::uint32_t max_bits) {
  throw Stop(messages::too_large(name, max_bits));
}

// A helper attribute that must be present and hold a decimal number of at most `max_bits`.
BigUint number_attr(std::string_view name, const std::vector<Attribute>& attrs,
                    std::uint32_t max_bits) {
  std::optional<std::string> text = fetch_attr(name, attrs);
  if (!text) throw Stop(messages::missing_attribute(name));
  // Refused before conversion, whose cost grows with the square of the length.
  if (significant_digits(*text) > max_digits(max_bits)) too_large(name, max_bits);
  DecimalParse parsed = parse_decimal(*text);
  if (!parsed.value) throw Stop(messages::not_a_number(name, parsed.error));
  if (parsed.value->bits() > max_bits) too_large(name, max_bits);
  return *parsed.value;
}

ReprEndianness endianness_attr(const std::vector<Attribute>& attrs) {
  std::optional<std::string> text = fetch_attr(attributes::kReprEndianness, attrs);
  if (!text) throw Stop(messages::missing_attribute(attributes::kReprEndianness));
  std::optional<ReprEndianness> endianness = parse_endianness(*text);
  // The failure carries no detail; it renders as the unit value.
  if (!endianness) throw Stop(std::string(messages::kBadEndianness));
  return *endianness;
}

}  // namespace

Expansion prime_field(const Tokens& input) {
  Item item = parse_item(input);
  BigUint modulus = number_attr(attributes::kModulus, item.attrs, kMaxModulusBits);
  BigUint generator = number_attr(attributes::kGenerator, item.attrs, kMaxGeneratorBits);
  ReprEndianness endianness = endianness_attr(item.attrs);

  std::size_t limbs = limb_count(modulus);
  if (std::optional<CompileError> error = validate_struct(item, limbs)) {
    return {compile_error(*error), {{Note::Level::Error, error->first, std::move(error->message)}}};
  }

  const Token& name = item.ident;
  // Resolves at the derive, like every identifier the generators create.
  Token repr = Token::ident(name.text + "Repr", kCallSite);

  // After the shape checks, so a struct that gets a compile error gets nothing else; a modulus
  // that cannot make a field at all stops below instead.
  std::vector<ParamWarning> warnings;
  if (modulus.is_odd() && modulus > 2) warnings = parameter_warnings(item, modulus, generator);
  auto [constants, sqrt_body] =
      prime_field_constants_and_sqrt(name, modulus, limbs, std::move(generator));
  // Each piece is built in turn, so the first one that fails is the one that stops the derive.
  std::vector<Tokens> pieces;
  pieces.reserve(4);
  pieces.push_back(std::move(constants));
  pieces.push_back(prime_field_repr_impl(repr, endianness, repr_bytes(limbs)));
  pieces.push_back(prime_field_impl(name, repr, modulus, endianness, limbs, std::move(sqrt_body)));
  pieces.push_back(warning_items(warnings, item.attrs));
  std::vector<Note> notes;
  notes.reserve(warnings.size());
  for (ParamWarning& w : warnings)
    notes.push_back({Note::Level::Warning, w.span, std::move(w.note)});
  return {concat(std::move(pieces)), std::move(notes)};
}

}  // namespace zelvor
