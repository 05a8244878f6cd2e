// Montgomery reduction, product, square and inversion bodies, and the inherent methods.
//
// The bodies are unrolled for the limb count, one small template per emitted statement. Every
// statement binds fresh immutable names that shadow the previous ones, so the generated code
// has no loops, no branches and no mutable temporaries.
#include "emit/arith.hpp"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emit/pow_fixed.hpp"
#include "text/template.hpp"

namespace zelvor {

namespace {

// `r$i`, the i-th word of the double-width value the bodies compute.
Token word(std::size_t i) { return get_temp(kWordTemp, i); }

// `r0, r1, …, r(2N-1)`: the double-width product or square, as the arguments of `mont_reduce`.
Tokens mont_reduce_words(std::size_t limbs) {
  std::vector<Tokens> args;
  for (std::size_t i = 0; i < 2 * limbs; ++i) args.push_back(Tokens{word(i)});
  return join_commas(std::move(args));
}

}  // namespace

// Each built once for the N statements that read it, from one lexed `$a.0[$i]`.
std::vector<Tokens> limbs_of(const Tokens& a, std::size_t limbs) {
  const Template limb("$a.0[$i]");
  std::vector<Tokens> out;
  out.reserve(limbs);
  for (std::size_t i = 0; i < limbs; ++i) {
    Tokens& t = out.emplace_back();
    t.reserve(limb.size() + a.size());
    limb.fill_into(t, {{"a", a}, {"i", usize_lit(i)}});
  }
  return out;
}

Tokens reduce_params(std::size_t limbs) {
  // Every word but r0 is rebound by the reduction; r0 is only read.
  const Template first("$r: u64");
  const Template rest("mut $r: u64");
  std::vector<Tokens> params;
  params.reserve(2 * limbs);
  for (std::size_t i = 0; i < 2 * limbs; ++i) {
    const Template& param = i == 0 ? first : rest;
    Tokens& t = params.emplace_back();
    t.reserve(param.size());
    param.fill_into(t, {{"r", word(i)}});
  }
  return join_commas(std::move(params));
}

Tokens mont_reduce_params(Tokens a, std::size_t limbs) {
  std::vector<Tokens> args = limbs_of(a, limbs);
  args.reserve(2 * limbs);
  for (std::size_t i = 0; i < limbs; ++i) args.push_back(Tokens{unsuffixed_lit(0)});
  return join_commas(std::move(args));
}

Tokens mont_impl(std::size_t limbs) {
  const Template first(R"rs(
      let k = $ri.wrapping_mul(INV);
      let (_, carry) = ::zelvor::derive::mac($ri, k, MODULUS_LIMBS.0[0], 0);
    )rs");
  const Template step(R"rs(
        let ($r, carry) = ::zelvor::derive::mac($r, k, MODULUS_LIMBS.0[$j], carry);
      )rs");
  // The first iteration has no carry out of a previous top word yet.
  const Template top_first("let ($r, carry2) = ::zelvor::derive::adc($r, 0, carry);");
  const Template top("let ($r, carry2) = ::zelvor::derive::adc($r, carry2, carry);");
  const Template store("self.0[$i] = $r;");
  std::vector<Token> indices;
  indices.reserve(limbs);
  for (std::size_t j = 0; j < limbs; ++j) indices.push_back(usize_lit(j));
  Tokens out;
  out.reserve(limbs * (first.size() + (limbs - 1) * step.size() + top.size() + store.size()));
  for (std::size_t i = 0; i < limbs; ++i) {
    first.fill_into(out, {{"ri", word(i)}});
    for (std::size_t j = 1; j < limbs; ++j) {
      step.fill_into(out, {{"r", word(i + j)}, {"j", indices[j]}});
    }
    (i == 0 ? top_first : top).fill_into(out, {{"r", word(i + limbs)}});
  }
  for (std::size_t i = 0; i < limbs; ++i) {
    store.fill_into(out, {{"i", indices[i]}, {"r", word(i + limbs)}});
  }
  return out;
}

Tokens mul_impl(Tokens a, Tokens b, std::size_t limbs) {
  const std::vector<Tokens> a_limbs = limbs_of(a, limbs);
  const std::vector<Tokens> b_limbs = limbs_of(b, limbs);
  const Template carry0("let carry = 0;");
  // Row 0 starts every word from zero; later rows accumulate into what is there.
  const Template mac_first("let ($r, carry) = ::zelvor::derive::mac(0, $a, $b, carry);");
  const Template mac("let ($r, carry) = ::zelvor::derive::mac($r, $a, $b, carry);");
  const Template carry_out("let $r = carry;");
  Tokens out;
  // The rows, and room for the reduction call after them.
  out.reserve(limbs * (carry0.size() + limbs * mac.size() + carry_out.size()) + 8);
  for (std::size_t i = 0; i < limbs; ++i) {
    carry0.fill_into(out, {});
    for (std::size_t j = 0; j < limbs; ++j) {
      (i == 0 ? mac_first : mac)
          .fill_into(out, {{"r", word(i + j)}, {"a", a_limbs[i]}, {"b", b_limbs[j]}});
    }
    carry_out.fill_into(out, {{"r", word(limbs + i)}});
  }
  append(out, quote("self.mont_reduce($args);", {{"args", mont_reduce_words(limbs)}}));
  return out;
}

Tokens sqr_impl(Tokens a, std::size_t limbs) {
  const std::vector<Tokens> a_limbs = limbs_of(a, limbs);
  // Squares on the diagonal, one carry running through the whole phase.
  const Template square("let ($r, carry) = ::zelvor::derive::mac($r, $a, $a, carry);");
  const Template add_carry("let ($r, carry) = ::zelvor::derive::adc($r, 0, carry);");
  Tokens out;
  // The diagonal and the reduction call after it; the cross products add theirs below.
  out.reserve(limbs * (square.size() + add_carry.size()) + 16);
  if (limbs == 1) {
    append(out, quote("let r1 = 0;"));
  } else {
    // Cross products a_i * a_j for i < j, each computed once.
    const Template carry0("let carry = 0;");
    const Template mac_first("let ($r, carry) = ::zelvor::derive::mac(0, $a, $b, carry);");
    const Template mac("let ($r, carry) = ::zelvor::derive::mac($r, $a, $b, carry);");
    const Template carry_out("let $r = carry;");
    const Template shift("let $hi = ($hi << 1) | ($lo >> 63);");
    out.reserve(out.capacity() +
                (limbs - 1) * (carry0.size() + (limbs + 1) / 2 * mac.size() + carry_out.size()) +
                2 * limbs * shift.size());
    for (std::size_t i = 0; i + 1 < limbs; ++i) {
      carry0.fill_into(out, {});
      for (std::size_t j = i + 1; j < limbs; ++j) {
        (i == 0 ? mac_first : mac)
            .fill_into(out, {{"r", word(i + j)}, {"a", a_limbs[i]}, {"b", a_limbs[j]}});
      }
      carry_out.fill_into(out, {{"r", word(limbs + i)}});
    }
    // Double the cross products, most significant word first, so each word is shifted while
    // the word below still holds its unshifted value.
    const std::size_t top = 2 * limbs - 1;
    append(out, quote("let $hi = $lo >> 63;", {{"hi", word(top)}, {"lo", word(top - 1)}}));
    for (std::size_t w = top - 1; w > 1; --w) {
      shift.fill_into(out, {{"hi", word(w)}, {"lo", word(w - 1)}});
    }
    append(out, quote("let r1 = r1 << 1;"));
  }
  for (std::size_t i = 0; i < limbs; ++i) {
    if (i == 0) {
      append(out,
             quote("let (r0, carry) = ::zelvor::derive::mac(0, $a, $a, 0);", {{"a", a_limbs[0]}}));
    } else {
      square.fill_into(out, {{"r", word(2 * i)}, {"a", a_limbs[i]}});
    }
    add_carry.fill_into(out, {{"r", word(2 * i + 1)}});
  }
  append(out, quote(R"rs(
    let mut ret = *self;
    ret.mont_reduce($args);
    ret
  )rs",
                    {{"args", mont_reduce_words(limbs)}}));
  return out;
}

Tokens inv_impl(Tokens a, const BigUint& exponent) {
  Tokens chain = pow_fixed::power_of_reference(a, exponent);
  return quote(R"rs(
    use ::zelvor::derive::subtle::ConstantTimeEq;
    let inv = { $chain };
    ::zelvor::derive::subtle::CtOption::new(inv, !$a.is_zero())
  )rs",
               {{"chain", std::move(chain)}, {"a", std::move(a)}});
}

Tokens native_comparisons(const Token& name) {
  return quote(R"rs(
      #[doc = r" Compares two elements in native representation. This is only used"]
      #[doc = r" internally."]
      #[inline(always)]
      fn cmp_native(&self, other: &$Name) -> ::core::cmp::Ordering {
        for (a, b) in self.0.iter().rev().zip(other.0.iter().rev()) {
          if a < b {
            return ::core::cmp::Ordering::Less
          } else if a > b {
            return ::core::cmp::Ordering::Greater
          }
        }
        ::core::cmp::Ordering::Equal
      }

      #[doc = r" Determines if the element is really in the field. This is only used"]
      #[doc = r" internally."]
      #[inline(always)]
      fn is_valid(&self) -> bool {
        self.cmp_native(&MODULUS_LIMBS) == ::core::cmp::Ordering::Less
      }
  )rs",
               {{"Name", name}});
}

Tokens inherent_impl(const Token& name, Tokens reduce_params, Tokens reduce_body) {
  return quote(R"rs(
    impl $Name {
      $comparisons

      #[inline(always)]
      fn add_nocarry(&mut self, other: &$Name) {
        let mut carry = 0;
        for (a, b) in self.0.iter_mut().zip(other.0.iter()) {
          let (new_a, new_carry) = ::zelvor::derive::adc(*a, *b, carry);
          *a = new_a;
          carry = new_carry;
        }
      }

      #[inline(always)]
      fn sub_noborrow(&mut self, other: &$Name) {
        let mut borrow = 0;
        for (a, b) in self.0.iter_mut().zip(other.0.iter()) {
          let (new_a, new_borrow) = ::zelvor::derive::sbb(*a, *b, borrow);
          *a = new_a;
          borrow = new_borrow;
        }
      }

      #[doc = r" Subtracts the modulus from this element if this element is not in the"]
      #[doc = r" field. Only used internally."]
      #[inline(always)]
      fn reduce(&mut self) {
        if !self.is_valid() {
          self.sub_noborrow(&MODULUS_LIMBS);
        }
      }

      #[allow(clippy::too_many_arguments)]
      #[inline(always)]
      fn mont_reduce(&mut self, $reduce_params) {
        $reduce_body
        self.reduce();
      }
    }
  )rs",
               {{"Name", name},
                {"comparisons", native_comparisons(name)},
                {"reduce_params", std::move(reduce_params)},
                {"reduce_body", std::move(reduce_body)}});
}

}  // namespace zelvor
