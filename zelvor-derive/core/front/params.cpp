// Reading the helper attributes into the parameter record, and the facts that follow from them.
#include "front/params.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "front/attributes.hpp"
#include "front/literals.hpp"
#include "front/meta.hpp"
#include "num/field_constants.hpp"
#include "num/montgomery.hpp"
#include "text/messages.hpp"
#include "text/stop.hpp"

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

// A helper attribute that must be given: its first string value, where it is, the others.
Given required(std::string_view name, const std::vector<MetaAttr>& metas) {
  std::optional<Found> found = fetch_attr(name, metas);
  // No literal to point at: the stop is the derive's.
  if (!found) throw Stop(messages::missing_attribute(name));
  return Given{name, found->span, std::move(found->value), std::move(found->others)};
}

// A helper attribute that must hold a decimal number of at most `max_bits`.
Attr<BigUint> number_attr(std::string_view name, const std::vector<MetaAttr>& metas,
                          std::uint32_t max_bits) {
  Given given = required(name, metas);
  // Refused before conversion, whose cost grows with the square of the length.
  if (significant_digits(given.text) > max_digits(max_bits)) {
    throw Stop(messages::too_large(name, max_bits), given.span);
  }
  DecimalParse parsed = parse_decimal(given.text);
  if (!parsed.value) throw Stop(messages::not_a_number(name, parsed.error), given.span);
  if (parsed.value->bits() > max_bits) throw Stop(messages::too_large(name, max_bits), given.span);
  return Attr<BigUint>{std::move(given), std::move(*parsed.value)};
}

Attr<ReprEndianness> endianness_attr(const std::vector<MetaAttr>& metas) {
  Given given = required(attributes::kReprEndianness, metas);
  std::optional<ReprEndianness> endianness = parse_endianness(given.text);
  // The failure carries no detail; it renders as the unit value.
  if (!endianness) throw Stop(std::string(messages::kBadEndianness), given.span);
  return Attr<ReprEndianness>{std::move(given), *endianness};
}

}  // namespace

Params::Params(Attr<BigUint> modulus_in, Attr<BigUint> generator_in,
               Attr<ReprEndianness> endianness_in)
    : modulus(std::move(modulus_in)),
      generator(std::move(generator_in)),
      endianness(std::move(endianness_in)) {
  const BigUint& m = modulus.value;
  limbs = limb_count(m);
  field_modulus = m.is_odd() && m > 2;
  if (!field_modulus) return;
  generator_residue = generator.value % m;
  // The bit counts are 32-bit numbers, like MODULUS_BITS.
  if (limbs > std::numeric_limits<std::uint32_t>::max() / 64) {
    throw Stop(std::string(messages::kMultiplyOverflow));
  }
  const std::uint32_t limb_bits = static_cast<std::uint32_t>(limbs) * 64;
  modulus_bits = biguint_num_bits(m);
  if (modulus_bits > limb_bits) throw Stop(std::string(messages::kSubtractOverflow));
  shave_bits = limb_bits - modulus_bits;
  t = m - 1;
  while (t.is_even()) {
    t >>= 1;
    ++s;
  }
  sqrt = s == 1   ? SqrtForm::FixedPower
         : t == 1 ? SqrtForm::TonelliShanksOne
                  : SqrtForm::TonelliShanks;
  inversion_exponent = m - 2;
  switch (sqrt) {
    case SqrtForm::FixedPower:
      sqrt_exponent = (m + 1) >> 2;
      break;
    case SqrtForm::TonelliShanks:
      sqrt_exponent = (t - 1) >> 1;
      break;
    case SqrtForm::TonelliShanksOne:
      break;
  }
  r = montgomery_radix(m, limbs);
  r2 = r * r % m;
  inv = Montgomery::neg_inverse(biguint_to_real_u64_vec(m, limbs)[0]);
}

std::vector<const Given*> Params::given() const {
  std::vector<const Given*> out = {&modulus, &generator, &endianness};
  if (extras_skip) out.push_back(&*extras_skip);
  if (extras_with) out.push_back(&*extras_with);
  return out;
}

void Params::require_field_modulus() const {
  if (!field_modulus) throw Stop(std::string(messages::kEvenModulus), modulus.span);
}

Params read_params(const Item& item) {
  const std::vector<MetaAttr> metas = meta_attrs(item.attrs);
  Attr<BigUint> modulus = number_attr(attributes::kModulus, metas, kMaxModulusBits);
  Attr<BigUint> generator = number_attr(attributes::kGenerator, metas, kMaxGeneratorBits);
  Attr<ReprEndianness> endianness = endianness_attr(metas);
  return Params(std::move(modulus), std::move(generator), std::move(endianness));
}

void read_extras_attrs(const Item& item, Params& params) {
  const std::vector<MetaAttr> metas = meta_attrs(item.attrs);
  auto optional = [&](std::string_view name) -> std::optional<Given> {
    std::optional<Found> found = fetch_attr(name, metas);
    if (!found) return std::nullopt;
    return Given{name, found->span, std::move(found->value), std::move(found->others)};
  };
  params.extras_skip = optional(attributes::kExtrasSkip);
  params.extras_with = optional(attributes::kExtrasWith);
}

Params params_of(BigUint modulus, BigUint generator, ReprEndianness endianness) {
  auto unwritten = [](std::string_view name) { return Given{name, kCallSite, "", {}}; };
  return Params(Attr<BigUint>{unwritten(attributes::kModulus), std::move(modulus)},
                Attr<BigUint>{unwritten(attributes::kGenerator), std::move(generator)},
                Attr<ReprEndianness>{unwritten(attributes::kReprEndianness), endianness});
}

std::optional<Found> fetch_attr(std::string_view name, const std::vector<MetaAttr>& metas) {
  std::optional<Found> found;
  for (const MetaAttr& meta : metas) {
    if (meta.name != name) continue;
    if (found) {
      found->others.push_back(meta.value_span);
      continue;
    }
    std::optional<std::string> value;
    if (meta.shape == MetaAttr::Shape::NameValue && meta.literal) {
      value = string_literal_value(*meta.literal);
    }
    if (!value) throw Stop(messages::not_a_string(name), meta.value_span);
    found = Found{std::move(*value), meta.value_span, {}};
  }
  return found;
}

std::size_t limb_count(const BigUint& modulus) {
  std::size_t limbs = 1;
  BigUint twice = modulus << 1;
  BigUint capacity = BigUint(1) << 64;
  while (capacity < twice) {
    if (limbs == std::numeric_limits<std::size_t>::max()) {
      throw Stop(std::string(messages::kAddOverflow));
    }
    ++limbs;
    capacity <<= 64;
  }
  return limbs;
}

}  // namespace zelvor
