// Montgomery reduction, product, square and inversion bodies, and the inherent methods.
#include "arith.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "golden.hpp"
#include "stop.hpp"

namespace zelvor {
namespace {

Tokens self_tokens() { return {Token::ident("self")}; }
Tokens other_tokens() { return {Token::ident("other")}; }

// The last `count` top-level tokens of `tokens`.
Tokens last_tokens(const Tokens& tokens, std::size_t count) {
  EXPECT_GE(tokens.size(), count);
  return Tokens(tokens.end() - static_cast<std::ptrdiff_t>(std::min(count, tokens.size())),
                tokens.end());
}

TEST(ArithTemp, DecimalNamesWithoutPadding) {
  EXPECT_TOKENS(Tokens{get_temp(0)}, "r0");
  EXPECT_TOKENS(Tokens{get_temp(9)}, "r9");
  EXPECT_TOKENS(Tokens{get_temp(10)}, "r10");
  EXPECT_TOKENS(Tokens{get_temp(17)}, "r17");
}

TEST(ArithReduceParams, OnlyFirstWordIsImmutable) {
  EXPECT_TOKENS(reduce_params(1), "r0: u64, mut r1: u64");
  EXPECT_TOKENS(reduce_params(2), "r0: u64, mut r1: u64, mut r2: u64, mut r3: u64");
  EXPECT_TOKENS(reduce_params(6),
                "r0: u64, mut r1: u64, mut r2: u64, mut r3: u64, mut r4: u64, mut r5: u64, "
                "mut r6: u64, mut r7: u64, mut r8: u64, mut r9: u64, mut r10: u64, mut r11: u64");
}

TEST(ArithMontReduceParams, LimbsThenZeros) {
  EXPECT_TOKENS(mont_reduce_params(self_tokens(), 1), "self.0[0usize], 0");
  EXPECT_TOKENS(mont_reduce_params(self_tokens(), 2), "self.0[0usize], self.0[1usize], 0, 0");
  EXPECT_TOKENS(mont_reduce_params(other_tokens(), 2), "other.0[0usize], other.0[1usize], 0, 0");
  EXPECT_TOKENS(mont_reduce_params(lex("(*x)"), 3),
                "(*x).0[0usize], (*x).0[1usize], (*x).0[2usize], 0, 0, 0");
}

TEST(ArithMontImpl, UnrolledBodies) {
  EXPECT_TOKENS(mont_impl(1), R"rs(
    let k = r0.wrapping_mul(INV);
    let (_, carry) = ::zelvor::derive::mac(r0, k, MODULUS_LIMBS.0[0], 0);
    let (r1, carry2) = ::zelvor::derive::adc(r1, 0, carry);
    self.0[0usize] = r1;
  )rs");
  EXPECT_TOKENS(mont_impl(2), R"rs(
    let k = r0.wrapping_mul(INV);
    let (_, carry) = ::zelvor::derive::mac(r0, k, MODULUS_LIMBS.0[0], 0);
    let (r1, carry) = ::zelvor::derive::mac(r1, k, MODULUS_LIMBS.0[1usize], carry);
    let (r2, carry2) = ::zelvor::derive::adc(r2, 0, carry);
    let k = r1.wrapping_mul(INV);
    let (_, carry) = ::zelvor::derive::mac(r1, k, MODULUS_LIMBS.0[0], 0);
    let (r2, carry) = ::zelvor::derive::mac(r2, k, MODULUS_LIMBS.0[1usize], carry);
    let (r3, carry2) = ::zelvor::derive::adc(r3, carry2, carry);
    self.0[0usize] = r2;
    self.0[1usize] = r3;
  )rs");
  EXPECT_TOKENS(mont_impl(3), R"rs(
    let k = r0.wrapping_mul(INV);
    let (_, carry) = ::zelvor::derive::mac(r0, k, MODULUS_LIMBS.0[0], 0);
    let (r1, carry) = ::zelvor::derive::mac(r1, k, MODULUS_LIMBS.0[1usize], carry);
    let (r2, carry) = ::zelvor::derive::mac(r2, k, MODULUS_LIMBS.0[2usize], carry);
    let (r3, carry2) = ::zelvor::derive::adc(r3, 0, carry);
    let k = r1.wrapping_mul(INV);
    let (_, carry) = ::zelvor::derive::mac(r1, k, MODULUS_LIMBS.0[0], 0);
    let (r2, carry) = ::zelvor::derive::mac(r2, k, MODULUS_LIMBS.0[1usize], carry);
    let (r3, carry) = ::zelvor::derive::mac(r3, k, MODULUS_LIMBS.0[2usize], carry);
    let (r4, carry2) = ::zelvor::derive::adc(r4, carry2, carry);
    let k = r2.wrapping_mul(INV);
    let (_, carry) = ::zelvor::derive::mac(r2, k, MODULUS_LIMBS.0[0], 0);
    let (r3, carry) = ::zelvor::derive::mac(r3, k, MODULUS_LIMBS.0[1usize], carry);
    let (r4, carry) = ::zelvor::derive::mac(r4, k, MODULUS_LIMBS.0[2usize], carry);
    let (r5, carry2) = ::zelvor::derive::adc(r5, carry2, carry);
    self.0[0usize] = r3;
    self.0[1usize] = r4;
    self.0[2usize] = r5;
  )rs");
}

TEST(ArithMontImpl, TwoDigitTemporaries) {
  Tokens body = mont_impl(6);
  // The last iteration and the stores, where the temporaries run past r9.
  const std::string tail = R"rs(
    let k = r5.wrapping_mul(INV);
    let (_, carry) = ::zelvor::derive::mac(r5, k, MODULUS_LIMBS.0[0], 0);
    let (r6, carry) = ::zelvor::derive::mac(r6, k, MODULUS_LIMBS.0[1usize], carry);
    let (r7, carry) = ::zelvor::derive::mac(r7, k, MODULUS_LIMBS.0[2usize], carry);
    let (r8, carry) = ::zelvor::derive::mac(r8, k, MODULUS_LIMBS.0[3usize], carry);
    let (r9, carry) = ::zelvor::derive::mac(r9, k, MODULUS_LIMBS.0[4usize], carry);
    let (r10, carry) = ::zelvor::derive::mac(r10, k, MODULUS_LIMBS.0[5usize], carry);
    let (r11, carry2) = ::zelvor::derive::adc(r11, carry2, carry);
    self.0[0usize] = r6;
    self.0[1usize] = r7;
    self.0[2usize] = r8;
    self.0[3usize] = r9;
    self.0[4usize] = r10;
    self.0[5usize] = r11;
  )rs";
  EXPECT_TOKENS(last_tokens(body, lex(tail).size()), tail);
}

TEST(ArithMulImpl, UnrolledBodies) {
  EXPECT_TOKENS(mul_impl(self_tokens(), other_tokens(), 1), R"rs(
    let carry = 0;
    let (r0, carry) = ::zelvor::derive::mac(0, self.0[0usize], other.0[0usize], carry);
    let r1 = carry;
    self.mont_reduce(r0, r1);
  )rs");
  EXPECT_TOKENS(mul_impl(self_tokens(), other_tokens(), 2), R"rs(
    let carry = 0;
    let (r0, carry) = ::zelvor::derive::mac(0, self.0[0usize], other.0[0usize], carry);
    let (r1, carry) = ::zelvor::derive::mac(0, self.0[0usize], other.0[1usize], carry);
    let r2 = carry;
    let carry = 0;
    let (r1, carry) = ::zelvor::derive::mac(r1, self.0[1usize], other.0[0usize], carry);
    let (r2, carry) = ::zelvor::derive::mac(r2, self.0[1usize], other.0[1usize], carry);
    let r3 = carry;
    self.mont_reduce(r0, r1, r2, r3);
  )rs");
  EXPECT_TOKENS(mul_impl(self_tokens(), other_tokens(), 3), R"rs(
    let carry = 0;
    let (r0, carry) = ::zelvor::derive::mac(0, self.0[0usize], other.0[0usize], carry);
    let (r1, carry) = ::zelvor::derive::mac(0, self.0[0usize], other.0[1usize], carry);
    let (r2, carry) = ::zelvor::derive::mac(0, self.0[0usize], other.0[2usize], carry);
    let r3 = carry;
    let carry = 0;
    let (r1, carry) = ::zelvor::derive::mac(r1, self.0[1usize], other.0[0usize], carry);
    let (r2, carry) = ::zelvor::derive::mac(r2, self.0[1usize], other.0[1usize], carry);
    let (r3, carry) = ::zelvor::derive::mac(r3, self.0[1usize], other.0[2usize], carry);
    let r4 = carry;
    let carry = 0;
    let (r2, carry) = ::zelvor::derive::mac(r2, self.0[2usize], other.0[0usize], carry);
    let (r3, carry) = ::zelvor::derive::mac(r3, self.0[2usize], other.0[1usize], carry);
    let (r4, carry) = ::zelvor::derive::mac(r4, self.0[2usize], other.0[2usize], carry);
    let r5 = carry;
    self.mont_reduce(r0, r1, r2, r3, r4, r5);
  )rs");
}

TEST(ArithMulImpl, ReducesIntoSelfWhateverTheOperands) {
  EXPECT_TOKENS(mul_impl(lex("x"), lex("y"), 1), R"rs(
    let carry = 0;
    let (r0, carry) = ::zelvor::derive::mac(0, x.0[0usize], y.0[0usize], carry);
    let r1 = carry;
    self.mont_reduce(r0, r1);
  )rs");
}

TEST(ArithMulImpl, TwoDigitTemporaries) {
  const std::string tail = R"rs(
    let (r10, carry) = ::zelvor::derive::mac(r10, self.0[5usize], other.0[5usize], carry);
    let r11 = carry;
    self.mont_reduce(r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11);
  )rs";
  Tokens body = mul_impl(self_tokens(), other_tokens(), 6);
  EXPECT_TOKENS(last_tokens(body, lex(tail).size()), tail);
}

TEST(ArithSqrImpl, UnrolledBodies) {
  EXPECT_TOKENS(sqr_impl(self_tokens(), 1), R"rs(
    let r1 = 0;
    let (r0, carry) = ::zelvor::derive::mac(0, self.0[0usize], self.0[0usize], 0);
    let (r1, carry) = ::zelvor::derive::adc(r1, 0, carry);
    let mut ret = *self;
    ret.mont_reduce(r0, r1);
    ret
  )rs");
  EXPECT_TOKENS(sqr_impl(self_tokens(), 2), R"rs(
    let carry = 0;
    let (r1, carry) = ::zelvor::derive::mac(0, self.0[0usize], self.0[1usize], carry);
    let r2 = carry;
    let r3 = r2 >> 63;
    let r2 = (r2 << 1) | (r1 >> 63);
    let r1 = r1 << 1;
    let (r0, carry) = ::zelvor::derive::mac(0, self.0[0usize], self.0[0usize], 0);
    let (r1, carry) = ::zelvor::derive::adc(r1, 0, carry);
    let (r2, carry) = ::zelvor::derive::mac(r2, self.0[1usize], self.0[1usize], carry);
    let (r3, carry) = ::zelvor::derive::adc(r3, 0, carry);
    let mut ret = *self;
    ret.mont_reduce(r0, r1, r2, r3);
    ret
  )rs");
  EXPECT_TOKENS(sqr_impl(self_tokens(), 3), R"rs(
    let carry = 0;
    let (r1, carry) = ::zelvor::derive::mac(0, self.0[0usize], self.0[1usize], carry);
    let (r2, carry) = ::zelvor::derive::mac(0, self.0[0usize], self.0[2usize], carry);
    let r3 = carry;
    let carry = 0;
    let (r3, carry) = ::zelvor::derive::mac(r3, self.0[1usize], self.0[2usize], carry);
    let r4 = carry;
    let r5 = r4 >> 63;
    let r4 = (r4 << 1) | (r3 >> 63);
    let r3 = (r3 << 1) | (r2 >> 63);
    let r2 = (r2 << 1) | (r1 >> 63);
    let r1 = r1 << 1;
    let (r0, carry) = ::zelvor::derive::mac(0, self.0[0usize], self.0[0usize], 0);
    let (r1, carry) = ::zelvor::derive::adc(r1, 0, carry);
    let (r2, carry) = ::zelvor::derive::mac(r2, self.0[1usize], self.0[1usize], carry);
    let (r3, carry) = ::zelvor::derive::adc(r3, 0, carry);
    let (r4, carry) = ::zelvor::derive::mac(r4, self.0[2usize], self.0[2usize], carry);
    let (r5, carry) = ::zelvor::derive::adc(r5, 0, carry);
    let mut ret = *self;
    ret.mont_reduce(r0, r1, r2, r3, r4, r5);
    ret
  )rs");
}

TEST(ArithSqrImpl, TwoDigitTemporaries) {
  const std::string tail = R"rs(
    let (r10, carry) = ::zelvor::derive::mac(r10, self.0[5usize], self.0[5usize], carry);
    let (r11, carry) = ::zelvor::derive::adc(r11, 0, carry);
    let mut ret = *self;
    ret.mont_reduce(r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11);
    ret
  )rs";
  Tokens body = sqr_impl(self_tokens(), 6);
  EXPECT_TOKENS(last_tokens(body, lex(tail).size()), tail);
  // Phase 2 starts at the top word, which crosses into two digits.
  EXPECT_NE(print(body).find(print(lex("let r11 = r10 >> 63; let r10 = (r10 << 1) | (r9 >> 63);"))),
            std::string::npos)
      << print(body);
}

// Shape of the unrolled bodies for every limb count a derive can ask for: operation counts, and
// that each temporary is bound before it is read (the emitted code would not compile otherwise,
// and an index slip in the loops shows up as a read of an unbound or stale word).
struct BodyShape {
  std::size_t statements = 0;
  std::size_t macs = 0;
  std::size_t adcs = 0;
  std::size_t wrapping_muls = 0;
  std::size_t shifts = 0;  // statements holding `<<` or `>>`
  std::vector<std::string> unbound_reads;
};

bool is_temp(const Token& t) {
  return t.kind == TokenKind::Ident && t.text.size() > 1 && t.text[0] == 'r' &&
         t.text.find_first_not_of("0123456789", 1) == std::string::npos;
}

void collect_reads(const Tokens& tokens, const std::set<std::string>& bound, BodyShape& shape) {
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::Group) {
      collect_reads(t.children, bound, shape);
    } else if (is_temp(t) && bound.count(t.text) == 0) {
      shape.unbound_reads.push_back(t.text);
    }
  }
}

void collect_binds(const Tokens& tokens, std::set<std::string>& bound) {
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::Group) collect_binds(t.children, bound);
    if (is_temp(t)) bound.insert(t.text);
  }
}

// True when `tokens` holds `<<` or `>>` at any depth.
bool has_shift(const Tokens& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == TokenKind::Group && has_shift(tokens[i].children)) return true;
    if (i + 1 < tokens.size() && tokens[i].spacing == Spacing::Joint &&
        ((tokens[i].is_punct('<') && tokens[i + 1].is_punct('<')) ||
         (tokens[i].is_punct('>') && tokens[i + 1].is_punct('>')))) {
      return true;
    }
  }
  return false;
}

BodyShape shape_of(const Tokens& body, std::set<std::string> bound) {
  BodyShape shape;
  Tokens statement;
  auto finish = [&] {
    if (statement.empty()) return;
    ++shape.statements;
    for (const Token& t : statement) {
      if (t.is_ident("wrapping_mul")) ++shape.wrapping_muls;
      if (t.is_ident("mac")) ++shape.macs;
      if (t.is_ident("adc")) ++shape.adcs;
    }
    if (has_shift(statement)) ++shape.shifts;
    // `let PATTERN = VALUE` binds after reading; `place = value` and calls only read.
    std::size_t eq = 0;
    while (eq < statement.size() && !statement[eq].is_punct('=')) ++eq;
    if (!statement.empty() && statement[0].is_ident("let") && eq < statement.size()) {
      collect_reads(Tokens(statement.begin() + static_cast<std::ptrdiff_t>(eq), statement.end()),
                    bound, shape);
      collect_binds(Tokens(statement.begin(), statement.begin() + static_cast<std::ptrdiff_t>(eq)),
                    bound);
    } else {
      collect_reads(statement, bound, shape);
    }
    statement.clear();
  };
  for (const Token& t : body) {
    if (t.is_punct(';')) {
      finish();
    } else {
      statement.push_back(t);
    }
  }
  finish();
  return shape;
}

std::set<std::string> all_temps(std::size_t limbs) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < 2 * limbs; ++i) names.insert(get_temp(i).text);
  return names;
}

TEST(ArithBodies, ShapeForEveryLimbCount) {
  for (std::size_t n = 1; n <= 9; ++n) {
    SCOPED_TRACE("N = " + std::to_string(n));

    BodyShape reduce = shape_of(mont_impl(n), all_temps(n));
    EXPECT_EQ(reduce.statements, n * (n + 2) + n);
    EXPECT_EQ(reduce.macs, n * n);
    EXPECT_EQ(reduce.adcs, n);
    EXPECT_EQ(reduce.wrapping_muls, n);
    EXPECT_TRUE(reduce.unbound_reads.empty());

    BodyShape mul = shape_of(mul_impl(self_tokens(), other_tokens(), n), {});
    EXPECT_EQ(mul.statements, n * (n + 2) + 1);
    EXPECT_EQ(mul.macs, n * n);
    EXPECT_EQ(mul.adcs, 0u);
    EXPECT_TRUE(mul.unbound_reads.empty()) << mul.unbound_reads.front();

    BodyShape sqr = shape_of(sqr_impl(self_tokens(), n), {});
    EXPECT_EQ(sqr.macs, n * (n - 1) / 2 + n);
    EXPECT_EQ(sqr.adcs, n);
    EXPECT_EQ(sqr.shifts, n == 1 ? 0 : 2 * n - 1);
    EXPECT_TRUE(sqr.unbound_reads.empty()) << sqr.unbound_reads.front();
  }
}

TEST(ArithInvImpl, FermatPowerInConstantTimeOption) {
  EXPECT_TOKENS(inv_impl(self_tokens(), BigUint(5)), R"rs(
    use ::zelvor::derive::subtle::ConstantTimeEq;
    let inv = { let t0 = self; let t1 = t0.square(); let t2 = t1 * t0; t2 };
    ::zelvor::derive::subtle::CtOption::new(inv, !self.is_zero())
  )rs");
  // m = 13: exponent 11.
  EXPECT_TOKENS(inv_impl(self_tokens(), BigUint(13)), R"rs(
    use ::zelvor::derive::subtle::ConstantTimeEq;
    let inv = {
      let t0 = self;
      let t1 = t0.square();
      let t2 = t1.square();
      let t3 = t2 * t0;
      let t4 = t3.square();
      let t5 = t4 * t0;
      t5
    };
    ::zelvor::derive::subtle::CtOption::new(inv, !self.is_zero())
  )rs");
}

TEST(ArithInvImpl, ExponentOneBindsAValue) {
  // For m = 3 the power is the base itself; the block must still yield an element, not `&self`.
  EXPECT_TOKENS(inv_impl(self_tokens(), BigUint(3)), R"rs(
    use ::zelvor::derive::subtle::ConstantTimeEq;
    let inv = { let t0 = *self; t0 };
    ::zelvor::derive::subtle::CtOption::new(inv, !self.is_zero())
  )rs");
}

TEST(ArithInvImpl, ModuliWithoutExponentStop) {
  for (std::uint64_t m : {0, 1, 2}) {
    EXPECT_THROW(inv_impl(self_tokens(), BigUint(m)), Stop) << "m = " << m;
  }
}

TEST(ArithInherentImpl, SixMethodsForOneLimb) {
  Tokens block = inherent_impl(Token::ident("Fp"), reduce_params(1), mont_impl(1));
  EXPECT_TOKENS(block, R"rs(
    impl Fp {
      #[doc = r" Compares two elements in native representation. This is only used"]
      #[doc = r" internally."]
      #[inline(always)]
      fn cmp_native(&self, other: &Fp) -> ::core::cmp::Ordering {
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

      #[inline(always)]
      fn add_nocarry(&mut self, other: &Fp) {
        let mut carry = 0;
        for (a, b) in self.0.iter_mut().zip(other.0.iter()) {
          let (new_a, new_carry) = ::zelvor::derive::adc(*a, *b, carry);
          *a = new_a;
          carry = new_carry;
        }
      }

      #[inline(always)]
      fn sub_noborrow(&mut self, other: &Fp) {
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
      fn mont_reduce(&mut self, r0: u64, mut r1: u64) {
        let k = r0.wrapping_mul(INV);
        let (_, carry) = ::zelvor::derive::mac(r0, k, MODULUS_LIMBS.0[0], 0);
        let (r1, carry2) = ::zelvor::derive::adc(r1, 0, carry);
        self.0[0usize] = r1;
        self.reduce();
      }
    }
  )rs");
}

}  // namespace
}  // namespace zelvor
