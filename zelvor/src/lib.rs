//! Traits for finite fields and prime fields.
//!
//! [`Field`] describes the arithmetic every finite field offers: the
//! operators, [`subtle`]'s equality and selection, inversion, square roots
//! and exponentiation. [`PrimeField`] adds what a field of prime order m has
//! on top: a canonical byte representation, conversion from integers and the
//! constants of its multiplicative group (2-adicity, roots of unity, a
//! generator).
//!
//! With the `derive` feature, `#[derive(PrimeField)]` turns a tuple struct
//! over `[u64; N]` into a Montgomery-form element type implementing both
//! traits, with every constant computed at compile time:
//!
//! ```toml
//! [dependencies]
//! # Not on a registry yet: from a clone of the repository, beside your crate,
//! zelvor = { path = "../zelvor/zelvor", features = ["derive"] }
//! # and once it is published:
//! # zelvor = { version = "0.1", features = ["derive"] }
//! ```
//!
//! ```
//! # #[cfg(feature = "derive")] mod example {
//! mod fr {
//!     /// The scalar field of BLS12-381.
//!     #[derive(zelvor::PrimeField)]
//!     #[PrimeFieldModulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
//!     #[PrimeFieldGenerator = "7"]
//!     #[PrimeFieldReprEndianness = "little"]
//!     pub struct Fr([u64; 4]);
//! }
//! pub use fr::Fr;
//! use zelvor::{Field, PrimeField};
//!
//! pub fn main() {
//!     let x = Fr::from(3).pow([100]) + Fr::ONE;
//!     assert_eq!(Fr::from_repr(x.to_repr()).unwrap(), x);
//!     // 2^S-th roots of unity for transforms of length up to 2^32.
//!     assert_eq!(Fr::S, 32);
//!     assert_eq!(Fr::ROOT_OF_UNITY.pow([1 << 31]), -Fr::ONE);
//!     // 7 · 7⁻¹ = 1, printed in decimal.
//!     let seven = Fr::from(7);
//!     assert_eq!((seven * seven.invert().unwrap()).display().to_string(), "1");
//! }
//! # }
//! # fn main() {
//! #     #[cfg(feature = "derive")]
//! #     example::main();
//! # }
//! ```
//!
//! # Using the derive
//!
#![cfg_attr(
    feature = "derive",
    doc = "The [derive's page](derive@PrimeField) is the full reference; in short:"
)]
#![cfg_attr(
    not(feature = "derive"),
    doc = "The derive's page (with the `derive` feature) is the full reference; in short:"
)]
//!
//! - **Attributes**, all three required, each a string:
//!   `PrimeFieldModulus` (m in decimal, odd, above 2, at most 2111 bits),
//!   `PrimeFieldGenerator` (a multiplicative generator that is a quadratic
//!   non-residue, in decimal) and `PrimeFieldReprEndianness` (`"little"` or
//!   `"big"`). A modulus that is not prime or a generator that does not
//!   generate gets a compiler warning (the `deprecated` lint) saying what to
//!   write instead.
//! - **Limbs**: the field is `[u64; N]`, private, with the smallest N such that
//!   2^(64·N) ≥ 2m; any other N is a compile error that names the right one.
//!
//!   | modulus bits | 61 | 64 | 255 | 256 | 381 | 2111 |
//!   |---|---|---|---|---|---|---|
//!   | N | 1 | 2 | 4 | 5 | 6 | 33 |
//!
//! - **What it generates**: the representation type `pub struct <Name>Repr(pub
//!   [u8; 8N])`; sixteen private module-level items (`MODULUS`, `R`, `R2`,
//!   `INV`, `S`, `ROOT_OF_UNITY`, …); and on the element type `Copy`, `Clone`,
//!   `Default`, `PartialEq`, `Eq`, `Debug`, `Ord`, `PartialOrd`, `From<u64>`,
//!   subtle's `ConstantTimeEq` and `ConditionallySelectable`, the operators,
//!   `Sum`, `Product`, [`Field`] and [`PrimeField`]. Deriving or implementing
//!   any of those yourself conflicts (`#[derive(Clone, Copy, PrimeField)]` does not
//!   compile); `Hash` may be derived, as the limbs are canonical.
//! - **The companion derive**, `#[derive(PrimeField, PrimeFieldExtras)]` on the same
//!   struct, adds the rest of a number type: `const fn` constructors from decimal text
//!   and from canonical limbs for `const` and `static` items, `Display`, `LowerHex`,
//!   `UpperHex`, `Hash`, `FromStr` (with [`ParseFieldError`]), `&a + &b`, `&a - &b`,
//!   `&a * &b`, `-&a`, `Div` and `DivAssign` (panicking on a zero divisor), `From` every
//!   integer type and `bool`, and, where the struct asks with
//!   `#[PrimeFieldExtrasWith = "serde, zeroize"]` (which needs this crate's features of
//!   those names), `Serialize`, `Deserialize` and `Zeroize`. Generic code over such fields
//!   writes one bound, [`PrimeFieldExtras`].
//! - **One field per module**: the module-level constants have fixed names, so
//!   a second derive in the same module fails ("the name `REPR_BYTES` is
//!   defined multiple times"); `zelvor-expand FILE` warns about it at the second
//!   derive. Put each field in a module and re-export it.
//! - **`missing_docs`**: `<Name>Repr` carries no documentation. Under
//!   `#![deny(missing_docs)]`, keep the field's module private and re-export
//!   the element type, as above, or put `#[allow(missing_docs)]` on the
//!   field's public module.
//! - **Stops and compile errors**: a missing or malformed attribute stops the
//!   derive with a message ("Please supply a PrimeFieldModulus attribute",
//!   "PrimeFieldReprEndianness should be 'big' or 'little': ()", …); a struct
//!   of the wrong shape gets a compile error on the part to change ("The given
//!   modulus requires 5 limbs.", "Field must not be public.", …). The derive's
//!   page lists them all.
//!
//! # Random elements
//!
//! [`Field::random`] takes any infallible generator of
//! [rand_core 0.10](https://docs.rs/rand_core/0.10/rand_core/), such as
//! `rand::rng()` of `rand` 0.10; [`Field::try_from_rng`] takes any
//! [`TryRng`](https://docs.rs/rand_core/0.10/rand_core/trait.TryRng.html) and returns its error instead of an element
//! when it fails. Use `rand` 0.10: the generators of `rand` 0.8 and 0.9 implement older
//! rand_core traits, and passing one fails with
//! ``the trait bound `ThreadRng: zelvor::rand_core::Rng` is not satisfied``:
//!
//! ```
//! # mod fr {
//! #     /// The scalar field of BLS12-381.
//! #     #[derive(zelvor::PrimeField)]
//! #     #[PrimeFieldModulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
//! #     #[PrimeFieldGenerator = "7"]
//! #     #[PrimeFieldReprEndianness = "little"]
//! #     pub struct Fr([u64; 4]);
//! # }
//! # use fr::Fr;
//! use rand::rngs::SysRng;
//! use zelvor::Field;
//!
//! # fn main() -> Result<(), rand::rngs::SysError> {
//! let x = Fr::random(&mut rand::rng());
//! let y = Fr::try_from_rng(&mut SysRng)?;
//! # let _ = (x, y);
//! # Ok(())
//! # }
//! ```
//!
//! # Byte orders and printing
//!
//! [`PrimeField::to_repr`] gives the canonical value below m as 8N bytes,
//! least significant first for `"little"` and most significant first for
//! `"big"`; [`PrimeField::from_repr`] reads them back and rejects values at or
//! above m. [`PrimeField::display`] prints the canonical value in decimal
//! (`{}`) or hexadecimal (`{:x}`), through [`Canonical`]; `{:?}` shows the
//! value in fixed-width hexadecimal.
//!
//! # Generic code
//!
//! Code that works for any field is written against the traits:
//!
//! ```
//! mod f13 {
//!     /// The integers modulo 13.
//!     #[derive(zelvor::PrimeField)]
//!     #[PrimeFieldModulus = "13"]
//!     #[PrimeFieldGenerator = "2"]
//!     #[PrimeFieldReprEndianness = "little"]
//!     pub struct F13([u64; 1]);
//! }
//! use f13::F13;
//! use zelvor::Field;
//!
//! /// Evaluates a polynomial, lowest coefficient first, with Horner's rule.
//! fn evaluate<F: Field>(coefficients: &[F], x: F) -> F {
//!     coefficients.iter().rev().fold(F::ZERO, |acc, c| acc * x + c)
//! }
//!
//! # fn main() {
//! // In the integers modulo 13: 1 + 2·5 + 3·5² = 86 = 8 (mod 13).
//! let coefficients = [1, 2, 3].map(F13::from);
//! assert_eq!(evaluate(&coefficients, F13::from(5)), F13::from(8));
//! # }
//! ```
//!
//! [`helpers`] holds generic algorithms every prime field gets: reduction of a
//! byte string of any length modulo m
//! ([`helpers::from_bytes_mod_order`], with a worked RFC 9380
//! `hash_to_field` example), the bits of an element ([`helpers::le_bits`]),
//! square roots of ratios, batch inversion, the Legendre symbol
//! ([`helpers::legendre`], [`helpers::is_square`]), powers with windows
//! ([`helpers::pow_fixed_window`], [`helpers::pow_sliding_window_vartime`]) and square roots
//! by the method of the modulus ([`helpers::sqrt_3_mod_4`], [`helpers::sqrt_atkin`],
//! [`helpers::sqrt_tables`]). The `serde` feature adds
//! `zelvor::serde::canonical`, which stores elements and representations as
//! their canonical bytes, and serde's traits on the types of
//! `#[derive(PrimeFieldExtras)]` that ask for them with `PrimeFieldExtrasWith`; the `zeroize`
//! feature does the same for `Zeroize`.
//!
//! The crate is `no_std` and allocates nothing, with or without the `serde`
//! and `zeroize` features. The constant-time types come
//! from [`subtle`] and the random-number traits from
//! [`rand_core`](https://docs.rs/rand_core/0.10/rand_core/); both are
//! re-exported so that callers use the same versions.
//!
//! # Security
//!
//! With the default arithmetic, derived fields are **not** constant time;
//! `#[PrimeFieldArithmetic = "constant-time"]` selects an arithmetic without
//! secret-dependent branches. `SECURITY.md` in the repository says which
//! operations are branch-free on secret values under each, as measured, and
//! which branch. Read it before computing on secret values.

#![cfg_attr(not(test), no_std)]
#![deny(missing_docs)]
// docs.rs (which sets `docsrs`) marks the items that need a feature.
#![cfg_attr(docsrs, feature(doc_cfg))]

use core::fmt;
use core::hash::Hash;
use core::iter::{Product, Sum};
use core::ops::{Add, AddAssign, Div, DivAssign, Mul, MulAssign, Neg, Sub, SubAssign};
use core::str::FromStr;

use rand_core::{Rng, TryRng};
use subtle::{Choice, ConditionallySelectable, ConstantTimeEq, CtOption};

pub mod derive;
mod display;
pub mod helpers;
mod parse;
#[cfg(feature = "serde")]
pub mod serde;

pub use display::Canonical;
pub use parse::ParseFieldError;

pub use rand_core;
pub use subtle;

#[cfg(feature = "derive")]
pub use zelvor_derive::PrimeField;
#[cfg(feature = "derive")]
pub use zelvor_derive::PrimeFieldExtras;

/// An element of a finite field.
///
/// Arithmetic is available through the operators, with the right operand
/// owned or borrowed, in plain and assigning forms, and through [`Sum`] and
/// [`Product`] over iterators of owned or borrowed elements.
///
/// Methods that return [`Choice`] or [`CtOption`] give their answer as a
/// value to select with rather than a `bool` to branch on; methods named
/// `_vartime` return plain values and may take time that depends on their
/// inputs. The types alone do not make an implementation constant time. In
/// a field made by `#[derive(PrimeField)]`, branch-free on secret values are
/// [`conditional_select`](ConditionallySelectable::conditional_select),
/// `ct_eq` on the representation, the range check of
/// [`from_repr`](PrimeField::from_repr), and the operation count of
/// [`invert`](Self::invert), [`sqrt`](Self::sqrt) and [`pow`](Self::pow)
/// (the same squarings and multiplications for every input). Every other
/// operation that reduces a value, element `ct_eq` and
/// [`is_zero`](Self::is_zero) included, branches on it in the final
/// conditional subtraction. `scripts/ct-check` measures this under valgrind;
/// `SECURITY.md` in the repository lists every operation.
///
/// ```
/// mod f13 {
///     /// The integers modulo 13.
///     #[derive(zelvor::PrimeField)]
///     #[PrimeFieldModulus = "13"]
///     #[PrimeFieldGenerator = "2"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct F13([u64; 1]);
/// }
/// use f13::F13;
/// use zelvor::Field;
///
/// # fn main() {
/// let x = F13::from(5);
/// assert_eq!(x * x.invert().unwrap(), F13::ONE);
/// assert!(bool::from(F13::ZERO.invert().is_none()));
/// assert_eq!(x.square(), F13::from(12)); // 25 = 12 (mod 13)
/// assert_eq!(x.double() - x, x);
///
/// // Square roots: 12 = 5^2 is a square, 2 is not.
/// let root = F13::from(12).sqrt().unwrap();
/// assert!(root == x || root == -x);
/// assert!(bool::from(F13::from(2).sqrt().is_none()));
/// let (is_square, r) = F13::sqrt_ratio(&F13::from(12), &F13::from(3)); // 12 / 3 = 4
/// assert!(bool::from(is_square));
/// assert_eq!(r.square(), F13::from(4));
///
/// // Operators take owned or borrowed operands; Sum and Product fold iterators.
/// let xs = [1, 2, 3, 4].map(F13::from);
/// assert_eq!(xs.iter().sum::<F13>(), F13::from(10));
/// assert_eq!(xs.iter().product::<F13>(), F13::from(11)); // 24 = 11 (mod 13)
/// assert_eq!(xs[1] * &xs[2] + xs[3], F13::from(10));
/// # }
/// ```
pub trait Field:
    Sized
    + Eq
    + Copy
    + Clone
    + Default
    + Send
    + Sync
    + fmt::Debug
    + 'static
    + ConditionallySelectable
    + ConstantTimeEq
    + Neg<Output = Self>
    + Add<Output = Self>
    + Sub<Output = Self>
    + Mul<Output = Self>
    + Sum
    + Product
    + for<'a> Add<&'a Self, Output = Self>
    + for<'a> Sub<&'a Self, Output = Self>
    + for<'a> Mul<&'a Self, Output = Self>
    + for<'a> Sum<&'a Self>
    + for<'a> Product<&'a Self>
    + AddAssign
    + SubAssign
    + MulAssign
    + for<'a> AddAssign<&'a Self>
    + for<'a> SubAssign<&'a Self>
    + for<'a> MulAssign<&'a Self>
{
    /// The additive identity.
    const ZERO: Self;

    /// The multiplicative identity.
    const ONE: Self;

    /// Draws a uniformly random element from a fallible generator.
    ///
    /// A generator error is returned as it is; no element is produced then.
    fn try_from_rng<R: TryRng + ?Sized>(rng: &mut R) -> Result<Self, R::Error>;

    /// Draws a uniformly random element from an infallible generator.
    ///
    /// The generator is rand_core 0.10's, as `rand` 0.10's `rand::rng()` is; one of `rand`
    /// 0.8 or 0.9 fails to compile with
    /// ``the trait bound `ThreadRng: zelvor::rand_core::Rng` is not satisfied``.
    ///
    /// ```
    /// use zelvor::rand_core::Rng;
    /// use zelvor::Field;
    ///
    /// fn random_pair<F: Field>(rng: &mut impl Rng) -> (F, F) {
    ///     (F::random(&mut *rng), F::random(rng))
    /// }
    /// ```
    fn random<R: Rng + ?Sized>(rng: &mut R) -> Self {
        Self::try_from_rng(rng).unwrap_or_else(|never| match never {})
    }

    /// Returns true exactly when `self` is zero, as a [`Choice`].
    ///
    /// The default is `ct_eq` with [`ZERO`](Self::ZERO), so it branches
    /// wherever the field's `ct_eq` does: a derived field's branches in the
    /// reduction out of Montgomery form before its branch-free comparison.
    fn is_zero(&self) -> Choice {
        self.ct_eq(&Self::ZERO)
    }

    /// Returns true exactly when `self` is zero; may take time that depends
    /// on the value.
    fn is_zero_vartime(&self) -> bool {
        self.is_zero().into()
    }

    /// Returns `self * self`.
    #[must_use]
    fn square(&self) -> Self;

    /// Returns `self * self * self`.
    #[must_use]
    fn cube(&self) -> Self {
        self.square() * self
    }

    /// Returns `self + self`.
    #[must_use]
    fn double(&self) -> Self {
        *self + self
    }

    /// Returns the multiplicative inverse, or none when `self` is zero.
    fn invert(&self) -> CtOption<Self>;

    /// Returns Σ `a[i]`·`b[i]`.
    ///
    /// The default is the plain sum of the products. A field may compute it faster: with
    /// `#[PrimeFieldArithmetic = "constant-time"]` the derive accumulates the products
    /// unreduced and reduces once per sum.
    ///
    /// ```
    /// # mod f13 {
    /// #     /// The integers modulo 13.
    /// #     #[derive(zelvor::PrimeField)]
    /// #     #[PrimeFieldModulus = "13"]
    /// #     #[PrimeFieldGenerator = "2"]
    /// #     #[PrimeFieldReprEndianness = "little"]
    /// #     pub struct F13([u64; 1]);
    /// # }
    /// # use f13::F13;
    /// use zelvor::Field;
    ///
    /// # fn main() {
    /// let a = [1, 2, 3].map(F13::from);
    /// let b = [4, 5, 6].map(F13::from);
    /// // 4 + 10 + 18 = 32 = 6 (mod 13).
    /// assert_eq!(F13::sum_of_products(&a, &b), F13::from(6));
    /// # }
    /// ```
    #[must_use]
    fn sum_of_products<const K: usize>(a: &[Self; K], b: &[Self; K]) -> Self {
        let mut acc = Self::ZERO;
        for (x, y) in a.iter().zip(b) {
            acc += *x * y;
        }
        acc
    }

    /// Square root of a ratio, with the outcome as a [`Choice`].
    ///
    /// With G a fixed non-square of the field (for a [`PrimeField`], its
    /// [`ROOT_OF_UNITY`](PrimeField::ROOT_OF_UNITY)), the result is:
    ///
    /// - `(true, sqrt(num / div))` when `num / div` is a square and `div` is
    ///   not zero;
    /// - `(true, 0)` when `num` is zero;
    /// - `(false, 0)` when `div` is zero and `num` is not;
    /// - `(false, sqrt(G * num / div))` when `num / div` is not a square.
    ///
    /// Which of the two roots is returned is not specified.
    /// [`helpers::sqrt_ratio_generic`] implements this for every
    /// [`PrimeField`].
    fn sqrt_ratio(num: &Self, div: &Self) -> (Choice, Self);

    /// Square root as a flag and a value: `(true, root)` when `self` is a
    /// square, `(false, 0)` otherwise.
    fn sqrt_alt(&self) -> (Choice, Self) {
        let root = self.sqrt();
        (root.is_some(), root.unwrap_or(Self::ZERO))
    }

    /// Returns a square root of `self`, or none when `self` is not a square.
    fn sqrt(&self) -> CtOption<Self>;

    /// Raises `self` to the power `exp`, given as 64-bit words, least
    /// significant word first.
    ///
    /// The operation count depends on the number of words only, not on their
    /// values: every bit costs one squaring, one multiplication and one
    /// branch-free selection
    /// ([`conditional_assign`](ConditionallySelectable::conditional_assign)).
    /// That does not make it constant time where the field's arithmetic is
    /// not: the selected value is the next squaring's operand, so in a derived
    /// field, whose reductions branch on their operands, `pow` branches on a
    /// secret exponent even with a public base. An empty exponent gives
    /// [`ONE`](Self::ONE).
    ///
    /// ```
    /// # mod f13 {
    /// #     /// The integers modulo 13.
    /// #     #[derive(zelvor::PrimeField)]
    /// #     #[PrimeFieldModulus = "13"]
    /// #     #[PrimeFieldGenerator = "2"]
    /// #     #[PrimeFieldReprEndianness = "little"]
    /// #     pub struct F13([u64; 1]);
    /// # }
    /// # use f13::F13;
    /// use zelvor::Field;
    ///
    /// # fn main() {
    /// let x = F13::from(2);
    /// assert_eq!(x.pow([10]), F13::from(10)); // 1024 = 78·13 + 10
    /// // 2^(2^64 + 3): 2 has order 12 and 2^64 + 3 = 7 (mod 12).
    /// assert_eq!(x.pow([3, 1]), F13::from(11));
    /// assert_eq!(x.pow([3, 1]), x.pow_vartime([3, 1]));
    /// # }
    /// ```
    #[must_use]
    fn pow<S: AsRef<[u64]>>(&self, exp: S) -> Self {
        let mut res = Self::ONE;
        for word in exp.as_ref().iter().rev() {
            for i in (0..64).rev() {
                res = res.square();
                let product = res * self;
                res.conditional_assign(&product, Choice::from(((*word >> i) & 1) as u8));
            }
        }
        res
    }

    /// Raises `self` to the power `exp`, given as 64-bit words, least
    /// significant word first, in time that depends on the exponent.
    ///
    /// Use it only with public exponents. An empty exponent gives
    /// [`ONE`](Self::ONE).
    #[must_use]
    fn pow_vartime<S: AsRef<[u64]>>(&self, exp: S) -> Self {
        let mut res = Self::ONE;
        // Squarings of ONE change nothing, so they start at the top set bit.
        let mut started = false;
        for word in exp.as_ref().iter().rev() {
            for i in (0..64).rev() {
                if started {
                    res = res.square();
                }
                if (*word >> i) & 1 == 1 {
                    res.mul_assign(self);
                    started = true;
                }
            }
        }
        res
    }
}

/// An element of a field of prime order m.
///
/// Elements convert to and from a canonical byte representation of their
/// integer value in `0..m` and from integers, which are reduced modulo m.
///
/// ```
/// mod f13 {
///     /// The integers modulo 13.
///     #[derive(zelvor::PrimeField)]
///     #[PrimeFieldModulus = "13"]
///     #[PrimeFieldGenerator = "2"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct F13([u64; 1]);
/// }
/// use f13::{F13, F13Repr};
/// use zelvor::{Field, PrimeField};
///
/// # fn main() {
/// // F13 stores an element as 8 little-endian bytes, in the type F13Repr the derive makes.
/// let x = F13::from(11);
/// assert_eq!(x.to_repr(), F13Repr([11, 0, 0, 0, 0, 0, 0, 0]));
/// assert_eq!(F13::from_repr(x.to_repr()).unwrap(), x);
/// assert!(bool::from(F13::from_repr(F13Repr([13, 0, 0, 0, 0, 0, 0, 0])).is_none()));
/// assert!(bool::from(x.is_odd()));
///
/// // 13 - 1 = 2^2 * 3: ROOT_OF_UNITY has order 2^S = 4.
/// assert_eq!(F13::S, 2);
/// let w = F13::ROOT_OF_UNITY;
/// assert_eq!(w.square(), -F13::ONE);
/// assert_eq!(w * F13::ROOT_OF_UNITY_INV, F13::ONE);
/// assert_eq!(F13::TWO_INV.double(), F13::ONE);
/// assert_eq!(F13::MODULUS, "0xd");
/// # }
/// ```
///
/// A derived field chooses its byte order with `PrimeFieldReprEndianness`:
///
/// ```
/// # #[cfg(feature = "derive")] mod example {
/// use zelvor::{Field, PrimeField};
///
/// #[derive(PrimeField)]
/// #[PrimeFieldModulus = "18446744069414584321"]
/// #[PrimeFieldGenerator = "7"]
/// #[PrimeFieldReprEndianness = "big"]
/// pub struct Goldilocks([u64; 2]);
///
/// pub fn main() {
///     // 2^64 - 2^32 + 1 needs two limbs, so its representation has 16 bytes.
///     let x = Goldilocks::from(0x0102);
///     let mut expected = [0u8; 16];
///     expected[14..].copy_from_slice(&[1, 2]);
///     assert_eq!(x.to_repr().as_ref(), &expected[..]);
///     assert_eq!(Goldilocks::from_repr(x.to_repr()).unwrap(), x);
///     assert_eq!(Goldilocks::S, 32);
///     assert_eq!(Goldilocks::ROOT_OF_UNITY.pow([1 << 31]), -Goldilocks::ONE);
/// }
/// # }
/// # fn main() {
/// #     #[cfg(feature = "derive")]
/// #     example::main();
/// # }
/// ```
#[diagnostic::on_unimplemented(
    note = "`#[derive(PrimeField)]` implements `PrimeField` for a struct `Name([u64; N])`, and `#[derive(PrimeFieldExtras)]` needs it on the same struct"
)]
pub trait PrimeField: Field + From<u64> {
    /// The canonical byte representation of an element; its byte order is the
    /// field's choice.
    type Repr: Copy + Default + Send + Sync + 'static + AsRef<[u8]> + AsMut<[u8]>;

    /// Parses a decimal integer and reduces it modulo m.
    ///
    /// Returns `None` for the empty string, for any character other than the
    /// digits `0` to `9` (signs included), and for a leading zero anywhere but
    /// in `"0"` itself.
    ///
    /// This is the trait's own, stricter grammar, and it reduces: `"m"` gives
    /// zero. The `FromStr` of `#[derive(PrimeFieldExtras)]` (`"…".parse()`,
    /// and its `const fn from_decimal`) reads the grammar of
    /// `PrimeFieldModulus` instead, which also takes a leading `+`, leading
    /// zeros and `_` separators, and refuses a value not below m with a
    /// [`ParseFieldError`] rather than reducing it.
    ///
    /// ```
    /// # mod f13 {
    /// #     /// The integers modulo 13.
    /// #     #[derive(zelvor::PrimeField)]
    /// #     #[PrimeFieldModulus = "13"]
    /// #     #[PrimeFieldGenerator = "2"]
    /// #     #[PrimeFieldReprEndianness = "little"]
    /// #     pub struct F13([u64; 1]);
    /// # }
    /// # use f13::F13;
    /// use zelvor::{Field, PrimeField};
    /// # fn main() {
    ///
    /// // F13 is the field of integers modulo 13.
    /// assert_eq!(F13::from_str_vartime("0"), Some(F13::ZERO));
    /// assert_eq!(F13::from_str_vartime("12"), Some(-F13::ONE));
    /// assert_eq!(F13::from_str_vartime("27"), Some(F13::from(1)));
    /// assert_eq!(F13::from_str_vartime("012"), None);
    /// assert_eq!(F13::from_str_vartime("-1"), None);
    /// assert_eq!(F13::from_str_vartime(""), None);
    /// # }
    /// ```
    fn from_str_vartime(s: &str) -> Option<Self> {
        if s.is_empty() || (s.len() > 1 && s.starts_with('0')) {
            return None;
        }
        let ten = Self::from(10);
        let mut res = Self::ZERO;
        for c in s.chars() {
            let digit = c.to_digit(10)?;
            res *= ten;
            res += Self::from(u64::from(digit));
        }
        Some(res)
    }

    /// Converts a 128-bit integer, reduced modulo m.
    ///
    /// ```
    /// # mod f13 {
    /// #     /// The integers modulo 13.
    /// #     #[derive(zelvor::PrimeField)]
    /// #     #[PrimeFieldModulus = "13"]
    /// #     #[PrimeFieldGenerator = "2"]
    /// #     #[PrimeFieldReprEndianness = "little"]
    /// #     pub struct F13([u64; 1]);
    /// # }
    /// # use f13::F13;
    /// use zelvor::PrimeField;
    ///
    /// # fn main() {
    /// let v = u128::MAX;
    /// assert_eq!(F13::from_u128(v), F13::from((v % 13) as u64));
    /// # }
    /// ```
    fn from_u128(v: u128) -> Self {
        // 2^64 as an element: (2^64 - 1) + 1, which reduces correctly for
        // every modulus.
        let two_64 = Self::from(u64::MAX) + Self::ONE;
        Self::from((v >> 64) as u64) * two_64 + Self::from(v as u64)
    }

    /// Reads an element from its canonical representation.
    ///
    /// Returns none when the bytes encode an integer not below m. In a derived
    /// field the range check is branch-free; the conversion into Montgomery
    /// form after it, a multiplication, branches on the value in its final
    /// conditional subtraction.
    fn from_repr(repr: Self::Repr) -> CtOption<Self>;

    /// Reads an element from its canonical representation; may take time
    /// that depends on the bytes.
    ///
    /// Returns `None` when the bytes encode an integer not below m.
    fn from_repr_vartime(repr: Self::Repr) -> Option<Self> {
        Self::from_repr(repr).into()
    }

    /// Returns the canonical representation of the element.
    fn to_repr(&self) -> Self::Repr;

    /// Returns true exactly when the element's integer value in `0..m` is
    /// odd.
    fn is_odd(&self) -> Choice;

    /// Returns true exactly when the element's integer value in `0..m` is
    /// even.
    fn is_even(&self) -> Choice {
        !self.is_odd()
    }

    /// The modulus m, as hexadecimal text with a `0x` prefix.
    const MODULUS: &'static str;

    /// The bit length of m.
    const NUM_BITS: u32;

    /// The number of bits every integer below m can hold:
    /// [`NUM_BITS`](Self::NUM_BITS) − 1.
    const CAPACITY: u32;

    /// The inverse of 2 (for m > 2).
    const TWO_INV: Self;

    /// A generator of the multiplicative group, which is also a quadratic
    /// non-residue.
    const MULTIPLICATIVE_GENERATOR: Self;

    /// The 2-adicity of the field: the largest s with 2^s dividing m − 1.
    const S: u32;

    /// A primitive 2^[`S`](Self::S)-th root of unity:
    /// [`MULTIPLICATIVE_GENERATOR`](Self::MULTIPLICATIVE_GENERATOR) raised to
    /// the odd part t of m − 1.
    const ROOT_OF_UNITY: Self;

    /// The inverse of [`ROOT_OF_UNITY`](Self::ROOT_OF_UNITY).
    const ROOT_OF_UNITY_INV: Self;

    /// [`MULTIPLICATIVE_GENERATOR`](Self::MULTIPLICATIVE_GENERATOR) raised to
    /// 2^[`S`](Self::S): an element whose order is t, the odd part of m − 1.
    const DELTA: Self;

    /// The canonical value for printing: `{}` gives it in decimal, `{:x}` in
    /// hexadecimal; see [`Canonical`]. Takes time that depends on the value.
    ///
    /// ```
    /// # mod f13 {
    /// #     /// The integers modulo 13.
    /// #     #[derive(zelvor::PrimeField)]
    /// #     #[PrimeFieldModulus = "13"]
    /// #     #[PrimeFieldGenerator = "2"]
    /// #     #[PrimeFieldReprEndianness = "little"]
    /// #     pub struct F13([u64; 1]);
    /// # }
    /// # use f13::F13;
    /// use zelvor::{Field, PrimeField};
    ///
    /// # fn main() {
    /// let x = -F13::ONE; // 12 in the integers modulo 13
    /// assert_eq!(format!("{} = {:#x}", x.display(), x.display()), "12 = 0xc");
    /// # }
    /// ```
    fn display(&self) -> Canonical<'_, Self> {
        Canonical(self)
    }
}

/// A prime field with what Rust's number types have besides: the bound for generic code over
/// the fields of `#[derive(PrimeField, PrimeFieldExtras)]`.
///
/// One bound `F: PrimeFieldExtras` gives [`PrimeField`] and [`Field`], and `Ord` (by canonical
/// value), `Display`, `LowerHex` and `UpperHex` (the canonical value), `Hash`, `FromStr` (the
/// grammar of `from_decimal`, with [`ParseFieldError`]), `Div` and `DivAssign` with an owned or
/// borrowed divisor (panicking on zero), and `From` every integer type and `bool`. It is
/// implemented for every type that has all of them, so there is nothing to implement by hand.
///
/// Rust does not carry bounds on `&F` with a trait, so generic code that writes the operators
/// on two borrowed elements (`&a - &b`, which the companion derive implements) says so in a
/// where-clause:
///
/// ```
/// use std::collections::HashMap;
/// use zelvor::{Field, PrimeFieldExtras};
///
/// /// The value at `x` of the polynomial of lowest degree through `points` (distinct x's),
/// /// by Lagrange's formula.
/// fn interpolate<F>(points: &[(F, F)], x: &F) -> F
/// where
///     F: PrimeFieldExtras,
///     for<'a> &'a F: core::ops::Sub<&'a F, Output = F> + core::ops::Mul<&'a F, Output = F>,
/// {
///     let mut sum = F::ZERO;
///     for (i, (xi, yi)) in points.iter().enumerate() {
///         let mut term = *yi;
///         for (j, (xj, _)) in points.iter().enumerate() {
///             if i != j {
///                 term *= (x - xj) / (xi - xj);
///             }
///         }
///         sum += term;
///     }
///     sum
/// }
///
/// /// Reads decimal values, counts them, and prints them in order.
/// fn tally<F: PrimeFieldExtras>(texts: &[&str]) -> Result<String, F::Err> {
///     let mut counts = HashMap::<F, usize>::new();
///     for text in texts {
///         *counts.entry(text.parse()?).or_default() += 1;
///     }
///     let mut values: Vec<F> = counts.keys().copied().collect();
///     values.sort();
///     Ok(values.iter().map(|v| format!("{v}×{}", counts[v])).collect::<Vec<_>>().join(" "))
/// }
///
/// mod f97 {
///     #[derive(zelvor::PrimeField, zelvor::PrimeFieldExtras)]
///     #[PrimeFieldModulus = "97"]
///     #[PrimeFieldGenerator = "5"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct F97([u64; 1]);
/// }
/// use f97::F97;
///
/// # fn main() {
/// // y = x² - 3 through x = 1, 2, 3; at x = 10 it is 97 = 0 (mod 97).
/// let points = [1i64, 2, 3].map(|x| (F97::from(x), F97::from(x * x - 3)));
/// assert_eq!(interpolate(&points, &F97::from(10u8)), F97::ZERO);
/// assert_eq!(interpolate(&points, &F97::from(-1i8)), F97::from(-2i32));
/// assert_eq!(tally::<F97>(&["5", "+96", "005", "1_0"]).unwrap(), "5×2 10×1 96×1");
/// assert!(tally::<F97>(&["97"]).is_err());
/// # }
/// ```
///
/// A type whose derive leaves items out with `PrimeFieldExtrasSkip` still has the bound when
/// its own implementations of those traits stand in for them (`FromStr` with
/// `Err = ParseFieldError`); without them it does not, and a generic call names the bound
/// that fails.
#[diagnostic::on_unimplemented(
    note = "`#[derive(PrimeField, PrimeFieldExtras)]` gives a struct `Name([u64; N])` every trait `PrimeFieldExtras` requires; an item left out with `PrimeFieldExtrasSkip` must be implemented by hand"
)]
pub trait PrimeFieldExtras:
    PrimeField
    + Ord
    + fmt::Display
    + fmt::LowerHex
    + fmt::UpperHex
    + Hash
    + FromStr<Err = ParseFieldError>
    + Div<Output = Self>
    + for<'a> Div<&'a Self, Output = Self>
    + DivAssign
    + for<'a> DivAssign<&'a Self>
    + From<u8>
    + From<u16>
    + From<u32>
    + From<u128>
    + From<usize>
    + From<bool>
    + From<i8>
    + From<i16>
    + From<i32>
    + From<i64>
    + From<i128>
    + From<isize>
{
}

impl<F> PrimeFieldExtras for F where
    F: PrimeField
        + Ord
        + fmt::Display
        + fmt::LowerHex
        + fmt::UpperHex
        + Hash
        + FromStr<Err = ParseFieldError>
        + Div<Output = Self>
        + for<'a> Div<&'a Self, Output = Self>
        + DivAssign
        + for<'a> DivAssign<&'a Self>
        + From<u8>
        + From<u16>
        + From<u32>
        + From<u128>
        + From<usize>
        + From<bool>
        + From<i8>
        + From<i16>
        + From<i32>
        + From<i64>
        + From<i128>
        + From<isize>
{
}
