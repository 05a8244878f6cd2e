// The body of `sqrt`: a fixed power, or fixed-count Tonelli-Shanks.
#include "emit/sqrt.hpp"

#include <utility>

#include "emit/pow_fixed.hpp"
#include "text/stop.hpp"
#include "text/template.hpp"

namespace zelvor {
namespace {

// The chain for `exponent` on `self`. A chain of exponent 1 is just its base, and `self` is a
// reference there, so the base is dereferenced to give the block an element value.
Tokens power_of_self(const BigUint& exponent) {
  Tokens base = exponent == 1 ? quote("*self") : quote("self");
  return pow_fixed::generate(base, exponent);
}

// m = 3 (mod 4): the root is self^((m + 1) / 4) when one exists.
Tokens sqrt_fixed_power(const BigUint& modulus) {
  return quote(R"rs(
    use ::zelvor::derive::subtle::ConstantTimeEq;
    let sqrt = { $chain };
    ::zelvor::derive::subtle::CtOption::new(sqrt, (sqrt * &sqrt).ct_eq(self),)
  )rs",
               {{"chain", power_of_self((modulus + 1) >> 2)}});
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
  switch (params.sqrt) {
    case SqrtForm::FixedPower:
      return sqrt_fixed_power(params.modulus.value);
    case SqrtForm::TonelliShanks:
      return sqrt_tonelli_shanks(name, power_of_self((params.t - 1) >> 1));
    case SqrtForm::TonelliShanksOne:
      return sqrt_tonelli_shanks(name, quote("$Name::ONE", {{"Name", name}}));
  }
  throw Stop("internal error: no such form of sqrt");
}

}  // namespace zelvor
