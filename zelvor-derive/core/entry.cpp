// The derive entry: parse, read the helper attributes, size, check, then generate.
#include "entry.hpp"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bigint.hpp"
#include "constants.hpp"
#include "element.hpp"
#include "item.hpp"
#include "repr.hpp"
#include "stop.hpp"

namespace zelvor {
namespace {

// A helper attribute that must be present and hold a decimal number.
BigUint number_attr(std::string_view name, const std::vector<Attribute>& attrs) {
  std::optional<std::string> text = fetch_attr(name, attrs);
  if (!text) throw Stop("Please supply a " + std::string(name) + " attribute");
  DecimalParse parsed = parse_decimal(*text);
  if (!parsed.value) throw Stop(std::string(name) + " should be a number: " + parsed.error);
  return *parsed.value;
}

ReprEndianness endianness_attr(const std::vector<Attribute>& attrs) {
  std::optional<std::string> text = fetch_attr("PrimeFieldReprEndianness", attrs);
  if (!text) throw Stop("Please supply a PrimeFieldReprEndianness attribute");
  std::optional<ReprEndianness> endianness = parse_endianness(*text);
  // The failure carries no detail; it renders as the unit value.
  if (!endianness) throw Stop("PrimeFieldReprEndianness should be 'big' or 'little': ()");
  return *endianness;
}

}  // namespace

Tokens prime_field(const Tokens& input) {
  Item item = parse_item(input);
  BigUint modulus = number_attr("PrimeFieldModulus", item.attrs);
  BigUint generator = number_attr("PrimeFieldGenerator", item.attrs);
  ReprEndianness endianness = endianness_attr(item.attrs);

  std::size_t limbs = limb_count(modulus);
  if (std::optional<Tokens> error = validate_struct(item, limbs)) return std::move(*error);

  if (limbs > std::numeric_limits<std::size_t>::max() / 8) {
    throw Stop("attempt to multiply with overflow");
  }
  const Token& name = item.ident;
  // Resolves at the derive, like every identifier the generators create.
  Token repr = Token::ident(name.text + "Repr", kCallSite);

  auto [constants, sqrt_body] =
      prime_field_constants_and_sqrt(name, modulus, limbs, std::move(generator));
  Tokens out = std::move(constants);
  append(out, prime_field_repr_impl(repr, endianness, limbs * 8));
  append(out, prime_field_impl(name, repr, modulus, endianness, limbs, std::move(sqrt_body)));
  return out;
}

}  // namespace zelvor
