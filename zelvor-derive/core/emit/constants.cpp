// The emission of the sixteen constants of the main derive.
#include "emit/constants.hpp"

#include <string>
#include <utility>

#include "emit/repr.hpp"
#include "num/field_constants.hpp"
#include "text/template.hpp"

namespace zelvor {
namespace {

// The bytes go out in the order of the vector, each followed by a comma. Rust accepts the comma
// after the last element, so the loop needs no special case for it. An empty vector gives `[]`.
// The array length is set by the caller alone, and for MODULUS it has to agree with the declared
// `[u8; $bytes]`.
Tokens byte_array(const std::vector<std::uint8_t>& bytes) {
  const Template element("$b,");
  Tokens content;
  content.reserve(bytes.size() * element.size());
  for (std::uint8_t b : bytes) element.fill_into(content, {{"b", u8_lit(b)}});
  return quote("[$content]", {{"content", std::move(content)}});
}

}  // namespace

// The conversion pads with zero limbs up to the requested count, so 5 over two limbs becomes
// `[5u64, 0u64,]`. A value that needs more limbs ends in a Stop from the conversion instead of
// being truncated.
Tokens biguint_to_u64_vec(BigUint value, std::size_t limbs) {
  const Template element("$limb,");
  Tokens content;
  content.reserve(limbs * element.size());
  for (std::uint64_t limb : biguint_to_real_u64_vec(std::move(value), limbs)) {
    element.fill_into(content, {{"limb", u64_lit(limb)}});
  }
  return quote("[$content]", {{"content", std::move(content)}});
}

// Values already held in `params` are emitted as they are, while the inverse of two, the
// generator, the roots of unity and delta come from `field_constants`. As plain residues for m =
// 13 and generator 2: 12 = 2^2 * 3 gives s = 2 and t = 3, the inverse of two is 7, the root of
// unity is 2^3 = 8 and delta is 2^4 = 3.
Tokens prime_field_constants(const Token& name, const Params& params) {
  // This check has to precede the derivation below, since two has an inverse modulo m only when m
  // is odd.
  params.require_field_modulus();
  const BigUint& m = params.modulus.value;
  const std::size_t limbs = params.limbs;
  const FieldConstants c = field_constants(m, params.generator.value, params.r, params.s, params.t);
  const std::size_t bytes = repr_bytes(limbs);
  // The byte order is fixed to little-endian here: 0x010f starts with 15, then 1, then zeros. The
  // width is the same `bytes` that sizes REPR_BYTES, otherwise the generated constant would not
  // type-check.
  const std::vector<std::uint8_t> modulus_bytes =
      ReprEndianness(ReprEndianness::Little).modulus_repr(m, bytes);
  const std::string modulus_str = "0x" + m.to_hex();

  // The constant names are a contract with the other emitters: the reduction body reads INV and
  // MODULUS_LIMBS by name, so renaming one here breaks the generated code. `$Name(...)` wraps the
  // limbs without reducing them, so field elements must arrive below m. MODULUS_LIMBS is the
  // exception, as it equals m and its own `is_valid` would return false.
  return quote(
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
          {"modulus_bits", u32_lit(params.modulus_bits)},
          {"repr_shave_bits_doc1",
           raw_string_lit(" The number of bits that must be shaved from the beginning of")},
          {"repr_shave_bits_doc2", raw_string_lit(" the representation when randomly sampling.")},
          {"repr_shave_bits", u32_lit(params.shave_bits)},
          {"r_doc", raw_string_lit(" 2^{limbs*64} mod m")},
          {"r", biguint_to_u64_vec(params.r, limbs)},
          {"r2_doc", raw_string_lit(" 2^{limbs*64*2} mod m")},
          {"r2", biguint_to_u64_vec(params.r2, limbs)},
          {"inv_doc", raw_string_lit(" -(m^{-1} mod m) mod m")},
          {"inv", u64_lit(params.inv)},
          {"two_inv_doc", raw_string_lit(" 2^{-1} mod m")},
          {"two_inv", biguint_to_u64_vec(c.two_inv, limbs)},
          {"generator_doc1",
           raw_string_lit(" Multiplicative generator of `MODULUS` - 1 order, also quadratic")},
          {"generator_doc2", raw_string_lit(" nonresidue.")},
          {"generator", biguint_to_u64_vec(c.generator, limbs)},
          {"s_doc", raw_string_lit(" 2^s * t = MODULUS - 1 with t odd")},
          {"s", u32_lit(params.s)},
          {"root_of_unity_doc", raw_string_lit(" 2^s root of unity computed by GENERATOR^t")},
          {"root_of_unity", biguint_to_u64_vec(c.root_of_unity, limbs)},
          {"root_of_unity_inv_doc", raw_string_lit(" (2^s)^{-1} mod m")},
          {"root_of_unity_inv", biguint_to_u64_vec(c.root_of_unity_inv, limbs)},
          {"delta_doc", raw_string_lit(" GENERATOR^{2^s}")},
          {"delta", biguint_to_u64_vec(c.delta, limbs)},
      });
}

}  // namespace zelvor
