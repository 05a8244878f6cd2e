// The element type's trait implementations and the emitter that assembles them.
#include "emit/element.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "emit/arith.hpp"
#include "emit/repr.hpp"
#include "front/lexer.hpp"
#include "golden.hpp"
#include "text/stop.hpp"
#include "text/template.hpp"

namespace zelvor {
namespace {

// The search resumes after the inserted text, so a replacement that contained `from` would not be
// replaced again. `from` must not be empty: an empty string is found at each position and the loop
// would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

Token fp() { return Token::ident("Fp"); }
Token fp_repr() { return Token::ident("FpRepr"); }

// A 255-bit prime (four limbs), an 89-bit one (two limbs) and a 61-bit one (one limb).
BigUint prime255() {
  // from_decimal's result is dereferenced unchecked, so these literals must parse. 255 bits in
  // four 64-bit limbs leave one spare bit at the top.
  return *BigUint::from_decimal(
      "52435875175126190479447740508185965837690552500527637822603658699938581184513");
}
// 2^89 - 1: 89 = 64 + 25, so the second limb uses only its low 25 bits. A mix-up of limb order or
// count shows up here that a one-limb modulus could not reveal.
BigUint prime89() { return *BigUint::from_decimal("618970019642690137449562111"); }
BigUint prime61() { return *BigUint::from_decimal("2305843009213693951"); }

// One emitted item: its attributes, its header (everything up to the body) and the body group.
struct Item {
  // Kept flat: one attribute adds two tokens, the `#` and its bracket group, so a single doc
  // comment gives size 2.
  Tokens attrs;
  Tokens header;
  // The brace group itself, not its contents; callers go through `body.children`.
  Token body;
};

// Splits top-level items: attributes `#[…]`, then header tokens up to the first brace group.
std::vector<Item> split_items(const Tokens& tokens) {
  // Works on the top level alone. Function bodies sit inside the item's brace group, so their
  // attributes and braces never split an item.
  std::vector<Item> items;
  Item current;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    // An attribute is recognised only while the header is still empty, so a `#` later in a header
    // would be kept as a header token.
    if (current.header.empty() && t.is_punct('#') && i + 1 < tokens.size() &&
        tokens[i + 1].is_group(Delimiter::Bracket)) {
      current.attrs.push_back(t);
      // The increment consumes the bracket group together with its `#`; otherwise the next turn
      // would take the brackets as the start of the header.
      current.attrs.push_back(tokens[++i]);
    } else if (t.is_group(Delimiter::Brace)) {
      // The first brace group closes the item. This suits impl blocks; an item that ends in `;`
      // would run on into the header of the next one.
      current.body = t;
      items.push_back(std::move(current));
      // A moved-from Item has unspecified contents, so a fresh one is assigned before the next
      // header is collected.
      current = Item{};
    } else {
      current.header.push_back(t);
    }
  }
  // Whatever is left over here never met its brace group, so the returned items would not account
  // for the whole input.
  EXPECT_TRUE(current.header.empty() && current.attrs.empty())
      << "trailing tokens after the last item";
  return items;
}

// The body (brace group children) of the first `fn name` at any depth inside `tokens`.
const Tokens* fn_body(const Tokens& tokens, const std::string& name) {
  // Depth-first in source order: a match at this level is tried before the group at the same
  // position is entered. The result points into `tokens`, which has to outlive it.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].is_ident("fn") && tokens[i + 1].is_ident(name)) {
      for (std::size_t j = i + 2; j < tokens.size(); ++j) {
        // The parameter list and return type lie between the name and the body, and neither is a
        // brace group at this level, so the first one found is the body. The function looked for
        // must therefore have one.
        if (tokens[j].is_group(Delimiter::Brace)) return &tokens[j].children;
      }
    }
    if (tokens[i].kind == TokenKind::Group) {
      // Functions of an impl lie inside its group, and a search from the top of the output reaches
      // them through this recursion.
      if (const Tokens* found = fn_body(tokens[i].children, name)) return found;
    }
  }
  return nullptr;
}

// The body of `fn fn` inside the item whose header is `header_text`.
Tokens item_with_fn(const std::vector<Item>& items, const std::string& header_text,
                    const std::string& fn) {
  // The header is lexed, not compared as text, so spacing in `header_text` does not matter.
  Tokens header = lex(header_text);
  for (const Item& item : items) {
    if (testing::same_tokens(item.header, header)) {
      const Tokens* body = fn_body(item.body.children, fn);
      EXPECT_NE(body, nullptr) << "no fn " << fn << " in " << header_text;
      // Returns a copy, so the result does not depend on `items` staying alive. A missing function
      // records a failure and yields empty tokens, which lets the calling test go on to its other
      // checks.
      return body ? *body : Tokens{};
    }
  }
  ADD_FAILURE() << "no item " << header_text;
  return {};
}

// The expected text for value_traits, with @SELF@ and @OTHER@ filled in per limb count. The `rs`
// delimiter is needed: the format string ends in `)"`, which would close a plain raw string. cmp
// reduces copies of both operands first, because the stored limbs are in Montgomery form and their
// order is not that of the numbers they stand for.
const char* const kValueTraits = R"rs(
  impl ::core::marker::Copy for Fp {}

  impl ::core::clone::Clone for Fp {
    fn clone(&self) -> Fp {
      *self
    }
  }

  impl ::core::default::Default for Fp {
    fn default() -> Fp {
      use ::zelvor::Field;
      Fp::ZERO
    }
  }

  impl ::zelvor::derive::subtle::ConstantTimeEq for Fp {
    fn ct_eq(&self, other: &Fp) -> ::zelvor::derive::subtle::Choice {
      use ::zelvor::PrimeField;
      self.to_repr().ct_eq(&other.to_repr())
    }
  }

  impl ::core::cmp::PartialEq for Fp {
    fn eq(&self, other: &Fp) -> bool {
      use ::zelvor::derive::subtle::ConstantTimeEq;
      self.ct_eq(other).into()
    }
  }

  impl ::core::cmp::Eq for Fp {}

  impl ::core::fmt::Debug for Fp {
    fn fmt(&self, f: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
      use ::zelvor::PrimeField;
      write!(f, "{}({:?})", stringify!(Fp), self.to_repr())
    }
  }

  #[doc = r" Elements are ordered lexicographically."]
  impl Ord for Fp {
    #[inline(always)]
    fn cmp(&self, other: &Fp) -> ::core::cmp::Ordering {
      let mut a = *self;
      a.mont_reduce(@SELF@);
      let mut b = *other;
      b.mont_reduce(@OTHER@);
      a.cmp_native(&b)
    }
  }
)rs";

// Checks that the two argument lists land in cmp, one for each operand, and that the other seven
// items do not vary with the limb count.
TEST(ElementValueTraits, EightItemsWithReductionArguments) {
  struct Case {
    std::size_t limbs;
    std::string self_args;
    std::string other_args;
  };
  // mont_reduce takes twice as many arguments as there are limbs: the element's own limbs, then as
  // many zeros for the upper half. One limb gives 2 arguments, three limbs give 6.
  const std::vector<Case> cases = {
      {1, "self.0[0usize], 0", "other.0[0usize], 0"},
      {3, "self.0[0usize], self.0[1usize], self.0[2usize], 0, 0, 0",
       "other.0[0usize], other.0[1usize], other.0[2usize], 0, 0, 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limbs);
    // The argument texts contain no placeholder, so the order of the two replacements makes no
    // difference.
    std::string expected =
        replace_all(replace_all(kValueTraits, "@SELF@", c.self_args), "@OTHER@", c.other_args);
    EXPECT_TOKENS(value_traits(fp(), lex(c.self_args), lex(c.other_args), default_ct_eq_body(),
                               default_eq_body()),
                  expected);
  }
}

// Looks at the tokens themselves: the doc text has to stay a raw string literal, and the Debug
// format string an ordinary one with its quotes.
TEST(ElementValueTraits, DocIsRawStringAndFormatIsPlainString) {
  Tokens out = value_traits(fp(), lex("self.0[0usize], 0"), lex("other.0[0usize], 0"),
                            default_ct_eq_body(), default_eq_body());
  std::vector<Item> items = split_items(out);
  // Fatal on purpose: the indices 6 (Debug) and 7 (Ord) below rely on this count.
  ASSERT_EQ(items.size(), 8u);
  // The doc attribute's value token is exactly the raw string with its leading blank.
  ASSERT_EQ(items[7].attrs.size(), 2u);
  // The attribute is `#` and a bracket group; inside the group are `doc`, `=` and the literal,
  // hence three tokens with the text at index 2.
  const Tokens& doc = items[7].attrs[1].children;
  ASSERT_EQ(doc.size(), 3u);
  EXPECT_EQ(doc[2].kind, TokenKind::Literal);
  EXPECT_EQ(doc[2].text, "r\" Elements are ordered lexicographically.\"");
  std::string printed = print(items[6].body.children);
  EXPECT_NE(printed.find("\"{}({:?})\""), std::string::npos) << printed;
}

// The expected text for conversions, sized by @N@. From<u64> puts the value in the lowest limb and
// multiplies by R2: a Montgomery product divides by R, so val * R^2 / R leaves val * R, the stored
// form. conditional_select goes through the limbs one by one without a branch on the choice.
const char* const kConversions = R"rs(
  impl PartialOrd for Fp {
    #[inline(always)]
    fn partial_cmp(&self, other: &Fp) -> Option<::core::cmp::Ordering> {
      Some(self.cmp(other))
    }
  }

  impl From<u64> for Fp {
    #[inline(always)]
    fn from(val: u64) -> Fp {
      let mut raw = [0u64; @N@];
      raw[0] = val;
      Fp(raw) * R2
    }
  }

  impl From<Fp> for FpRepr {
    fn from(e: Fp) -> FpRepr {
      use ::zelvor::PrimeField;
      e.to_repr()
    }
  }

  impl<'a> From<&'a Fp> for FpRepr {
    fn from(e: &'a Fp) -> FpRepr {
      use ::zelvor::PrimeField;
      e.to_repr()
    }
  }

  impl ::zelvor::derive::subtle::ConditionallySelectable for Fp {
    fn conditional_select(a: &Fp, b: &Fp, choice: ::zelvor::derive::subtle::Choice) -> Fp {
      let mut res = [0u64; @N@];
      for i in 0..@N@ {
        res[i] = u64::conditional_select(&a.0[i], &b.0[i], choice);
      }
      Fp(res)
    }
  }
)rs";

TEST(ElementConversions, FiveItemsSizedByLimbCount) {
  for (std::size_t limbs : {1u, 4u}) {
    SCOPED_TRACE(limbs);
    // The size is spliced in as a suffixed literal, so four limbs must give `4usize`; a bare `4`
    // would be a different token.
    EXPECT_TOKENS(conversions(fp(), fp_repr(), limbs),
                  replace_all(kConversions, "@N@", std::to_string(limbs) + "usize"));
  }
}

// mul_marker stands for the multiplication and must appear once, in MulAssign by reference, to
// which the other three Mul forms lead. Two details of the expected text keep values below the
// modulus: neg leaves zero alone, since MODULUS - 0 would be the modulus itself, and sub_assign
// adds the modulus before it would borrow. With modulus 7, 2 - 5 becomes 2 + 7 = 9, then 9 - 5 =
// 4.
TEST(ElementOperators, NegThreeGroupsSumProduct) {
  EXPECT_TOKENS(operators(fp(), default_operator_bodies(lex("mul_marker(self, other);"))), R"rs(
    impl ::core::ops::Neg for Fp {
      type Output = Fp;
      #[inline]
      fn neg(self) -> Fp {
        use ::zelvor::Field;
        let mut ret = self;
        if !ret.is_zero_vartime() {
          let mut tmp = MODULUS_LIMBS;
          tmp.sub_noborrow(&ret);
          ret = tmp;
        }
        ret
      }
    }

    impl<'r> ::core::ops::Add<&'r Fp> for Fp {
      type Output = Fp;
      #[inline]
      fn add(self, other: &Fp) -> Fp {
        use ::core::ops::AddAssign;
        let mut ret = self;
        ret.add_assign(other);
        ret
      }
    }
    impl ::core::ops::Add for Fp {
      type Output = Fp;
      #[inline]
      fn add(self, other: Fp) -> Self {
        self + &other
      }
    }
    impl<'r> ::core::ops::AddAssign<&'r Fp> for Fp {
      #[inline]
      fn add_assign(&mut self, other: &Fp) {
        self.add_nocarry(other);
        self.reduce();
      }
    }
    impl ::core::ops::AddAssign for Fp {
      #[inline]
      fn add_assign(&mut self, other: Fp) {
        self.add_assign(&other);
      }
    }

    impl<'r> ::core::ops::Sub<&'r Fp> for Fp {
      type Output = Fp;
      #[inline]
      fn sub(self, other: &Fp) -> Self {
        use ::core::ops::SubAssign;
        let mut ret = self;
        ret.sub_assign(other);
        ret
      }
    }
    impl ::core::ops::Sub for Fp {
      type Output = Fp;
      #[inline]
      fn sub(self, other: Fp) -> Self {
        self - &other
      }
    }
    impl<'r> ::core::ops::SubAssign<&'r Fp> for Fp {
      #[inline]
      fn sub_assign(&mut self, other: &Fp) {
        if other.cmp_native(self) == ::core::cmp::Ordering::Greater {
          self.add_nocarry(&MODULUS_LIMBS);
        }
        self.sub_noborrow(other);
      }
    }
    impl ::core::ops::SubAssign for Fp {
      #[inline]
      fn sub_assign(&mut self, other: Fp) {
        self.sub_assign(&other);
      }
    }

    impl<'r> ::core::ops::Mul<&'r Fp> for Fp {
      type Output = Fp;
      #[inline]
      fn mul(self, other: &Fp) -> Self {
        use ::core::ops::MulAssign;
        let mut ret = self;
        ret.mul_assign(other);
        ret
      }
    }
    impl ::core::ops::Mul for Fp {
      type Output = Fp;
      #[inline]
      fn mul(self, other: Fp) -> Self {
        self * &other
      }
    }
    impl<'r> ::core::ops::MulAssign<&'r Fp> for Fp {
      #[inline]
      fn mul_assign(&mut self, other: &Fp) {
        mul_marker(self, other);
      }
    }
    impl ::core::ops::MulAssign for Fp {
      #[inline]
      fn mul_assign(&mut self, other: Fp) {
        self.mul_assign(&other);
      }
    }

    impl<T: ::core::borrow::Borrow<Fp>> ::core::iter::Sum<T> for Fp {
      fn sum<I: Iterator<Item = T>>(iter: I) -> Self {
        use ::zelvor::Field;
        iter.fold(Self::ZERO, |acc, item| acc + item.borrow())
      }
    }

    impl<T: ::core::borrow::Borrow<Fp>> ::core::iter::Product<T> for Fp {
      fn product<I: Iterator<Item = T>>(iter: I) -> Self {
        use ::zelvor::Field;
        iter.fold(Self::ONE, |acc, item| acc * item.borrow())
      }
    }
  )rs");
}

// The prelude must open both from_repr and from_repr_vartime, while the to_repr body and the
// reduction arguments go in once. from_repr tells validity by the borrow of r - modulus: with
// modulus 7, r = 3 borrows and is accepted, r = 7 does not and is refused. The product with R2 is
// computed either way, so nothing branches on r there.
TEST(ElementPrimeFieldTrait, SplicesPreludeTwiceAndConstants) {
  // Marker calls stand in for generated code, so a fragment spliced into the wrong place shows up
  // as a token mismatch.
  Tokens prelude = lex("let r = prelude_marker(r);");
  Tokens to_repr_body = lex("to_repr_marker()");
  EXPECT_TOKENS(prime_field_trait(fp(), fp_repr(), prelude, to_repr_body,
                                  lex("self.0[0usize], self.0[1usize], 0, 0")),
                R"rs(
    impl ::zelvor::PrimeField for Fp {
      type Repr = FpRepr;

      fn from_repr(r: FpRepr) -> ::zelvor::derive::subtle::CtOption<Fp> {
        let r = prelude_marker(r);
        let borrow = r.0.iter().zip(MODULUS_LIMBS.0.iter()).fold(0, |borrow, (a, b)| {
          ::zelvor::derive::sbb(*a, *b, borrow).1
        });
        let is_some = ::zelvor::derive::subtle::Choice::from((borrow as u8) & 1);
        ::zelvor::derive::subtle::CtOption::new(r * &R2, is_some)
      }

      fn from_repr_vartime(r: FpRepr) -> Option<Fp> {
        let r = prelude_marker(r);
        if r.is_valid() { Some(r * R2) } else { None }
      }

      fn to_repr(&self) -> FpRepr {
        to_repr_marker()
      }

      #[inline(always)]
      fn is_odd(&self) -> ::zelvor::derive::subtle::Choice {
        let mut r = *self;
        r.mont_reduce(self.0[0usize], self.0[1usize], 0, 0);
        ::zelvor::derive::subtle::Choice::from((r.0[0] & 1) as u8)
      }

      const MODULUS: &'static str = MODULUS_STR;
      const NUM_BITS: u32 = MODULUS_BITS;
      const CAPACITY: u32 = Self::NUM_BITS - 1;
      const TWO_INV: Self = TWO_INV;
      const MULTIPLICATIVE_GENERATOR: Self = GENERATOR;
      const S: u32 = S;
      const ROOT_OF_UNITY: Self = ROOT_OF_UNITY;
      const ROOT_OF_UNITY_INV: Self = ROOT_OF_UNITY_INV;
      const DELTA: Self = DELTA;
    }
  )rs");
}

// The expected text for field_trait: @N@ is the limb count and @N1@ the index of the top limb. The
// sampling loop clears the top limb's surplus bits and draws again while the value is not below
// the modulus; checked_shr yields None for a shift of 64 or more, and the mask is then 0. double
// carries the top bit of one limb into the next and drops the bit out of the last limb, so the
// modulus must leave a spare bit there.
const char* const kFieldTrait = R"rs(
  impl ::zelvor::Field for Fp {
    const ZERO: Self = Fp([0; @N@]);
    const ONE: Self = R;

    #[doc = r" Computes a uniformly random element using rejection sampling."]
    fn try_from_rng<R: ::zelvor::derive::rand_core::TryRng + ?Sized>(rng: &mut R) -> ::core::result::Result<Self, R::Error> {
      loop {
        let mut tmp = {
          let mut repr = [0u64; @N@];
          for i in 0..@N@ {
            repr[i] = rng.try_next_u64()?;
          }
          Fp(repr)
        };
        tmp.0[@N1@] &= 0xffffffffffffffffu64.checked_shr(REPR_SHAVE_BITS).unwrap_or(0);
        if tmp.is_valid() {
          return Ok(tmp)
        }
      }
    }

    #[inline]
    fn is_zero_vartime(&self) -> bool {
      self.0.iter().all(|&e| e == 0)
    }

    #[inline]
    fn double(&self) -> Self {
      let mut ret = *self;
      let mut last = 0;
      for i in &mut ret.0 {
        let tmp = *i >> 63;
        *i <<= 1;
        *i |= last;
        last = tmp;
      }
      ret.reduce();
      ret
    }

    fn invert(&self) -> ::zelvor::derive::subtle::CtOption<Self> {
      invert_marker()
    }

    #[inline]
    fn square(&self) -> Self {
      square_marker()
    }

    fn sqrt_ratio(num: &Self, div: &Self) -> (::zelvor::derive::subtle::Choice, Self) {
      ::zelvor::helpers::sqrt_ratio_generic(num, div)
    }

    fn sqrt(&self) -> ::zelvor::derive::subtle::CtOption<Self> {
      sqrt_marker()
    }
  }
)rs";

TEST(ElementFieldTrait, SizedByLimbCountWithSplicedBodies) {
  for (std::size_t limbs : {1u, 4u}) {
    SCOPED_TRACE(limbs);
    // `@N@` does not occur within `@N1@`, so neither replacement can damage the other. Four limbs
    // give `3usize` for the index and `4usize` for the size; one limb gives `0usize` and `1usize`.
    std::string expected =
        replace_all(replace_all(kFieldTrait, "@N1@", std::to_string(limbs - 1) + "usize"), "@N@",
                    std::to_string(limbs) + "usize");
    EXPECT_TOKENS(field_trait(fp(), limbs,
                              default_field_bodies(lex("invert_marker()"), lex("square_marker()"),
                                                   lex("sqrt_marker()"))),
                  expected);
  }
}

// With no limbs there is no top limb to mask, and limbs - 1 has no valid value, so the emitter has
// to throw instead of producing text.
TEST(ElementFieldTrait, ZeroLimbsIsAnInternalStop) {
  EXPECT_THROW(field_trait(fp(), 0, default_field_bodies(lex("a()"), lex("b()"), lex("c()"))),
               Stop);
}

// The items of the element type in output order, by header.
const std::vector<std::string> kHeaders = {
    "impl ::core::marker::Copy for Fp",
    "impl ::core::clone::Clone for Fp",
    "impl ::core::default::Default for Fp",
    "impl ::zelvor::derive::subtle::ConstantTimeEq for Fp",
    "impl ::core::cmp::PartialEq for Fp",
    "impl ::core::cmp::Eq for Fp",
    "impl ::core::fmt::Debug for Fp",
    "impl Ord for Fp",
    "impl PartialOrd for Fp",
    "impl From<u64> for Fp",
    "impl From<Fp> for FpRepr",
    "impl<'a> From<&'a Fp> for FpRepr",
    "impl ::zelvor::derive::subtle::ConditionallySelectable for Fp",
    "impl ::core::ops::Neg for Fp",
    "impl<'r> ::core::ops::Add<&'r Fp> for Fp",
    "impl ::core::ops::Add for Fp",
    "impl<'r> ::core::ops::AddAssign<&'r Fp> for Fp",
    "impl ::core::ops::AddAssign for Fp",
    "impl<'r> ::core::ops::Sub<&'r Fp> for Fp",
    "impl ::core::ops::Sub for Fp",
    "impl<'r> ::core::ops::SubAssign<&'r Fp> for Fp",
    "impl ::core::ops::SubAssign for Fp",
    "impl<'r> ::core::ops::Mul<&'r Fp> for Fp",
    "impl ::core::ops::Mul for Fp",
    "impl<'r> ::core::ops::MulAssign<&'r Fp> for Fp",
    "impl ::core::ops::MulAssign for Fp",
    "impl<T: ::core::borrow::Borrow<Fp>> ::core::iter::Sum<T> for Fp",
    "impl<T: ::core::borrow::Borrow<Fp>> ::core::iter::Product<T> for Fp",
    "impl ::zelvor::PrimeField for Fp",
    "impl ::zelvor::Field for Fp",
    "impl Fp",
};

// Compares headers only, position by position, so a missing, added or moved impl is caught
// whatever its body holds.
TEST(ElementPrimeFieldImpl, ItemsInOutputOrder) {
  for (std::size_t limbs : {1u, 4u}) {
    SCOPED_TRACE(limbs);
    // The limb count is not passed in: params_of derives it from the modulus, so 61 bits stand for
    // one limb and 255 bits for four.
    BigUint m = limbs == 1 ? prime61() : prime255();
    std::vector<Item> items = split_items(prime_field_impl(
        fp(), fp_repr(), params_of(m, 3, ReprEndianness::Little), lex("sqrt_marker()")));
    // Fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(items.size(), kHeaders.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_TRUE(testing::same_tokens(items[i].header, lex(kHeaders[i])))
          << "item " << i << ": " << print(items[i].header) << "\n  expected: " << kHeaders[i];
    }
  }
}

// The earlier tests pin the frame around the markers. This one runs the whole emitter and compares
// the spliced bodies with what the fragment generators return when called directly, so it checks
// placement and arguments, not the arithmetic inside the fragments.
TEST(ElementPrimeFieldImpl, SplicesEachSharedFragmentWhereItBelongs) {
  struct Case {
    ReprEndianness order;
    std::size_t limbs;
    BigUint modulus;
  };
  // Byte order and limb count change together: big-endian with two limbs, little-endian with one.
  const std::vector<Case> cases = {
      {ReprEndianness::Big, 2, prime89()},
      {ReprEndianness::Little, 1, prime61()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limbs);
    const Tokens self{Token::ident("self")};
    const Tokens other{Token::ident("other")};
    // Both lists come from the same generator and differ only in the operand they name, so a swap
    // of the two inside cmp would be noticed.
    Tokens self_args = mont_reduce_params(self, c.limbs);
    Tokens other_args = mont_reduce_params(other, c.limbs);
    std::vector<Item> items = split_items(
        prime_field_impl(fp(), fp_repr(), params_of(c.modulus, 3, c.order), lex("sqrt_marker()")));
    ASSERT_EQ(items.size(), kHeaders.size());

    Tokens cmp = item_with_fn(items, "impl Ord for Fp", "cmp");
    EXPECT_TOKENS(cmp, "let mut a = *self; a.mont_reduce(" + print(self_args) +
                           "); let mut b = *other; b.mont_reduce(" + print(other_args) +
                           "); a.cmp_native(&b)");
    // The product belongs in the by-reference MulAssign alone; the other Mul forms are wrappers
    // around it.
    EXPECT_TRUE(testing::same_tokens(
        item_with_fn(items, "impl<'r> ::core::ops::MulAssign<&'r Fp> for Fp", "mul_assign"),
        mul_impl(self, other, c.limbs)));

    const std::string prime = "impl ::zelvor::PrimeField for Fp";
    // The code that turns the representation's bytes into limbs depends on the byte order, so it
    // is taken from the case's own order.
    Tokens prelude = c.order.from_repr(fp(), c.limbs);
    Tokens from_repr = item_with_fn(items, prime, "from_repr");
    Tokens from_repr_vartime = item_with_fn(items, prime, "from_repr_vartime");
    // Only the opening of from_repr is compared here; the rest of its text is fixed by
    // SplicesPreludeTwiceAndConstants.
    EXPECT_TRUE(testing::same_tokens(Tokens(from_repr.begin(), from_repr.begin() + prelude.size()),
                                     prelude));
    // from_repr_vartime is short enough to compare whole: the expected tokens are the prelude
    // followed by the validity check.
    EXPECT_TRUE(testing::same_tokens(from_repr_vartime, [&] {
      Tokens t = prelude;
      append(t, lex("if r.is_valid() { Some(r * R2) } else { None }"));
      return t;
    }()));
    EXPECT_TRUE(testing::same_tokens(item_with_fn(items, prime, "to_repr"),
                                     c.order.to_repr(Tokens{fp_repr()}, self_args, c.limbs)));
    // Parity must be read after the reduction. With modulus 7 and one limb, R = 2^64 leaves 2, so
    // the element 1 is stored as 2, and its raw low bit would call it even.
    EXPECT_TOKENS(item_with_fn(items, prime, "is_odd"),
                  "let mut r = *self; r.mont_reduce(" + print(self_args) +
                      "); ::zelvor::derive::subtle::Choice::from((r.0[0] & 1) as u8)");

    const std::string field = "impl ::zelvor::Field for Fp";
    // Inversion is a power by Fermat's little theorem: a^(m - 2) is the inverse of a for a prime
    // m. With m = 7, 3^5 = 243 leaves 5, and 3 * 5 = 15 leaves 1.
    EXPECT_TRUE(
        testing::same_tokens(item_with_fn(items, field, "invert"), inv_impl(self, c.modulus - 2)));
    EXPECT_TRUE(
        testing::same_tokens(item_with_fn(items, field, "square"), sqr_impl(self, c.limbs)));
    EXPECT_TOKENS(item_with_fn(items, field, "sqrt"), "sqrt_marker()");

    // A Montgomery reduction can end at or above the modulus, so the fragment has to be followed
    // by reduce() for the result to be canonical.
    EXPECT_TRUE(testing::same_tokens(item_with_fn(items, "impl Fp", "mont_reduce"), [&] {
      Tokens t = mont_impl(c.limbs);
      append(t, lex("self.reduce();"));
      return t;
    }()));
    // `items.back()` is used below as the inherent impl, which holds mont_reduce; this confirms
    // that it is the one.
    EXPECT_TRUE(testing::same_tokens(items.back().header, lex("impl Fp")));
    std::string printed = print(items.back().body.children);
    EXPECT_NE(printed.find(print(reduce_params(c.limbs))), std::string::npos) << printed;
  }
}

// Printing and lexing again must give back the same tokens. Two tokens printed so close that they
// join, or a literal whose quotes are lost, would break this. Both byte orders are tried because
// they splice in different conversion code.
TEST(ElementPrimeFieldImpl, FourLimbOutputRelexesFromItsText) {
  for (ReprEndianness order : {ReprEndianness::Little, ReprEndianness::Big}) {
    Tokens out =
        prime_field_impl(fp(), fp_repr(), params_of(prime255(), 7, order), lex("sqrt_marker()"));
    Tokens again = lex(print(out));
    EXPECT_TRUE(testing::same_tokens(out, again)) << print(out);
  }
}

// The user's identifier keeps its span everywhere it is substituted.
bool all_name_tokens_have_span(const Tokens& tokens, SpanId span, std::size_t& count) {
  // Stops at the first identifier with another span, so `count` is a full tally only when the
  // result is true. The caller sets it to zero; the recursion adds to the same counter.
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::Group) {
      if (!all_name_tokens_have_span(t.children, span, count)) return false;
    } else if (t.is_ident("Fp")) {
      ++count;
      if (t.span != span) return false;
    }
  }
  return true;
}

TEST(ElementPrimeFieldImpl, NameKeepsTheUsersSpan) {
  // The span 7 is an arbitrary mark. The representation's name is built without it, so its tokens
  // are not expected to carry it.
  Token name = Token::ident("Fp", 7);
  Tokens out = prime_field_impl(name, fp_repr(), params_of(prime61(), 37, ReprEndianness::Little),
                                lex("sqrt_marker()"));
  std::size_t count = 0;
  EXPECT_TRUE(all_name_tokens_have_span(out, 7, count));
  // Keeps the check above from passing on nothing: there are 31 items and each one's header names
  // Fp at least once, so a sound output must hold more than 31.
  EXPECT_GT(count, 31u);
}

}  // namespace
}  // namespace zelvor
