// The body of `sqrt`: a fixed power, or fixed-count Tonelli-Shanks.
#include "emit/sqrt.hpp"

#include <utility>

#include "emit/ct_element.hpp"
#include "emit/pow_fixed.hpp"
#include "text/stop.hpp"
#include "text/template.hpp"

namespace zelvor {
namespace {

// m = 3 (mod 4): the root is self^((m + 1) / 4) when one exists.
Tokens sqrt_fixed_power(const BigUint& exponent, const PowerOfSelf& power) {
  return quote(R"rs(
    use ::zelvor::derive::subtle::ConstantTimeEq;
    let sqrt = { $chain };
    ::zelvor::derive::subtle::CtOption::new(sqrt, (sqrt * &sqrt).ct_eq(self),)
  )rs",
               {{"chain", power(exponent)}});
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
  return sqrt_forms(name, params, [](const BigUint& exponent) {
    return pow_fixed::power_of_reference(quote("self"), exponent);
  });
}

Tokens sqrt_forms(const Token& name, const Params& params, const PowerOfSelf& power) {
  switch (params.sqrt) {
    case SqrtForm::FixedPower:
      return sqrt_fixed_power(params.sqrt_exponent, power);
    case SqrtForm::TonelliShanks:
      return sqrt_tonelli_shanks(name, power(params.sqrt_exponent));
    case SqrtForm::TonelliShanksOne:
      return sqrt_tonelli_shanks(name, quote("$Name::ONE", {{"Name", name}}));
  }
  throw Stop("internal error: no such form of sqrt");
}

pow_fixed::ChainCost sqrt_rounds_cost(const Params& params) {
  // The fixed power's check: sqrt * sqrt == self.
  if (params.sqrt == SqrtForm::FixedPower) return {0, 1};
  // Round max_v squares b once, max_v - 2 times in its inner loop, and z once, and multiplies
  // twice; x = self * w, b = x * w and the final check add three products.
  const std::size_t s = params.s;
  return {2 * s + (s - 1) * (s - 2) / 2, 2 * s + 3};
}

}  // namespace zelvor
