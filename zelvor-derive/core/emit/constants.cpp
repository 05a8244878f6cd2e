// Expansion-time derivation of the field constants, their emission, and the square root.
#include "emit/constants.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "emit/ct_element.hpp"
#include "emit/pow_fixed.hpp"
#include "emit/repr.hpp"
#include "text/messages.hpp"
#include "text/stop.hpp"
#include "text/template.hpp"

namespace zelvor {
namespace {

// The literal texts the derivation parses; a failure is an internal fault.
BigUint parse_fixed(std::string_view text) {
  std::optional<BigUint> v = BigUint::from_decimal(text);
  if (!v) throw Stop(std::string(messages::kUnwrapErr));
  return *v;
}

// x * R mod m: the Montgomery form of x.
BigUint mont(const BigUint& x, const BigUint& r, const BigUint& m) { return x * r % m; }

// The inverse of x modulo a prime m, by Fermat.
BigUint inv(const BigUint& x, const BigUint& m) { return exp(x, m - parse_fixed("2"), m); }

// inv(root, m) for root = g^t, m - 1 = 2^s t. When root^(2^s) = 1 its order d divides 2^s, and
// m - 2 = -1 (mod d), so the power m - 2 equals the power 2^s - 1: s bits instead of all of m's.
// Otherwise (a root that is not a unit) the full power decides.
BigUint root_inverse(const BigUint& root, std::uint32_t s, const BigUint& m) {
  BigUint candidate = exp(root, (BigUint(1) << s) - 1, m);
  if (candidate * root % m == 1) return candidate;
  return inv(root, m);
}

Tokens byte_array(const std::vector<std::uint8_t>& bytes) {
  const Template element("$b,");
  Tokens content;
  content.reserve(bytes.size() * element.size());
  for (std::uint8_t b : bytes) element.fill_into(content, {{"b", u8_lit(b)}});
  return quote("[$content]", {{"content", std::move(content)}});
}

}  // namespace

BigUint montgomery_radix(const BigUint& modulus, std::size_t limbs) {
  return (BigUint(1) << (limbs * 64)) % modulus;
}

std::uint32_t biguint_num_bits(BigUint value) {
  std::size_t bits = value.bits();
  if (bits > std::numeric_limits<std::uint32_t>::max()) {
    throw Stop(std::string(messages::kAddOverflow));
  }
  return static_cast<std::uint32_t>(bits);
}

std::vector<std::uint64_t> biguint_to_real_u64_vec(BigUint value, std::size_t limbs) {
  std::vector<std::uint64_t> ret = value.limbs();
  if (ret.size() > limbs) throw Stop("assertion failed: ret.len() == limbs");
  ret.resize(limbs, 0);
  return ret;
}

Tokens biguint_to_u64_vec(BigUint value, std::size_t limbs) {
  const Template element("$limb,");
  Tokens content;
  content.reserve(limbs * element.size());
  for (std::uint64_t limb : biguint_to_real_u64_vec(std::move(value), limbs)) {
    element.fill_into(content, {{"limb", u64_lit(limb)}});
  }
  return quote("[$content]", {{"content", std::move(content)}});
}

std::pair<Tokens, Tokens> prime_field_constants_and_sqrt(const Token& name, const Params& params) {
  params.require_field_modulus();
  const BigUint& m = params.modulus.value;
  const BigUint& generator = params.generator.value;
  const std::size_t limbs = params.limbs;
  const std::uint32_t s = params.s;
  const BigUint& t = params.t;

  const std::size_t bytes = repr_bytes(limbs);
  // The bit count is a 32-bit number, like MODULUS_BITS.
  if (limbs > std::numeric_limits<std::uint32_t>::max() / 64) {
    throw Stop(std::string(messages::kMultiplyOverflow));
  }
  const std::uint32_t limb_bits = static_cast<std::uint32_t>(limbs) * 64;
  const std::uint32_t modulus_bits = biguint_num_bits(m);
  if (modulus_bits > limb_bits) throw Stop(std::string(messages::kSubtractOverflow));
  const std::uint32_t repr_shave_bits = limb_bits - modulus_bits;

  const BigUint r = montgomery_radix(m, limbs);
  // By Fermat like every inverse here: for a modulus that is not prime, 2^(m - 2) need not be
  // (m + 1) / 2, and the constant must not depend on which one was computed.
  const BigUint two_inv = mont(inv(parse_fixed("2"), m), r, m);

  const BigUint root = exp(generator, t, m);
  const BigUint root_of_unity_inv = mont(root_inverse(root, s, m), r, m);
  const BigUint root_of_unity = mont(root, r, m);
  const BigUint delta = mont(exp(generator, BigUint(1) << s, m), r, m);
  const BigUint generator_mont = mont(generator, r, m);

  Tokens sqrt = sqrt_impl(name, params);

  const BigUint r2 = r * r % m;
  const std::vector<std::uint8_t> modulus_bytes =
      ReprEndianness(ReprEndianness::Little).modulus_repr(m, bytes);
  const std::string modulus_str = "0x" + m.to_hex();
  const std::vector<std::uint64_t> modulus_limbs = biguint_to_real_u64_vec(m, limbs);
  const std::uint64_t inv_word = Montgomery::neg_inverse(modulus_limbs[0]);

  Tokens constants = quote(
      R"rs(
    type REPR_BYTES = [u8; $bytes];
    type REPR_BITS = REPR_BYTES;

    #[doc = $modulus_doc]
    const MODULUS: REPR_BITS = $modulus_bytes;

    #[doc = $modulus_limbs_doc]
    const MODULUS_LIMBS: $Name = $Name($modulus_limbs);

    #[doc = $modulus_str_doc]
    const MODULUS_STR: &'static str = $modulus_str;

    #[doc = $modulus_bits_doc]
    const MODULUS_BITS: u32 = $modulus_bits;

    #[doc = $repr_shave_bits_doc1]
    #[doc = $repr_shave_bits_doc2]
    const REPR_SHAVE_BITS: u32 = $repr_shave_bits;

    #[doc = $r_doc]
    const R: $Name = $Name($r);

    #[doc = $r2_doc]
    const R2: $Name = $Name($r2);

    #[doc = $inv_doc]
    const INV: u64 = $inv;

    #[doc = $two_inv_doc]
    const TWO_INV: $Name = $Name($two_inv);

    #[doc = $generator_doc1]
    #[doc = $generator_doc2]
    const GENERATOR: $Name = $Name($generator);

    #[doc = $s_doc]
    const S: u32 = $s;

    #[doc = $root_of_unity_doc]
    const ROOT_OF_UNITY: $Name = $Name($root_of_unity);

    #[doc = $root_of_unity_inv_doc]
    const ROOT_OF_UNITY_INV: $Name = $Name($root_of_unity_inv);

    #[doc = $delta_doc]
    const DELTA: $Name = $Name($delta);
  )rs",
      {
          {"Name", name},
          {"bytes", usize_lit(bytes)},
          {"modulus_doc", raw_string_lit(" This is the modulus m of the prime field")},
          {"modulus_bytes", byte_array(modulus_bytes)},
          {"modulus_limbs_doc",
           raw_string_lit(" This is the modulus m of the prime field in limb form")},
          {"modulus_limbs", biguint_to_u64_vec(m, limbs)},
          {"modulus_str_doc",
           raw_string_lit(" This is the modulus m of the prime field in hex string form")},
          {"modulus_str", string_lit(modulus_str)},
          {"modulus_bits_doc",
           raw_string_lit(" The number of bits needed to represent the modulus.")},
          {"modulus_bits", u32_lit(modulus_bits)},
          {"repr_shave_bits_doc1",
           raw_string_lit(" The number of bits that must be shaved from the beginning of")},
          {"repr_shave_bits_doc2", raw_string_lit(" the representation when randomly sampling.")},
          {"repr_shave_bits", u32_lit(repr_shave_bits)},
          {"r_doc", raw_string_lit(" 2^{limbs*64} mod m")},
          {"r", biguint_to_u64_vec(r, limbs)},
          {"r2_doc", raw_string_lit(" 2^{limbs*64*2} mod m")},
          {"r2", biguint_to_u64_vec(r2, limbs)},
          {"inv_doc", raw_string_lit(" -(m^{-1} mod m) mod m")},
          {"inv", u64_lit(inv_word)},
          {"two_inv_doc", raw_string_lit(" 2^{-1} mod m")},
          {"two_inv", biguint_to_u64_vec(two_inv, limbs)},
          {"generator_doc1",
           raw_string_lit(" Multiplicative generator of `MODULUS` - 1 order, also quadratic")},
          {"generator_doc2", raw_string_lit(" nonresidue.")},
          {"generator", biguint_to_u64_vec(generator_mont, limbs)},
          {"s_doc", raw_string_lit(" 2^s * t = MODULUS - 1 with t odd")},
          {"s", u32_lit(s)},
          {"root_of_unity_doc", raw_string_lit(" 2^s root of unity computed by GENERATOR^t")},
          {"root_of_unity", biguint_to_u64_vec(root_of_unity, limbs)},
          {"root_of_unity_inv_doc", raw_string_lit(" (2^s)^{-1} mod m")},
          {"root_of_unity_inv", biguint_to_u64_vec(root_of_unity_inv, limbs)},
          {"delta_doc", raw_string_lit(" GENERATOR^{2^s}")},
          {"delta", biguint_to_u64_vec(delta, limbs)},
      });
  return {std::move(constants), std::move(sqrt)};
}

namespace {

// The chain for `exponent` on `self`. A chain of exponent 1 is just its base, and `self` is a
// reference there, so the base is dereferenced to give the block an element value.
Tokens power_of_self(const BigUint& exponent) {
  Tokens base = exponent == 1 ? quote("*self") : quote("self");
  return pow_fixed::generate(base, exponent);
}

// m = 3 (mod 4): the root is self^((m + 1) / 4) when one exists.
Tokens sqrt_fixed_power(const BigUint& modulus, const PowerOfSelf& power) {
  return quote(R"rs(
    use ::zelvor::derive::subtle::ConstantTimeEq;
    let sqrt = { $chain };
    ::zelvor::derive::subtle::CtOption::new(sqrt, (sqrt * &sqrt).ct_eq(self),)
  )rs",
               {{"chain", power((modulus + 1) >> 2)}});
}

// Tonelli-Shanks with loop bounds fixed by S and every value-dependent choice a selection;
// `w_expr` is w = self^((t - 1) / 2).
Tokens sqrt_tonelli_shanks(const Token& name, Tokens w_expr) {
  return quote(R"rs(
    use ::zelvor::derive::subtle::{ConditionallySelectable, ConstantTimeEq};
    let w = { $w_expr };
    let mut v = S;
    let mut x = *self * &w;
    let mut b = x * &w;
    let mut z = ROOT_OF_UNITY;
    for max_v in (1..=S).rev() {
      let mut k = 1;
      let mut tmp = b.square();
      let mut j_less_than_v: ::zelvor::derive::subtle::Choice = 1.into();
      for j in 2..max_v {
        let tmp_is_one = tmp.ct_eq(&$Name::ONE);
        let squared = $Name::conditional_select(&tmp, &z, tmp_is_one).square();
        tmp = $Name::conditional_select(&squared, &tmp, tmp_is_one);
        let new_z = $Name::conditional_select(&z, &squared, tmp_is_one);
        j_less_than_v &= !j.ct_eq(&v);
        k = u32::conditional_select(&j, &k, tmp_is_one);
        z = $Name::conditional_select(&z, &new_z, j_less_than_v);
      }
      let result = x * &z;
      x = $Name::conditional_select(&result, &x, b.ct_eq(&$Name::ONE));
      z = z.square();
      b *= &z;
      v = k;
    }
    ::zelvor::derive::subtle::CtOption::new(x, (x * &x).ct_eq(self),)
  )rs",
               {{"Name", name}, {"w_expr", std::move(w_expr)}});
}

}  // namespace

Tokens sqrt_impl(const Token& name, const Params& params) {
  if (params.constant_time()) return ct_sqrt_body(name, params);
  return sqrt_forms(name, params, power_of_self);
}

Tokens sqrt_forms(const Token& name, const Params& params, const PowerOfSelf& power) {
  switch (params.sqrt) {
    case SqrtForm::FixedPower:
      return sqrt_fixed_power(params.modulus.value, power);
    case SqrtForm::TonelliShanks:
      return sqrt_tonelli_shanks(name, power((params.t - 1) >> 1));
    case SqrtForm::TonelliShanksOne:
      return sqrt_tonelli_shanks(name, quote("$Name::ONE", {{"Name", name}}));
  }
  throw Stop("internal error: no such form of sqrt");
}

}  // namespace zelvor
