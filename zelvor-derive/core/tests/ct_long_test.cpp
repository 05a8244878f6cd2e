// The constant-time arithmetic's long operations: which of zelvor's algorithms each body calls,
// with which constants, and what --explain says of them.
#include "emit/ct_long.hpp"

#include <gtest/gtest.h>

#include <string>

#include "emit/ct_element.hpp"
#include "emit/repr.hpp"
#include "golden.hpp"
#include "num/ct_constants.hpp"

namespace zelvor {
namespace {

Token fp() { return Token::ident("Fp"); }

Params ct_params(const char* modulus) {
  return params_of(*BigUint::from_decimal(modulus), 3, ReprEndianness::Little,
                   Arithmetic::ConstantTime);
}

Tokens power(const Tokens& base, const BigUint& exponent) {
  return ct_outlined_power(fp(), base, exponent);
}

bool mentions(const Tokens& tokens, const std::string& word) {
  for (const Token& t : tokens) {
    if (t.is_ident(word)) return true;
    if (t.kind == TokenKind::Group && mentions(t.children, word)) return true;
  }
  return false;
}

TEST(CtLong, InvertCallsSafegcd) {
  EXPECT_TOKENS(safegcd_invert_body(fp()), R"rs(
    let (limbs, invertible) = ::zelvor::derive::safegcd::invert(&self.0, &Fp::INVERT_MODULUS);
    ::zelvor::derive::subtle::CtOption::new(Fp(limbs), invertible)
  )rs");
}

TEST(CtLong, SqrtByTheMethodOfTheModulus) {
  // 3 = 3 (mod 4): sqrt_ratio's exponent (m - 3)/4 is 0, so its power is ONE.
  EXPECT_TOKENS(method_sqrt_ratio_body(fp(), ct_params("3"), power), R"rs(
    ::zelvor::helpers::sqrt_ratio_3_mod_4(num, div, |_: &Fp| -> Fp { Fp::ONE })
  )rs");
  // 13 = 5 (mod 8): Atkin's with (13 - 5)/8 = 1, the element itself.
  EXPECT_TOKENS(method_sqrt_body(fp(), ct_params("13"), power), R"rs(
    ::zelvor::helpers::sqrt_atkin(self, |x: &Fp| -> Fp {
      #[derive(::core::clone::Clone, ::core::marker::Copy)]
      struct FpChain(Fp);
      impl FpChain {
        #[inline(always)]
        fn square(&self) -> FpChain {
          FpChain(self.0.square_outline())
        }
      }
      impl ::core::ops::Mul for FpChain {
        type Output = FpChain;
        #[inline(always)]
        fn mul(self, other: FpChain) -> FpChain {
          FpChain(self.0.mul_outline(&other.0))
        }
      }
      { let t0 = FpChain(*x); t0 }.0
    })
  )rs");
  // 17 - 1 = 2^4: the tables, with (t - 1)/2 = 0.
  const Params p17 = ct_params("17");
  EXPECT_TRUE(has_method_sqrt(p17));
  EXPECT_TOKENS(method_sqrt_body(fp(), p17, power), R"rs(
    ::zelvor::helpers::sqrt_tables_with(
      self,
      |_: &Fp| -> Fp { Fp::ONE },
      &Fp::SQRT_TABLES,
      &::zelvor::derive::select::Limbs::new(|x: &Fp| &x.0, Fp)
    )
  )rs");
  // 2^61 - 1: one power; 5 mod 8 for sqrt_ratio takes ROOT_OF_UNITY.
  EXPECT_TRUE(
      mentions(method_sqrt_body(fp(), ct_params("2305843009213693951"), power), "sqrt_3_mod_4"));
  EXPECT_TRUE(mentions(method_sqrt_ratio_body(fp(), ct_params("13"), power), "ROOT_OF_UNITY"));
}

TEST(CtLong, TablesOnlyForTheTableMethod) {
  // BLS12-381 Fr (s = 32) has them, 2^61 - 1 not; the window is the record's.
  const Params fr =
      ct_params("52435875175126190479447740508185965837690552500527637822603658699938581184513");
  EXPECT_TRUE(mentions(ct_long_constants(fp(), fr), "SQRT_TABLES"));
  EXPECT_EQ(table_window(fr), sqrt_window(32, 4));
  EXPECT_FALSE(mentions(ct_long_constants(fp(), ct_params("2305843009213693951")), "SQRT_TABLES"));
  EXPECT_EQ(table_window(ct_params("2305843009213693951")), 0u);
}

TEST(CtLong, ExplanationNamesTheMethods) {
  const auto fr = ct_long_explanation(
      ct_params("52435875175126190479447740508185965837690552500527637822603658699938581184513"));
  ASSERT_EQ(fr.size(), 2u);
  EXPECT_EQ(fr[0].first, "inversion");
  EXPECT_EQ(fr[0].second, "safegcd, 12 batches of 62 divsteps (738 proven for 255 bits)");
  EXPECT_EQ(fr[1].first, "sqrt");
  EXPECT_NE(fr[1].second.find("Sarkar's tables, 2-adicity 32"), std::string::npos) << fr[1].second;
  EXPECT_NE(ct_long_explanation(ct_params("13"))[1].second.find("Atkin's"), std::string::npos);
  EXPECT_NE(ct_long_explanation(ct_params("2305843009213693951"))[1].second.find("one power"),
            std::string::npos);
}

TEST(CtLong, TheShorterOfChainAndSlidingWindow) {
  // 2^59: 59 squarings by the chain, more with the window's table.
  EXPECT_FALSE(fixed_power_plan(BigUint(1) << 59).sliding);
  // 11 = 0b1011: the table, then windows 1011 as one: 16 + 0.
  const FixedPowerPlan eleven = sliding_window_cost(11);
  EXPECT_EQ(eleven.squarings, 1u);
  EXPECT_EQ(eleven.products, 15u);
  // 0b100001 = 33: two windows, 1 and 00001: 5 squarings and one product after the table.
  const FixedPowerPlan w33 = sliding_window_cost(33);
  EXPECT_EQ(w33.squarings, 1u + 5u);
  EXPECT_EQ(w33.products, 15u + 1u);
}

}  // namespace
}  // namespace zelvor
