// A deliberately naive prime field over a single u64, holding the canonical
// value and computing through u128. It implements only what the traits
// require, so the provided methods and the helpers are what is under test.
// Not constant time; it does not need to be.

/// `toy_field!(Name, modulus, generator, "0x...")` defines a field of prime
/// order `modulus` < 2^64 whose generator is a quadratic non-residue. Its
/// representation is the value's eight little-endian bytes, or what the two
/// optional functions `to: u64 -> [u8; 8]` and `from: [u8; 8] -> u64` make.
#[macro_export]
macro_rules! toy_field {
    ($name:ident, $p:expr, $g:expr, $hex:expr) => {
        toy_field!($name, $p, $g, $hex, u64::to_le_bytes, u64::from_le_bytes);
    };
    ($name:ident, $p:expr, $g:expr, $hex:expr, $to:expr, $from:expr) => {
        #[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
        pub struct $name(pub u64);

        impl $name {
            pub const P: u64 = $p;
            const TWO_ADICITY: u32 = (Self::P - 1).trailing_zeros();
            const ODD_PART: u64 = (Self::P - 1) >> Self::TWO_ADICITY;

            const fn mul_mod(a: u64, b: u64) -> u64 {
                ((a as u128 * b as u128) % (Self::P as u128)) as u64
            }

            const fn pow_mod(mut base: u64, mut exp: u64) -> u64 {
                let mut acc = 1 % Self::P;
                while exp > 0 {
                    if exp & 1 == 1 {
                        acc = Self::mul_mod(acc, base);
                    }
                    base = Self::mul_mod(base, base);
                    exp >>= 1;
                }
                acc
            }
        }

        impl ::zelvor::subtle::ConstantTimeEq for $name {
            fn ct_eq(&self, other: &Self) -> ::zelvor::subtle::Choice {
                self.0.ct_eq(&other.0)
            }
        }

        impl ::zelvor::subtle::ConditionallySelectable for $name {
            fn conditional_select(a: &Self, b: &Self, choice: ::zelvor::subtle::Choice) -> Self {
                $name(u64::conditional_select(&a.0, &b.0, choice))
            }
        }

        impl From<u64> for $name {
            fn from(v: u64) -> Self {
                $name(v % Self::P)
            }
        }

        impl ::core::ops::Neg for $name {
            type Output = Self;
            fn neg(self) -> Self {
                $name((Self::P - self.0) % Self::P)
            }
        }

        impl<'a> ::core::ops::AddAssign<&'a $name> for $name {
            fn add_assign(&mut self, o: &'a $name) {
                self.0 = ((self.0 as u128 + o.0 as u128) % Self::P as u128) as u64;
            }
        }
        impl<'a> ::core::ops::SubAssign<&'a $name> for $name {
            fn sub_assign(&mut self, o: &'a $name) {
                *self += &-*o;
            }
        }
        impl<'a> ::core::ops::MulAssign<&'a $name> for $name {
            fn mul_assign(&mut self, o: &'a $name) {
                self.0 = Self::mul_mod(self.0, o.0);
            }
        }

        toy_field!(@ops $name, Add, add, AddAssign, add_assign);
        toy_field!(@ops $name, Sub, sub, SubAssign, sub_assign);
        toy_field!(@ops $name, Mul, mul, MulAssign, mul_assign);

        impl<T: ::core::borrow::Borrow<$name>> ::core::iter::Sum<T> for $name {
            fn sum<I: Iterator<Item = T>>(iter: I) -> Self {
                iter.fold($name(0), |acc, x| acc + x.borrow())
            }
        }
        impl<T: ::core::borrow::Borrow<$name>> ::core::iter::Product<T> for $name {
            fn product<I: Iterator<Item = T>>(iter: I) -> Self {
                iter.fold($name(1), |acc, x| acc * x.borrow())
            }
        }

        impl ::zelvor::Field for $name {
            const ZERO: Self = $name(0);
            const ONE: Self = $name(1);

            fn try_from_rng<R: ::zelvor::rand_core::TryRng + ?Sized>(
                rng: &mut R,
            ) -> Result<Self, R::Error> {
                let mask = u64::MAX >> Self::P.leading_zeros();
                loop {
                    let v = rng.try_next_u64()? & mask;
                    if v < Self::P {
                        return Ok($name(v));
                    }
                }
            }

            fn square(&self) -> Self {
                *self * self
            }

            fn invert(&self) -> ::zelvor::subtle::CtOption<Self> {
                ::zelvor::subtle::CtOption::new(
                    $name(Self::pow_mod(self.0, Self::P - 2)),
                    ::zelvor::subtle::Choice::from((self.0 != 0) as u8),
                )
            }

            fn sqrt_ratio(num: &Self, div: &Self) -> (::zelvor::subtle::Choice, Self) {
                ::zelvor::helpers::sqrt_ratio_generic(num, div)
            }

            // Variable-time Tonelli–Shanks.
            fn sqrt(&self) -> ::zelvor::subtle::CtOption<Self> {
                let a = self.0;
                let mut m = Self::TWO_ADICITY;
                let mut c = <Self as ::zelvor::PrimeField>::ROOT_OF_UNITY.0;
                let mut t = Self::pow_mod(a, Self::ODD_PART);
                let mut r = Self::pow_mod(a, Self::ODD_PART / 2 + 1);
                while t != 1 && t != 0 {
                    let mut i = 0;
                    let mut t2 = t;
                    while t2 != 1 && i < m {
                        t2 = Self::mul_mod(t2, t2);
                        i += 1;
                    }
                    if i == m {
                        break;
                    }
                    let b = Self::pow_mod(c, 1 << (m - i - 1));
                    m = i;
                    c = Self::mul_mod(b, b);
                    t = Self::mul_mod(t, c);
                    r = Self::mul_mod(r, b);
                }
                let r = $name(r);
                ::zelvor::subtle::CtOption::new(
                    r,
                    ::zelvor::subtle::Choice::from((r * r == *self) as u8),
                )
            }
        }

        impl ::zelvor::PrimeField for $name {
            type Repr = [u8; 8];

            fn from_repr(repr: [u8; 8]) -> ::zelvor::subtle::CtOption<Self> {
                let v: u64 = ($from)(repr);
                ::zelvor::subtle::CtOption::new(
                    $name(v),
                    ::zelvor::subtle::Choice::from((v < Self::P) as u8),
                )
            }

            fn to_repr(&self) -> [u8; 8] {
                ($to)(self.0)
            }

            fn is_odd(&self) -> ::zelvor::subtle::Choice {
                ::zelvor::subtle::Choice::from((self.0 & 1) as u8)
            }

            const MODULUS: &'static str = $hex;
            const NUM_BITS: u32 = 64 - Self::P.leading_zeros();
            const CAPACITY: u32 = Self::NUM_BITS - 1;
            const TWO_INV: Self = $name(Self::P / 2 + 1);
            const MULTIPLICATIVE_GENERATOR: Self = $name($g);
            const S: u32 = Self::TWO_ADICITY;
            const ROOT_OF_UNITY: Self = $name(Self::pow_mod($g, Self::ODD_PART));
            const ROOT_OF_UNITY_INV: Self =
                $name(Self::pow_mod(Self::pow_mod($g, Self::ODD_PART), Self::P - 2));
            const DELTA: Self = $name(Self::pow_mod($g, 1 << Self::TWO_ADICITY));
        }
    };

    (@ops $name:ident, $op:ident, $f:ident, $op_assign:ident, $f_assign:ident) => {
        impl ::core::ops::$op_assign for $name {
            fn $f_assign(&mut self, o: $name) {
                ::core::ops::$op_assign::$f_assign(self, &o);
            }
        }
        impl<'a> ::core::ops::$op<&'a $name> for $name {
            type Output = $name;
            fn $f(mut self, o: &'a $name) -> $name {
                ::core::ops::$op_assign::$f_assign(&mut self, o);
                self
            }
        }
        impl ::core::ops::$op for $name {
            type Output = $name;
            fn $f(self, o: $name) -> $name {
                ::core::ops::$op::$f(self, &o)
            }
        }
    };
}
