// The constant-time arithmetic's bodies, and the emitter that assembles its items from the
// default's emitters.
//
// Every choice is a mask: the conditional subtraction of m keeps or drops the difference by the
// borrow word of `sbb` (all ones or zero), negation clears m - 0 by a mask of the limbs' OR, and
// equality ORs the limbs' differences. The Montgomery form of a value below m is unique, so
// equality on the limbs is equality of the values. Like the default, the bodies are unrolled and
// bind fresh immutable names per statement.
#include "emit/ct_element.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include "emit/arith.hpp"
#include "emit/ct_long.hpp"
#include "emit/element.hpp"
#include "emit/pow_fixed.hpp"
#include "emit/repr.hpp"
#include "emit/sqrt.hpp"
#include "text/template.hpp"

namespace zelvor {
namespace {

std::vector<Tokens> modulus_limbs(std::size_t limbs) {
  return limbs_of(quote("MODULUS_LIMBS"), limbs);
}

// `$Name([w0, w1, …])` from the words `letter0`, `letter1`, …
Tokens element_of(const Token& name, char letter, std::size_t limbs) {
  std::vector<Tokens> words;
  words.reserve(limbs);
  for (std::size_t i = 0; i < limbs; ++i) words.push_back(Tokens{get_temp(letter, i)});
  return quote("$Name([$words])", {{"Name", name}, {"words", join_commas(std::move(words))}});
}

// `let (w0, c) = op(a0, b0, 0); let (w1, c) = op(a1, b1, c); …`: the carry or borrow chain of
// `op` (adc_bit, sbb_bit, or sbb with its mask words) over the limbs, into the words `letter$i`,
// its last carry bound to `last` (`_` to drop it).
Tokens carry_chain(std::string_view op, const std::vector<Tokens>& a, const std::vector<Tokens>& b,
                   char letter, const Tokens& last) {
  const Template step("let ($w, $c) = ::zelvor::derive::$op($a, $b, $cin);");
  // Not `carry`, which the conditional subtraction takes as its parameter.
  const Tokens carry = quote("c");
  const Tokens zero{unsuffixed_lit(0)};
  const Token op_ident = Token::ident(std::string(op));
  Tokens out;
  for (std::size_t i = 0; i < a.size(); ++i) {
    step.fill_into(out, {{"w", get_temp(letter, i)},
                         {"c", i + 1 == a.size() ? last : carry},
                         {"op", op_ident},
                         {"a", a[i]},
                         {"b", b[i]},
                         {"cin", i == 0 ? zero : carry}});
  }
  return out;
}

// `a0 | a1 | …` or `(a0 ^ b0) | (a1 ^ b1) | …`.
Tokens or_of(const std::vector<Tokens>& parts) {
  const Template next("| $p");
  Tokens out = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) next.fill_into(out, {{"p", parts[i]}});
  return out;
}

// The OR of the limbs' differences, zero exactly when the elements are equal.
Tokens limb_difference(std::size_t limbs) {
  const std::vector<Tokens> a = limbs_of(quote("self"), limbs);
  const std::vector<Tokens> b = limbs_of(quote("other"), limbs);
  const Template differ("($a ^ $b)");
  std::vector<Tokens> parts;
  for (std::size_t i = 0; i < limbs; ++i) parts.push_back(differ.fill({{"a", a[i]}, {"b", b[i]}}));
  return or_of(parts);
}

Tokens ct_eq_body(std::size_t limbs) {
  return quote(R"rs(
    use ::zelvor::derive::subtle::ConstantTimeEq;
    let diff = $diff;
    diff.ct_eq(&0u64)
  )rs",
               {{"diff", limb_difference(limbs)}});
}

// `==` compares the difference with zero directly, a flag set without a branch, rather than
// through a `Choice`, whose optimisation barrier is a store and a load.
Tokens eq_body(std::size_t limbs) {
  return quote(R"rs(
    let diff = $diff;
    diff == 0
  )rs",
               {{"diff", limb_difference(limbs)}});
}

Tokens neg_body(const Token& name, std::size_t limbs) {
  const std::vector<Tokens> a = limbs_of(quote("self"), limbs);
  const Template masked("$d & mask");
  std::vector<Tokens> words;
  for (std::size_t i = 0; i < limbs; ++i) {
    words.push_back(masked.fill({{"d", Tokens{get_temp('d', i)}}}));
  }
  return quote(R"rs(
    let nonzero = $nonzero;
    // All ones unless self is zero, whose negation is zero, not m.
    let mask = ((nonzero | nonzero.wrapping_neg()) >> 63).wrapping_neg();
    $chain
    $Name([$words])
  )rs",
               {{"Name", name},
                {"nonzero", or_of(a)},
                {"chain", carry_chain("sbb_bit", modulus_limbs(limbs), a, 'd', quote("_"))},
                {"words", join_commas(std::move(words))}});
}

Tokens add_body(const Token& name, const Params& params) {
  const std::size_t limbs = params.limbs;
  // With a spare top bit the sum has no carry out of the top limb.
  const bool spare = params.spare_top_bit;
  return quote(
      R"rs(
    $chain
    let mut ret = $sum;
    ret.subtract_modulus_if_above($carry);
    ret
  )rs",
      {{"chain",
        carry_chain("adc_bit", limbs_of(quote("self"), limbs), limbs_of(quote("other"), limbs), 's',
                    spare ? quote("_") : quote("carry"))},
       {"sum", element_of(name, 's', limbs)},
       {"carry", spare ? Tokens{unsuffixed_lit(0)} : quote("carry")}});
}

Tokens sub_body(const Token& name, std::size_t limbs) {
  const std::vector<Tokens> d_words = [&] {
    std::vector<Tokens> out;
    for (std::size_t i = 0; i < limbs; ++i) out.push_back(Tokens{get_temp('d', i)});
    return out;
  }();
  const Template masked("$m & mask");
  std::vector<Tokens> addend;
  for (const Tokens& m : modulus_limbs(limbs)) addend.push_back(masked.fill({{"m", m}}));
  // The borrow is 1 exactly when other > self: add m back under its mask.
  return quote(R"rs(
    $difference
    let mask = borrow.wrapping_neg();
    $correction
    $result
  )rs",
               {{"difference", carry_chain("sbb_bit", limbs_of(quote("self"), limbs),
                                           limbs_of(quote("other"), limbs), 'd', quote("borrow"))},
                {"correction", carry_chain("adc_bit", d_words, addend, 's', quote("_"))},
                {"result", element_of(name, 's', limbs)}});
}

Tokens double_body(const Token& name, const Params& params) {
  const std::size_t limbs = params.limbs;
  const std::vector<Tokens> a = limbs_of(quote("self"), limbs);
  const Template first("let $d = $a << 1;");
  const Template next("let $d = ($a << 1) | ($lo >> 63);");
  Tokens shifted;
  for (std::size_t i = 0; i < limbs; ++i) {
    if (i == 0) {
      first.fill_into(shifted, {{"d", get_temp('d', 0)}, {"a", a[0]}});
    } else {
      next.fill_into(shifted, {{"d", get_temp('d', i)}, {"a", a[i]}, {"lo", a[i - 1]}});
    }
  }
  return quote(R"rs(
    $shifted
    let mut ret = $doubled;
    ret.subtract_modulus_if_above($carry);
    ret
  )rs",
               {{"shifted", std::move(shifted)},
                {"doubled", element_of(name, 'd', limbs)},
                {"carry", params.spare_top_bit ? Tokens{unsuffixed_lit(0)}
                                               : quote("$top >> 63", {{"top", a[limbs - 1]}})}});
}

// The Montgomery product, interleaved (CIOS): each row adds self * other[i] and reduces by one
// limb. `r0`, … are the running words. Without a spare top limb bit the rows keep the two words
// above the top limb (`r$N`, `r$N+1`); when m's top limb is at most 2^63 - 2 they cannot carry,
// and each row ends in one addition instead.
Tokens mul_body(const Token& name, const Params& params) {
  const std::size_t n = params.limbs;
  // Each row multiplies all of `other` by one limb of `self`. The bounds of the running words
  // hold for an `other` below m and any `self` below 2^(64N), which `From<u64>` and `from_repr`
  // pass unreduced (their right operand is R2).
  const std::vector<Tokens> a = limbs_of(quote("other"), n);
  const std::vector<Tokens> b = limbs_of(quote("self"), n);
  const std::vector<Tokens> m = modulus_limbs(n);
  auto r = [](std::size_t i) { return get_temp(kWordTemp, i); };
  const Tokens zero{unsuffixed_lit(0)};
  const Template k_of("let k = r0.wrapping_mul(INV);");
  const Template reduce_first("let (_, carry) = ::zelvor::derive::mac(r0, k, $m, 0);");
  Tokens out;
  if (params.carry_free_product) {
    const Template mul_first("let (r0, hi) = ::zelvor::derive::mac($t, $a, $b, 0);");
    const Template mul_next("let ($r, hi) = ::zelvor::derive::mac($t, $a, $b, hi);");
    const Template reduce_next("let ($rlo, carry) = ::zelvor::derive::mac($r, k, $m, carry);");
    const Template top("let $r = carry + hi;");
    for (std::size_t i = 0; i < n; ++i) {
      mul_first.fill_into(out, {{"t", i == 0 ? zero : Tokens{r(0)}}, {"a", a[0]}, {"b", b[i]}});
      k_of.fill_into(out, {});
      reduce_first.fill_into(out, {{"m", m[0]}});
      for (std::size_t j = 1; j < n; ++j) {
        mul_next.fill_into(
            out, {{"r", r(j)}, {"t", i == 0 ? zero : Tokens{r(j)}}, {"a", a[j]}, {"b", b[i]}});
        reduce_next.fill_into(out, {{"rlo", r(j - 1)}, {"r", r(j)}, {"m", m[j]}});
      }
      top.fill_into(out, {{"r", r(n - 1)}});
    }
    append(out, quote(R"rs(
      let mut ret = $result;
      ret.subtract_modulus_if_above(0);
      ret
    )rs",
                      {{"result", element_of(name, kWordTemp, n)}}));
    return out;
  }
  const Template mul_step("let ($r, carry) = ::zelvor::derive::mac($t, $a, $b, $c);");
  const Template top_first("let $rn = carry;");
  const Template top("let ($rn, $rn1) = ::zelvor::derive::adc_bit($rn, carry, 0);");
  const Template reduce_next("let ($rlo, carry) = ::zelvor::derive::mac($r, k, $m, carry);");
  const Template reduce_top("let ($rlo, carry) = ::zelvor::derive::adc_bit($rn, carry, 0);");
  const Template carry_first("let $rn = carry;");
  const Template carry_next("let $rn = $rn1 + carry;");
  const Tokens carry = quote("carry");
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      mul_step.fill_into(out, {{"r", r(j)},
                               {"t", i == 0 ? zero : Tokens{r(j)}},
                               {"a", a[j]},
                               {"b", b[i]},
                               {"c", j == 0 ? zero : carry}});
    }
    if (i == 0) {
      top_first.fill_into(out, {{"rn", r(n)}});
    } else {
      top.fill_into(out, {{"rn", r(n)}, {"rn1", r(n + 1)}});
    }
    k_of.fill_into(out, {});
    reduce_first.fill_into(out, {{"m", m[0]}});
    for (std::size_t j = 1; j < n; ++j) {
      reduce_next.fill_into(out, {{"rlo", r(j - 1)}, {"r", r(j)}, {"m", m[j]}});
    }
    reduce_top.fill_into(out, {{"rlo", r(n - 1)}, {"rn", r(n)}});
    if (i == 0) {
      carry_first.fill_into(out, {{"rn", r(n)}});
    } else {
      carry_next.fill_into(out, {{"rn", r(n)}, {"rn1", r(n + 1)}});
    }
  }
  append(out, quote(R"rs(
    let mut ret = $result;
    ret.subtract_modulus_if_above($top);
    ret
  )rs",
                    {{"result", element_of(name, kWordTemp, n)}, {"top", Tokens{r(n)}}}));
  return out;
}

// `subtract_modulus_if_above(&mut self, carry)`: self (with `carry` the bit above its top limb)
// minus m when that is at least m, selected by the final borrow word.
// The chain is of `sbb`, whose borrow is a mask word: with it LLVM turns the selection into
// `cmov`s, where the borrow bits of `sbb_bit` left an `and`/`or` per limb (30 instructions
// against 43 for BLS12-381 Fr's `add`).
Tokens conditional_subtraction_body(std::size_t limbs) {
  const std::vector<Tokens> a = limbs_of(quote("self"), limbs);
  const Template keep("self.0[$i] = ($a & borrow) | ($d & !borrow);");
  Tokens select;
  for (std::size_t i = 0; i < limbs; ++i) {
    keep.fill_into(select, {{"i", usize_lit(i)}, {"a", a[i]}, {"d", Tokens{get_temp('d', i)}}});
  }
  return quote(R"rs(
    $chain
    // All ones when (carry, self) < m: self stays.
    let (_, borrow) = ::zelvor::derive::sbb(carry, 0, borrow);
    $select
  )rs",
               {{"chain", carry_chain("sbb", a, modulus_limbs(limbs), 'd', quote("borrow"))},
                {"select", std::move(select)}});
}

Tokens ct_inherent_impl(const Token& name, const Params& params) {
  const std::size_t limbs = params.limbs;
  const Tokens self_tokens{Token::ident("self")};
  return quote(R"rs(
    impl $Name {
      $comparisons

      #[inline(always)]
      fn subtract_modulus_if_above(&mut self, carry: u64) {
        $conditional_subtraction
      }

      #[allow(clippy::too_many_arguments)]
      #[inline(always)]
      fn mont_reduce(&mut self, $reduce_params) {
        $reduce_body
        self.subtract_modulus_if_above(carry2);
      }

      #[inline(always)]
      fn add_mod(&self, other: &$Name) -> $Name {
        $add_body
      }

      #[inline(always)]
      fn sub_mod(&self, other: &$Name) -> $Name {
        $sub_body
      }

      #[inline(always)]
      fn mont_mul(&self, other: &$Name) -> $Name {
        $mul_body
      }

      #[inline(always)]
      fn mont_square(&self) -> $Name {
        $square_body
      }

      #[doc = r" The product as one call, for the long chains of products."]
      #[inline(never)]
      fn mul_outline(&self, other: &$Name) -> $Name {
        self.mont_mul(other)
      }

      #[doc = r" The square as one call, for the long chains of products."]
      #[inline(never)]
      fn square_outline(&self) -> $Name {
        self.mont_square()
      }
    }
  )rs",
               {{"Name", name},
                {"comparisons", native_comparisons(name)},
                {"conditional_subtraction", conditional_subtraction_body(limbs)},
                {"reduce_params", reduce_params(limbs)},
                {"reduce_body", mont_impl(limbs)},
                {"add_body", add_body(name, params)},
                {"sub_body", sub_body(name, limbs)},
                {"mul_body", mul_body(name, params)},
                {"square_body", quote("self.mont_mul(self)")}});
}

}  // namespace

Tokens ct_outlined_power(const Token& name, const Tokens& base, const BigUint& exponent) {
  // A local type whose steps call the out-of-line product: the chain emitter writes `.square()`
  // and `*`, which on the element type itself would inline every step. Its name is the
  // struct's with a suffix, so that it never is the struct's own (a field named `Chain`).
  const Token chain = Token::ident(name.text + "Chain");
  return quote(
      R"rs(
    #[derive(::core::clone::Clone, ::core::marker::Copy)]
    struct $Chain($Name);
    impl $Chain {
      #[inline(always)]
      fn square(&self) -> $Chain {
        $Chain(self.0.square_outline())
      }
    }
    impl ::core::ops::Mul for $Chain {
      type Output = $Chain;
      #[inline(always)]
      fn mul(self, other: $Chain) -> $Chain {
        $Chain(self.0.mul_outline(&other.0))
      }
    }
    { $chain }.0
  )rs",
      {{"Name", name},
       {"Chain", chain},
       {"chain", pow_fixed::generate(quote("$Chain($base)", {{"Chain", chain}, {"base", base}}),
                                     exponent)}});
}

Tokens ct_invert_body(const Token& name) { return safegcd_invert_body(name); }

Tokens ct_sqrt_body(const Token& name, const Params& params) {
  if (has_method_sqrt(params)) {
    return method_sqrt_body(name, params, [&](const Tokens& base, const BigUint& exponent) {
      return ct_outlined_power(name, base, exponent);
    });
  }
  return sqrt_forms(name, params, [&](const BigUint& exponent) {
    return ct_outlined_power(name, quote("*self"), exponent);
  });
}

Tokens ct_sqrt_ratio_body(const Token& name, const Params& params) {
  if (has_method_sqrt(params)) {
    return method_sqrt_ratio_body(name, params, [&](const Tokens& base, const BigUint& exponent) {
      return ct_outlined_power(name, base, exponent);
    });
  }
  return quote("::zelvor::helpers::sqrt_ratio_generic(num, div)");
}

Tokens ct_prime_field_impl(const Token& name, const Token& repr, const Params& params,
                           Tokens sqrt_body) {
  const std::size_t limbs = params.limbs;
  const ReprEndianness endianness = params.endianness.value;
  const Tokens self_tokens{Token::ident("self")};
  const Tokens other_tokens{Token::ident("other")};
  Tokens self_reduce_args = mont_reduce_params(self_tokens, limbs);
  Tokens other_reduce_args = mont_reduce_params(other_tokens, limbs);

  // The cheap operations inline at every call site, and so does the product: a long chain
  // calls the out-of-line one instead (ct_outlined_power).
  OperatorBodies ops;
  ops.neg = neg_body(name, limbs);
  // The operators call inherent methods, whose bodies are limb arithmetic rather than the
  // operator they implement.
  ops.add = quote("*self = self.add_mod(other);");
  ops.sub = quote("*self = self.sub_mod(other);");
  ops.mul = quote("*self = self.mont_mul(other);");
  ops.cheap_inline = quote("#[inline(always)]");
  ops.mul_inline = quote("#[inline(always)]");

  FieldBodies field;
  field.double_body = double_body(name, params);
  field.invert = ct_invert_body(name);
  field.square = quote("self.mont_square()");
  field.sqrt = std::move(sqrt_body);
  field.sqrt_ratio = ct_sqrt_ratio_body(name, params);
  field.extra_methods = ct_field_long_methods(name);
  field.double_inline = quote("#[inline(always)]");
  field.square_inline = quote("#[inline(always)]");

  std::vector<Tokens> pieces;
  pieces.reserve(7);
  pieces.push_back(
      value_traits(name, self_reduce_args, other_reduce_args, ct_eq_body(limbs), eq_body(limbs)));
  pieces.push_back(conversions(name, repr, limbs));
  pieces.push_back(operators(name, std::move(ops)));
  pieces.push_back(prime_field_trait(name, repr, endianness.from_repr(name, limbs),
                                     endianness.to_repr(Tokens{repr}, self_reduce_args, limbs),
                                     self_reduce_args));
  pieces.push_back(field_trait(name, limbs, std::move(field)));
  pieces.push_back(ct_inherent_impl(name, params));
  pieces.push_back(ct_long_constants(name, params));
  return concat(std::move(pieces));
}

}  // namespace zelvor
