// The constant-time arithmetic's items: the outlined chains, and where the expansion may branch.
#include "emit/ct_element.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "emit/ct_long.hpp"
#include "emit/element.hpp"
#include "emit/repr.hpp"
#include "emit/sqrt.hpp"
#include "front/lexer.hpp"
#include "golden.hpp"
#include "text/template.hpp"

namespace zelvor {
namespace {

Token fp() { return Token::ident("Fp"); }

Params ct_params(const char* modulus) {
  return params_of(*BigUint::from_decimal(modulus), 3, ReprEndianness::Little,
                   Arithmetic::ConstantTime);
}

TEST(CtElement, ChainsCallTheOutlinedProduct) {
  // x^3: one square and one product, on the base given.
  EXPECT_TOKENS(ct_outlined_power(fp(), quote("*x"), 3), R"rs(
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
    { let t0 = FpChain(*x); let t1 = t0.square(); let t2 = t1 * t0; t2 }.0
  )rs");
}

// Counts the tokens `word` in `tokens`, groups included.
std::size_t count_ident(const Tokens& tokens, const std::string& word) {
  std::size_t n = 0;
  for (const Token& t : tokens) {
    if (t.is_ident(word)) ++n;
    if (t.kind == TokenKind::Group) n += count_ident(t.children, word);
  }
  return n;
}

// The only branches are those the contract lets vary: cmp_native (for Ord), from_repr_vartime
// and random's rejection loop. The same field by default branches in its reduction, negation,
// subtraction and equality besides.
TEST(CtElement, BranchesOnlyWhereTheContractAllows) {
  const char* const moduli[] = {
      "18446744073709551557",                     // 1 limb, top bit set
      "2305843009213693951",                      // 1 limb, spare bits
      "340282366920938463463374607431768211297",  // 2 limbs, top bit set
      "115792089237316195423570985008687907853269984665640564039457584007908834671663",
  };
  for (const char* m : moduli) {
    SCOPED_TRACE(m);
    const Params params = ct_params(m);
    const Tokens out =
        prime_field_impl(fp(), Token::ident("FpRepr"), params, sqrt_impl(fp(), params));
    EXPECT_EQ(count_ident(out, "if"), 4u);
    EXPECT_EQ(count_ident(out, "match"), 0u);
    // The definition, and the calls of the square root's chains; the inversion is safegcd's.
    EXPECT_GE(count_ident(out, "mul_outline"), 2u);
    EXPECT_EQ(count_ident(out, "safegcd"), 3u);
  }
}

}  // namespace
}  // namespace zelvor
