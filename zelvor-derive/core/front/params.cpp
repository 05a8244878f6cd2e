// Reading the helper attributes into the parameter record, and the facts that follow from them.
#include "front/params.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "front/literals.hpp"
#include "front/meta.hpp"
#include "num/field_constants.hpp"
#include "num/montgomery.hpp"
#include "text/attributes.hpp"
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

// A helper attribute that must be given: its first string value, where it is, the others.
Given required(std::string_view name, const std::vector<MetaAttr>& metas) {
  std::optional<Given> found = fetch_attr(name, metas);
  // No literal to point at: the stop is the derive's.
  if (!found) throw Stop(messages::missing_attribute(name));
  return std::move(*found);
}

// A helper attribute that must hold a decimal number of at most `max_bits`.
Attr<BigUint> number_attr(std::string_view name, const std::vector<MetaAttr>& metas,
                          std::uint32_t max_bits) {
  Given given = required(name, metas);
  DecimalParse parsed = parse_decimal(given.text, max_digits(max_bits));
  if (parsed.too_long) throw Stop(messages::too_large(name, max_bits), given.span);
  if (!parsed.value) throw Stop(messages::not_a_number(name, parsed.error), given.span);
  if (parsed.value->bits() > max_bits) throw Stop(messages::too_large(name, max_bits), given.span);
  return Attr<BigUint>{std::move(given), std::move(*parsed.value)};
}

Attr<ByteOrder> endianness_attr(const std::vector<MetaAttr>& metas) {
  Given given = required(attributes::kReprEndianness, metas);
  std::optional<ByteOrder> endianness = parse_endianness(given.text);
  // The failure carries no detail; it renders as the unit value.
  if (!endianness) throw Stop(messages::bad_endianness(), given.span);
  return Attr<ByteOrder>{std::move(given), *endianness};
}

// The optional arithmetic attribute: the first one of its name counts, as for the others, but
// what it cannot read is a compile error at its value naming the accepted value, not a stop.
Attr<Arithmetic> arithmetic_attr(const std::vector<MetaAttr>& metas,
                                 std::optional<CompileError>& error) {
  Attr<Arithmetic> out{Given{attributes::kArithmetic, kCallSite, "", {}}, Arithmetic::Default};
  bool first = true;
  for (const MetaAttr& meta : metas) {
    if (meta.name != attributes::kArithmetic) continue;
    if (!first) {
      out.ignored.push_back(meta.value_span);
      continue;
    }
    first = false;
    out.span = meta.value_span;
    std::optional<std::string> value;
    if (meta.shape == MetaAttr::Shape::NameValue && meta.literal) {
      value = string_literal_value(*meta.literal);
    }
    if (!value) {
      error = CompileError{messages::arithmetic_not_a_string(kConstantTime), meta.value_span,
                           meta.value_span};
      continue;
    }
    out.text = *value;
    if (*value == kConstantTime) {
      out.value = Arithmetic::ConstantTime;
    } else {
      error = CompileError{messages::unknown_arithmetic(*value, kConstantTime), meta.value_span,
                           meta.value_span};
    }
  }
  return out;
}

}  // namespace

Params::Params(Attr<BigUint> modulus_in, Attr<BigUint> generator_in, Attr<ByteOrder> endianness_in,
               Attr<Arithmetic> arithmetic_in)
    : modulus(std::move(modulus_in)),
      generator(std::move(generator_in)),
      endianness(std::move(endianness_in)),
      arithmetic(std::move(arithmetic_in)) {
  const BigUint& m = modulus.value;
  limbs = limb_count(m, arithmetic.value);
  spare_top_bit = (m << 1) <= (BigUint(1) << (64 * limbs));
  const std::vector<std::uint64_t> words = m.limbs();
  carry_free_product = words.size() < limbs || words.back() <= 0x7ffffffffffffffeULL;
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
  std::vector<const Given*> out = {&modulus, &generator, &endianness, &arithmetic};
  if (extras_skip) out.push_back(&*extras_skip);
  if (extras_with) out.push_back(&*extras_with);
  return out;
}

void Params::require_field_modulus() const {
  if (!field_modulus) throw Stop(messages::even_modulus(), modulus.span);
}

Params read_params(const Item& item) {
  const std::vector<MetaAttr> metas = meta_attrs(item.attrs);
  Attr<BigUint> modulus = number_attr(attributes::kModulus, metas, kMaxModulusBits);
  Attr<BigUint> generator = number_attr(attributes::kGenerator, metas, kMaxGeneratorBits);
  Attr<ByteOrder> endianness = endianness_attr(metas);
  std::optional<CompileError> error;
  Attr<Arithmetic> arithmetic = arithmetic_attr(metas, error);
  Params params(std::move(modulus), std::move(generator), std::move(endianness),
                std::move(arithmetic));
  params.arithmetic_error = std::move(error);
  return params;
}

void read_extras_attrs(const Item& item, Params& params) {
  const std::vector<MetaAttr> metas = meta_attrs(item.attrs);
  params.extras_skip = fetch_attr(attributes::kExtrasSkip, metas);
  params.extras_with = fetch_attr(attributes::kExtrasWith, metas);
}

Params params_of(BigUint modulus, BigUint generator, ByteOrder endianness, Arithmetic arithmetic) {
  auto unwritten = [](std::string_view name) { return Given{name, kCallSite, "", {}}; };
  return Params(Attr<BigUint>{unwritten(attributes::kModulus), std::move(modulus)},
                Attr<BigUint>{unwritten(attributes::kGenerator), std::move(generator)},
                Attr<ByteOrder>{unwritten(attributes::kReprEndianness), endianness},
                Attr<Arithmetic>{unwritten(attributes::kArithmetic), arithmetic});
}

std::optional<Given> fetch_attr(std::string_view name, const std::vector<MetaAttr>& metas) {
  std::optional<Given> found;
  for (const MetaAttr& meta : metas) {
    if (meta.name != name) continue;
    if (found) {
      found->ignored.push_back(meta.value_span);
      continue;
    }
    std::optional<std::string> value;
    if (meta.shape == MetaAttr::Shape::NameValue && meta.literal) {
      value = string_literal_value(*meta.literal);
    }
    if (!value) throw Stop(messages::not_a_string(name), meta.value_span);
    found = Given{name, meta.value_span, std::move(*value), {}};
  }
  return found;
}

std::size_t limb_count(const BigUint& modulus, Arithmetic arithmetic) {
  std::size_t limbs = 1;
  // 2^(64n) >= 2m, or 2^(64n) > m, that is 2^(64n) >= m + 1.
  BigUint needed = arithmetic == Arithmetic::ConstantTime ? modulus + BigUint(1) : modulus << 1;
  BigUint capacity = BigUint(1) << 64;
  while (capacity < needed) {
    if (limbs == std::numeric_limits<std::size_t>::max()) {
      throw Stop(std::string(messages::kAddOverflow));
    }
    ++limbs;
    capacity <<= 64;
  }
  return limbs;
}

}  // namespace zelvor
