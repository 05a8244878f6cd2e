//! The Legendre symbol and the square test, by Euler's criterion.

use subtle::Choice;

use super::le_bits;
use crate::PrimeField;

/// The Legendre symbol of `x`: 1 when `x` is a nonzero square, −1 when it is not a square,
/// 0 when it is zero.
///
/// It is Euler's criterion, x^((m − 1)/2), taken bit by bit over m − 1 with a branch-free
/// selection per bit; the exponent is public, but the squarings and multiplications are the
/// field's, which in a derived field branch on their operands (see [`Field`](crate::Field)), so this is not
/// constant time there. A field whose modulus is not prime gives a meaningless answer.
///
/// ```
/// # include!("../../tests/toy_field/mod.rs");
/// # toy_field!(F13, 13, 2, "0xd");
/// use zelvor::helpers::{is_square, legendre};
/// use zelvor::Field;
///
/// # fn main() {
/// // The squares modulo 13 are 1, 3, 4, 9, 10 and 12.
/// assert_eq!(legendre(&F13::from(10)), 1);
/// assert_eq!(legendre(&F13::from(5)), -1);
/// assert_eq!(legendre(&F13::ZERO), 0);
/// assert!(bool::from(is_square(&F13::from(12))));
/// assert!(bool::from(is_square(&F13::ZERO)));
/// assert!(!bool::from(is_square(&F13::from(2))));
/// # }
/// ```
pub fn legendre<F: PrimeField>(x: &F) -> i8 {
    let power = euler_criterion(x);
    let one = power.ct_eq(&F::ONE).unwrap_u8() as i8;
    let minus_one = power.ct_eq(&-F::ONE).unwrap_u8() as i8;
    one - minus_one
}

/// Whether `x` is a square (zero included), as a [`Choice`]: [`legendre`] is not −1.
///
/// Not constant time in a derived field, for the reasons [`legendre`] gives.
pub fn is_square<F: PrimeField>(x: &F) -> Choice {
    euler_criterion(x).ct_eq(&F::ONE) | x.is_zero()
}

/// x^((m − 1)/2): the bits of m − 1 from the top, all but the lowest.
fn euler_criterion<F: PrimeField>(x: &F) -> F {
    let mut power = F::ONE;
    for bit in le_bits(&-F::ONE).skip(1).rev() {
        power = power.square();
        let product = power * x;
        power.conditional_assign(&product, Choice::from(u8::from(bit)));
    }
    power
}
