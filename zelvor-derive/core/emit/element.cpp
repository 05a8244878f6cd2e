// The element type's trait implementations, and the emitter that assembles them.
//
// Every item is a fixed template; the only inputs are identifiers, the limb count and body
// fragments built once by `prime_field_impl` and spliced where they are needed.
#include "emit/element.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include "emit/arith.hpp"
#include "emit/ct_element.hpp"
#include "emit/repr.hpp"
#include "text/stop.hpp"
#include "text/template.hpp"

namespace zelvor {

namespace {

// The four forms of one two-operand operator. Only the assigning form with a borrowed right
// operand holds arithmetic; the other three borrow and delegate to it, so no form copies its
// right operand.
// The text of one operator's impls, lexed once for the three operators.
constexpr std::string_view kOperatorGroup = R"rs(
    impl<'r> ::core::ops::$Op<&'r $Name> for $Name {
      type Output = $Name;
      $inline
      fn $op(self, other: &$Name) -> $Out {
        use ::core::ops::$OpAssign;
        let mut ret = self;
        ret.$op_assign(other);
        ret
      }
    }
    impl ::core::ops::$Op for $Name {
      type Output = $Name;
      $inline
      fn $op(self, other: $Name) -> Self {
        self $symbol &other
      }
    }
    impl<'r> ::core::ops::$OpAssign<&'r $Name> for $Name {
      $inline
      fn $op_assign(&mut self, other: &$Name) {
        $assign_body
      }
    }
    impl ::core::ops::$OpAssign for $Name {
      $inline
      fn $op_assign(&mut self, other: $Name) {
        self.$op_assign(&other);
      }
    }
  )rs";

// Fills the shared template for one operator. `assign_body` lands where `self` is `&mut` and
// `other` is a reference, so it must use those two names and leave its result in `self`. For `-`,
// `a - b` goes to `self - &other`, which copies `self` into `ret` and calls `sub_assign` on it; `a
// -= b` goes straight to `sub_assign` with a borrow.
Tokens operator_group(const Template& group, const Token& name, const char* op_trait,
                      const char* op, const char* assign_trait, const char* assign,
                      Tokens borrowed_output, char symbol, Tokens assign_body,
                      const Tokens& inline_attr) {
  // `Out` is the return type written on the borrowed form. Add passes the struct's name and the
  // other two pass `Self`, which mean the same type inside these impls, so the choice changes the
  // emitted tokens and not the behaviour.
  return group.fill({{"Name", name},
                     {"inline", inline_attr},
                     {"Op", Token::ident(op_trait)},
                     {"op", Token::ident(op)},
                     {"OpAssign", Token::ident(assign_trait)},
                     {"op_assign", Token::ident(assign)},
                     {"Out", std::move(borrowed_output)},
                     {"symbol", Token::punct(symbol)},
                     {"assign_body", std::move(assign_body)}});
}

}  // namespace

// Equality is decided on the output of `to_repr`, so it compares canonical values and not stored
// limbs. The `use` is part of the fragment because the `ct_eq` template imports nothing, and
// `to_repr` is a trait method that has to be in scope.
Tokens default_ct_eq_body() {
  return quote(R"rs(
        use ::zelvor::PrimeField;
        self.to_repr().ct_eq(&other.to_repr())
  )rs");
}

// Turns the `Choice` of `ct_eq` into a `bool`. A different `ct_eq` body therefore changes `==`
// with it, and the two cannot disagree while this default is used.
Tokens default_eq_body() {
  return quote(R"rs(
        use ::zelvor::derive::subtle::ConstantTimeEq;
        self.ct_eq(other).into()
  )rs");
}

// Ordering needs the reduction first because the stored limbs are in Montgomery form and do not
// sort as the values do. With modulus 7 and one limb, R = 2^64 is 2 mod 7, so 3 is stored as 6 and
// 4 as 1, and comparing the limbs would put 4 below 3. `a` and `b` are copies that receive the
// reduced values, while the argument lists are built over `self` and `other` and fit only where
// those names are in scope.
Tokens value_traits(const Token& name, const Tokens& self_reduce_args,
                    const Tokens& other_reduce_args, Tokens ct_eq_body, Tokens eq_body) {
  return quote(R"rs(
    impl ::core::marker::Copy for $Name {}

    impl ::core::clone::Clone for $Name {
      fn clone(&self) -> $Name {
        *self
      }
    }

    impl ::core::default::Default for $Name {
      fn default() -> $Name {
        use ::zelvor::Field;
        $Name::ZERO
      }
    }

    impl ::zelvor::derive::subtle::ConstantTimeEq for $Name {
      fn ct_eq(&self, other: &$Name) -> ::zelvor::derive::subtle::Choice {
        $ct_eq_body
      }
    }

    impl ::core::cmp::PartialEq for $Name {
      fn eq(&self, other: &$Name) -> bool {
        $eq_body
      }
    }

    impl ::core::cmp::Eq for $Name {}

    impl ::core::fmt::Debug for $Name {
      fn fmt(&self, f: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        use ::zelvor::PrimeField;
        write!(f, "{}({:?})", stringify!($Name), self.to_repr())
      }
    }

    #[doc = r" Elements are ordered lexicographically."]
    impl Ord for $Name {
      #[inline(always)]
      fn cmp(&self, other: &$Name) -> ::core::cmp::Ordering {
        let mut a = *self;
        a.mont_reduce($self_reduce_args);
        let mut b = *other;
        b.mont_reduce($other_reduce_args);
        a.cmp_native(&b)
      }
    }
  )rs",
               {{"Name", name},
                {"ct_eq_body", std::move(ct_eq_body)},
                {"eq_body", std::move(eq_body)},
                {"self_reduce_args", self_reduce_args},
                {"other_reduce_args", other_reduce_args}});
}

// `From<u64>` puts the value in the lowest limb and multiplies by `R2`: a Montgomery product
// divides by R, so val * R^2 / R leaves val * R, the stored form. With modulus 7 and R = 2, the
// value 3 gives 3 * 4 / 2 = 6. `conditional_select` visits all `$N` limbs whatever `choice` is,
// and takes `b` when it is 1. `partial_cmp` wraps `cmp`, so the two orders agree and it is never
// `None`.
Tokens conversions(const Token& name, const Token& repr, std::size_t limbs) {
  return quote(R"rs(
    impl PartialOrd for $Name {
      #[inline(always)]
      fn partial_cmp(&self, other: &$Name) -> Option<::core::cmp::Ordering> {
        Some(self.cmp(other))
      }
    }

    impl From<u64> for $Name {
      #[inline(always)]
      fn from(val: u64) -> $Name {
        let mut raw = [0u64; $N];
        raw[0] = val;
        $Name(raw) * R2
      }
    }

    impl From<$Name> for $Repr {
      fn from(e: $Name) -> $Repr {
        use ::zelvor::PrimeField;
        e.to_repr()
      }
    }

    impl<'a> From<&'a $Name> for $Repr {
      fn from(e: &'a $Name) -> $Repr {
        use ::zelvor::PrimeField;
        e.to_repr()
      }
    }

    impl ::zelvor::derive::subtle::ConditionallySelectable for $Name {
      fn conditional_select(a: &$Name, b: &$Name, choice: ::zelvor::derive::subtle::Choice) -> $Name {
        let mut res = [0u64; $N];
        for i in 0..$N {
          res[i] = u64::conditional_select(&a.0[i], &b.0[i], choice);
        }
        $Name(res)
      }
    }
  )rs",
               {{"Name", name}, {"Repr", repr}, {"N", usize_lit(limbs)}});
}

// The bodies of everything but multiplication are the same text for any limb count, since they
// call methods of the element; multiplication is generated per limb count and so comes in as an
// argument. They expect operands below the modulus m and keep results there. For subtraction with
// m = 7, 3 - 5 first becomes 10 - 5 = 5, while 5 - 3 skips the addition.
OperatorBodies default_operator_bodies(Tokens mul_body) {
  OperatorBodies bodies;
  // Computes m - a, with zero kept apart because m - 0 = m is not below m and would be a second
  // form of zero. With m = 7, 3 becomes 4 and 0 stays 0. The subtraction runs on a copy of the
  // modulus, as `sub_noborrow` changes its receiver. The `use` brings `is_zero_vartime` into
  // scope.
  bodies.neg = quote(R"rs(
        use ::zelvor::Field;
        let mut ret = self;
        if !ret.is_zero_vartime() {
          let mut tmp = MODULUS_LIMBS;
          tmp.sub_noborrow(&ret);
          ret = tmp;
        }
        ret
  )rs");
  // Two operands below m sum to less than 2m, which `reduce` brings back below m: with m = 7, 5 +
  // 4 = 9 becomes 2. The body looks at no carry, so the sum has to fit in the limbs, which needs a
  // spare bit at the top of the modulus.
  bodies.add = quote(R"rs(
                               self.add_nocarry(other);
                               self.reduce();
  )rs");
  // Adding m first keeps the borrow chain from running out of the top limb.
  bodies.sub = quote(R"rs(
                               if other.cmp_native(self) == ::core::cmp::Ordering::Greater {
                                 self.add_nocarry(&MODULUS_LIMBS);
                               }
                               self.sub_noborrow(other);
  )rs");
  bodies.mul = std::move(mul_body);
  // The attributes are equal here but held apart, so that a caller with a costlier multiplication
  // can change its inlining without touching Neg, Add and Sub.
  bodies.cheap_inline = quote("#[inline]");
  bodies.mul_inline = quote("#[inline]");
  return bodies;
}

// Takes `bodies` by value and moves each arithmetic body into the one place that uses it. The
// inlining tokens are copied instead, since `cheap_inline` is spliced into three groups.
Tokens operators(const Token& name, OperatorBodies bodies) {
  std::vector<Tokens> pieces;
  pieces.reserve(5);
  // Neg has a single operand and no assigning form, so it does not fit the operator template. Its
  // body works on `self` by value.
  pieces.push_back(quote(
      R"rs(
    impl ::core::ops::Neg for $Name {
      type Output = $Name;
      $inline
      fn neg(self) -> $Name {
        $neg_body
      }
    }
  )rs",
      {{"Name", name}, {"inline", bodies.cheap_inline}, {"neg_body", std::move(bodies.neg)}}));

  Token self_type = Token::ident("Self");
  const Template group(kOperatorGroup);
  pieces.push_back(operator_group(group, name, "Add", "add", "AddAssign", "add_assign",
                                  Tokens{name}, '+', std::move(bodies.add), bodies.cheap_inline));
  pieces.push_back(operator_group(group, name, "Sub", "sub", "SubAssign", "sub_assign",
                                  Tokens{self_type}, '-', std::move(bodies.sub),
                                  bodies.cheap_inline));
  pieces.push_back(operator_group(group, name, "Mul", "mul", "MulAssign", "mul_assign",
                                  Tokens{self_type}, '*', std::move(bodies.mul),
                                  bodies.mul_inline));

  // Both folds use the operators with a borrowed right operand emitted above. The `Borrow` bound
  // lets one impl accept iterators of elements and of references. An empty iterator gives the
  // starting value: zero for a sum, one for a product.
  pieces.push_back(quote(R"rs(
    impl<T: ::core::borrow::Borrow<$Name>> ::core::iter::Sum<T> for $Name {
      fn sum<I: Iterator<Item = T>>(iter: I) -> Self {
        use ::zelvor::Field;
        iter.fold(Self::ZERO, |acc, item| acc + item.borrow())
      }
    }

    impl<T: ::core::borrow::Borrow<$Name>> ::core::iter::Product<T> for $Name {
      fn product<I: Iterator<Item = T>>(iter: I) -> Self {
        use ::zelvor::Field;
        iter.fold(Self::ONE, |acc, item| acc * item.borrow())
      }
    }
  )rs",
                         {{"Name", name}}));
  return concat(std::move(pieces));
}

// `from_repr_prelude` must rebind `r` as an element holding plain limbs, since what follows reads
// `r.0` and multiplies by `R2` to enter Montgomery form. Subtracting the modulus limb by limb ends
// with a borrow exactly when r is below it: with modulus 7, 5 borrows and is accepted, 7 does not
// and is refused. `is_odd` reduces first because the low bit of the stored limbs is not the parity
// of the value. The associated constants refer to constants such as `MODULUS_STR` and `DELTA`,
// which must be in scope where this impl is emitted.
Tokens prime_field_trait(const Token& name, const Token& repr, const Tokens& from_repr_prelude,
                         const Tokens& to_repr_body, const Tokens& self_reduce_args) {
  // `from_repr` always converts and folds the whole borrow chain so validity costs the same
  // for every input; `from_repr_vartime` may stop early.
  return quote(R"rs(
    impl ::zelvor::PrimeField for $Name {
      type Repr = $Repr;

      fn from_repr(r: $Repr) -> ::zelvor::derive::subtle::CtOption<$Name> {
        $from_repr_prelude
        let borrow = r.0.iter().zip(MODULUS_LIMBS.0.iter()).fold(0, |borrow, (a, b)| {
          ::zelvor::derive::sbb(*a, *b, borrow).1
        });
        let is_some = ::zelvor::derive::subtle::Choice::from((borrow as u8) & 1);
        ::zelvor::derive::subtle::CtOption::new(r * &R2, is_some)
      }

      fn from_repr_vartime(r: $Repr) -> Option<$Name> {
        $from_repr_prelude
        if r.is_valid() { Some(r * R2) } else { None }
      }

      fn to_repr(&self) -> $Repr {
        $to_repr_body
      }

      #[inline(always)]
      fn is_odd(&self) -> ::zelvor::derive::subtle::Choice {
        let mut r = *self;
        r.mont_reduce($self_reduce_args);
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
  )rs",
               {{"Name", name},
                {"Repr", repr},
                {"from_repr_prelude", from_repr_prelude},
                {"to_repr_body", to_repr_body},
                {"self_reduce_args", self_reduce_args}});
}

// Inversion, squaring and square root come in ready made because they depend on the field;
// doubling and the ratio are the same text for any field. `extra_methods` stays empty, so its
// place in the trait impl expands to nothing.
FieldBodies default_field_bodies(Tokens invert_body, Tokens square_body, Tokens sqrt_body) {
  FieldBodies bodies;
  // Shifts the whole number left by one bit, lowest limb first. `tmp` saves bit 63 before the
  // shift loses it, and `last` hands it to bit 0 of the next limb: limbs [2^63, 0] become [0, 1].
  // The bit leaving the top limb is dropped, so the modulus has to leave that bit free. The result
  // is below 2m and one `reduce` finishes it: with m = 7, 5 gives 10, then 3.
  bodies.double_body = quote(R"rs(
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
  )rs");
  bodies.invert = std::move(invert_body);
  bodies.square = std::move(square_body);
  bodies.sqrt = std::move(sqrt_body);
  bodies.double_inline = quote("#[inline]");
  bodies.square_inline = quote("#[inline]");
  // Names the parameters `num` and `div` directly, so the signature of `sqrt_ratio` in
  // `field_trait` has to keep those names.
  bodies.sqrt_ratio = quote("::zelvor::helpers::sqrt_ratio_generic(num, div)");
  return bodies;
}

// `try_from_rng` fills all limbs, masks the top one and retries from fresh limbs until the value
// is below the modulus; reducing a too large draw instead would favour small values. A shave of 3
// leaves the top limb 61 random bits. A shave of 64 makes `checked_shr` return `None`, and the
// mask becomes 0 where a plain shift would overflow. An error of the generator ends the loop
// through `?`.
Tokens field_trait(const Token& name, std::size_t limbs, FieldBodies bodies) {
  // `limbs - 1` below is unsigned and would wrap at zero, emitting a huge index for the top limb.
  if (limbs == 0) throw Stop("internal error: an element has at least one limb");
  // The generic `R` of `try_from_rng` is a type and the constant `R` of `ONE` a value: they
  // live in different namespaces. Candidates are kept as drawn, already read as Montgomery
  // limbs, so no conversion is needed.
  return quote(R"rs(
    impl ::zelvor::Field for $Name {
      const ZERO: Self = $Name([0; $N]);
      const ONE: Self = R;

      #[doc = r" Computes a uniformly random element using rejection sampling."]
      fn try_from_rng<R: ::zelvor::derive::rand_core::TryRng + ?Sized>(rng: &mut R) -> ::core::result::Result<Self, R::Error> {
        loop {
          let mut tmp = {
            let mut repr = [0u64; $N];
            for i in 0..$N {
              repr[i] = rng.try_next_u64()?;
            }
            $Name(repr)
          };
          tmp.0[$N1] &= 0xffffffffffffffffu64.checked_shr(REPR_SHAVE_BITS).unwrap_or(0);
          if tmp.is_valid() {
            return Ok(tmp)
          }
        }
      }

      #[inline]
      fn is_zero_vartime(&self) -> bool {
        self.0.iter().all(|&e| e == 0)
      }

      $double_inline
      fn double(&self) -> Self {
        $double_body
      }

      fn invert(&self) -> ::zelvor::derive::subtle::CtOption<Self> {
        $invert_body
      }

      $square_inline
      fn square(&self) -> Self {
        $square_body
      }

      fn sqrt_ratio(num: &Self, div: &Self) -> (::zelvor::derive::subtle::Choice, Self) {
        $sqrt_ratio_body
      }

      fn sqrt(&self) -> ::zelvor::derive::subtle::CtOption<Self> {
        $sqrt_body
      }
      $extra_methods
    }
  )rs",
               {{"Name", name},
                {"N", usize_lit(limbs)},
                {"N1", usize_lit(limbs - 1)},
                {"double_inline", std::move(bodies.double_inline)},
                {"double_body", std::move(bodies.double_body)},
                {"invert_body", std::move(bodies.invert)},
                {"square_inline", std::move(bodies.square_inline)},
                {"square_body", std::move(bodies.square)},
                {"sqrt_ratio_body", std::move(bodies.sqrt_ratio)},
                {"sqrt_body", std::move(bodies.sqrt)},
                {"extra_methods", std::move(bodies.extra_methods)}});
}

Tokens prime_field_impl(const Token& name, const Token& repr, const Params& params,
                        Tokens sqrt_body) {
  // Has to come before the rest: `sqrt_body` is moved away here, and none of the fragments below
  // are used by the constant-time element.
  if (params.constant_time()) return ct_prime_field_impl(name, repr, params, std::move(sqrt_body));
  const std::size_t limbs = params.limbs;
  const ReprEndianness endianness = params.endianness.value;
  // These identifiers are the operands the generated arithmetic reads, and must match the receiver
  // and parameter names written in the templates.
  const Tokens self_tokens{Token::ident("self")};
  const Tokens other_tokens{Token::ident("other")};

  // Shared fragments, each built once.
  Tokens reduce_params_list = reduce_params(limbs);
  Tokens square_body = sqr_impl(self_tokens, limbs);
  Tokens mul_body = mul_impl(self_tokens, other_tokens, limbs);
  Tokens invert_body = inv_impl(self_tokens, params.inversion_exponent);
  Tokens reduce_body = mont_impl(limbs);
  // Spliced into `cmp`, `is_odd` and the body of `to_repr`, so it is passed by reference and not
  // moved. It gets the same `limbs` as `reduce_params` above, because a call of `mont_reduce` must
  // pass as many arguments as the method declares.
  Tokens self_reduce_args = mont_reduce_params(self_tokens, limbs);
  Tokens other_reduce_args = mont_reduce_params(other_tokens, limbs);
  Tokens from_repr_prelude = endianness.from_repr(name, limbs);
  // Takes the reduction arguments because the representation is of the canonical value, so the
  // body has to leave Montgomery form first. This keeps it after the line that builds them.
  Tokens to_repr_body = endianness.to_repr(Tokens{repr}, self_reduce_args, limbs);

  // The order of the pushes is the order of the output. Rust itself does not care about the order
  // of impls, but anything comparing the emitted text would see a change.
  std::vector<Tokens> pieces;
  pieces.reserve(6);
  pieces.push_back(value_traits(name, self_reduce_args, other_reduce_args, default_ct_eq_body(),
                                default_eq_body()));
  pieces.push_back(conversions(name, repr, limbs));
  // Multiplication is spliced once, in the assigning form with a borrowed right operand, so the
  // tokens can be moved and the other three forms stay small.
  pieces.push_back(operators(name, default_operator_bodies(std::move(mul_body))));
  pieces.push_back(
      prime_field_trait(name, repr, from_repr_prelude, to_repr_body, self_reduce_args));
  pieces.push_back(field_trait(
      name, limbs,
      default_field_bodies(std::move(invert_body), std::move(square_body), std::move(sqrt_body))));
  // The inherent methods come last although the impls above call them, which is fine in Rust,
  // where items can be used before they appear.
  pieces.push_back(inherent_impl(name, std::move(reduce_params_list), std::move(reduce_body)));
  return concat(std::move(pieces));
}

}  // namespace zelvor
