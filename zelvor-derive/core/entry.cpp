// The derive entry: parse, read the helper attributes, size, check, then generate.
#include "entry.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "attributes.hpp"
#include "bigint.hpp"
#include "constants.hpp"
#include "element.hpp"
#include "extras.hpp"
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

// The item and its parameters, read as both derives read them.
struct FieldInput {
  Item item;
  BigUint modulus;
  BigUint generator;
  ReprEndianness endianness;
  std::size_t limbs;
  // The compile error of a struct of the wrong shape, which is then the whole output.
  std::optional<Tokens> shape_error;
};

// Parses the item and reads the three attributes in order, then sizes and checks the struct.
FieldInput read_field(const Tokens& input) {
  Item item = parse_item(input);
  BigUint modulus = number_attr(attributes::kModulus, item.attrs, kMaxModulusBits);
  BigUint generator = number_attr(attributes::kGenerator, item.attrs, kMaxGeneratorBits);
  ReprEndianness endianness = endianness_attr(item.attrs);
  std::size_t limbs = limb_count(modulus);
  std::optional<Tokens> shape_error = validate_struct(item, limbs);
  return FieldInput{std::move(item), std::move(modulus),    std::move(generator), endianness,
                    limbs,           std::move(shape_error)};
}

// The items `PrimeFieldExtrasSkip` leaves out, or the compile error about its value. Only the
// first attribute is read; a second one is an error rather than silently passed over.
std::variant<ExtrasSkip, Tokens> extras_skip_attr(const std::vector<Attribute>& attrs) {
  std::optional<std::string> text = fetch_attr(attributes::kExtrasSkip, attrs);
  if (!text) return ExtrasSkip{};
  std::vector<const Attribute*> given = named_attrs(attributes::kExtrasSkip, attrs);
  if (given.size() > 1) {
    return compile_error(std::string(messages::kExtrasSkipTwice), attr_value_span(*given[1]));
  }
  ExtrasSkipParse parsed = parse_extras_skip(*text);
  if (parsed.unknown) {
    return compile_error(messages::unknown_extra(*parsed.unknown, extras_skip_names()),
                         attr_value_span(*given[0]));
  }
  return std::move(parsed.skip);
}

}  // namespace

Tokens prime_field(const Tokens& input) {
  FieldInput field = read_field(input);
  if (field.shape_error) return std::move(*field.shape_error);
  Item& item = field.item;
  BigUint& modulus = field.modulus;
  BigUint& generator = field.generator;
  const ReprEndianness endianness = field.endianness;
  const std::size_t limbs = field.limbs;

  const Token& name = item.ident;
  // Resolves at the derive, like every identifier the generators create.
  Token repr = Token::ident(name.text + "Repr", kCallSite);

  // After the shape checks, so a struct that gets a compile error gets nothing else; a modulus
  // that cannot make a field at all stops below instead.
  Tokens warnings;
  if (modulus.is_odd() && modulus > 2) {
    warnings = warning_items(parameter_warnings(item, modulus, generator), item.attrs);
  }
  auto [constants, sqrt_body] =
      prime_field_constants_and_sqrt(name, modulus, limbs, std::move(generator));
  // Each piece is built in turn, so the first one that fails is the one that stops the derive.
  std::vector<Tokens> pieces;
  pieces.reserve(4);
  pieces.push_back(std::move(constants));
  pieces.push_back(prime_field_repr_impl(repr, endianness, repr_bytes(limbs)));
  pieces.push_back(prime_field_impl(name, repr, modulus, endianness, limbs, std::move(sqrt_body)));
  pieces.push_back(std::move(warnings));
  return concat(std::move(pieces));
}

Tokens prime_field_extras(const Tokens& input) {
  std::optional<FieldInput> field;
  try {
    field.emplace(read_field(input));
    // The same compile error as the main derive's, at the same place: the compiler shows it
    // once.
    if (field->shape_error) return std::move(*field->shape_error);
    check_field_modulus(field->modulus);
  } catch (const Stop&) {
    // The main derive stops with this message; a second report of it, at this derive's name,
    // would only repeat it.
    return {};
  }
  std::variant<ExtrasSkip, Tokens> skip = extras_skip_attr(field->item.attrs);
  if (Tokens* error = std::get_if<Tokens>(&skip)) return std::move(*error);
  return prime_field_extras_impl(field->item.ident, field->modulus, field->limbs,
                                 std::get<ExtrasSkip>(skip));
}

}  // namespace zelvor
