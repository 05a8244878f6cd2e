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

namespace zelvor {
namespace {

// The largest modulus and generator: far beyond any field in use, and the expansion's cost grows
// quickly with the size (about the cube of the bits for the constants, the square of the limbs
// for the emitted arithmetic), so without a bound a long number would hang the compiler.
constexpr std::uint32_t kMaxBits = 4096;
// A decimal number with more digits than this is above 2^4096.
constexpr std::size_t kMaxDigits = 1234;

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

[[noreturn]] void too_large(std::string_view name) {
  throw Stop(messages::too_large(name, kMaxBits));
}

// A helper attribute that must be present and hold a decimal number of at most kMaxBits.
BigUint number_attr(std::string_view name, const std::vector<Attribute>& attrs) {
  std::optional<std::string> text = fetch_attr(name, attrs);
  if (!text) throw Stop(messages::missing_attribute(name));
  // Refused before conversion, whose cost grows with the square of the length.
  if (significant_digits(*text) > kMaxDigits) too_large(name);
  DecimalParse parsed = parse_decimal(*text);
  if (!parsed.value) throw Stop(messages::not_a_number(name, parsed.error));
  if (parsed.value->bits() > kMaxBits) too_large(name);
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

Tokens prime_field(const Tokens& input) {
  Item item = parse_item(input);
  BigUint modulus = number_attr(attributes::kModulus, item.attrs);
  BigUint generator = number_attr(attributes::kGenerator, item.attrs);
  ReprEndianness endianness = endianness_attr(item.attrs);

  std::size_t limbs = limb_count(modulus);
  if (std::optional<Tokens> error = validate_struct(item, limbs)) return std::move(*error);

  const Token& name = item.ident;
  // Resolves at the derive, like every identifier the generators create.
  Token repr = Token::ident(name.text + "Repr", kCallSite);

  auto [constants, sqrt_body] =
      prime_field_constants_and_sqrt(name, modulus, limbs, std::move(generator));
  // Each piece is built in turn, so the first one that fails is the one that stops the derive.
  std::vector<Tokens> pieces;
  pieces.reserve(3);
  pieces.push_back(std::move(constants));
  pieces.push_back(prime_field_repr_impl(repr, endianness, repr_bytes(limbs)));
  pieces.push_back(prime_field_impl(name, repr, modulus, endianness, limbs, std::move(sqrt_body)));
  return concat(std::move(pieces));
}

}  // namespace zelvor
