//! A `#![no_std]` library deriving a field and using `zelvor`'s helpers (reduction of bytes,
//! bits) and its serde module. It builds only if neither the generated code nor `zelvor` names
//! `std`: on the host a `::std` path would not resolve here, and for a target without `std` or
//! `alloc` (`thumbv7em-none-eabihf`) nothing in the dependency graph may link either.

#![no_std]

use zelvor::helpers::{from_bytes_mod_order, le_bits, Endianness};
use zelvor::subtle::{Choice, ConditionallySelectable, ConstantTimeEq};
use zelvor::{Field, PrimeField};

/// The BLS12-381 scalar field.
#[derive(PrimeField)]
#[PrimeFieldModulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
#[PrimeFieldGenerator = "7"]
#[PrimeFieldReprEndianness = "little"]
pub struct Scalar([u64; 4]);

/// Evaluates the polynomial with the given coefficients (constant term first) at `x`.
pub fn evaluate(coefficients: &[Scalar], x: Scalar) -> Scalar {
    coefficients
        .iter()
        .rev()
        .fold(Scalar::ZERO, |acc, c| acc * x + c)
}

/// Whether `y / x` has a square root that squares back to it and its bytes round-trip:
/// inversion, square root, byte conversion and comparison in one pass.
pub fn ratio_round_trips(x: Scalar, y: Scalar) -> Choice {
    let ratio = x.invert().map(|inv| y * inv);
    let root = ratio.and_then(|r| r.sqrt());
    let squares_back = root.map(|s| s.square()).ct_eq(&ratio);
    let bytes = ratio.map(|r| Scalar::from_repr(r.to_repr()).ct_eq(&ratio));
    squares_back & bytes.unwrap_or(Choice::from(0)) & root.is_some()
}

/// A scalar from 64 uniform bytes, as hashing to the field does, reduced modulo m.
pub fn scalar_from_wide_bytes(bytes: &[u8; 64]) -> Scalar {
    from_bytes_mod_order(bytes, Endianness::Big)
}

/// `scalar · x` by double-and-add over the scalar's bits, most significant first, with the
/// addition selected rather than branched on.
pub fn double_and_add(scalar: &Scalar, x: Scalar) -> Scalar {
    le_bits(scalar).rev().fold(Scalar::ZERO, |acc, bit| {
        let doubled = acc.double();
        Scalar::conditional_select(&doubled, &(doubled + x), Choice::from(bit as u8))
    })
}

/// A stored scalar: its canonical bytes through serde, without std or alloc.
#[derive(serde::Serialize, serde::Deserialize)]
pub struct Stored {
    #[serde(with = "zelvor::serde::canonical")]
    pub scalar: Scalar,
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn arithmetic_works_without_std() {
        let two = Scalar::from(2u64);
        // 1 + 2x + 3x² at x = 2 is 17.
        let coefficients = [1u64, 2, 3].map(Scalar::from);
        assert_eq!(evaluate(&coefficients, two), Scalar::from(17u64));

        // 8 / 2 = 4 = 2², a square; 7 generates the group, so 7 / 1 is not.
        assert!(bool::from(ratio_round_trips(two, Scalar::from(8u64))));
        assert!(!bool::from(ratio_round_trips(
            Scalar::ONE,
            Scalar::from(7u64)
        )));
        // Dividing by zero has no ratio to take a root of.
        assert!(!bool::from(ratio_round_trips(Scalar::ZERO, two)));

        // 256^63 · 1 + 2 read big-endian, times 3 by double-and-add.
        let mut bytes = [0u8; 64];
        bytes[0] = 1;
        bytes[63] = 2;
        let s = scalar_from_wide_bytes(&bytes);
        let want = Scalar::from(256u64).pow_vartime([63]) + two;
        assert_eq!(s, want);
        assert_eq!(
            double_and_add(&s, Scalar::from(3u64)),
            want * Scalar::from(3u64)
        );
    }
}
