//! A `#![no_std]` library deriving a field with both derives and using `zelvor`'s helpers
//! (reduction of bytes, bits, the Legendre symbol), its serde module and the companion's items
//! (constants, formatting, hashing, division, conversions, serde and zeroize on the type). It builds only if neither the generated code nor `zelvor` names
//! `std`: on the host a `::std` path would not resolve here, and for a target without `std` or
//! `alloc` (`thumbv7em-none-eabihf`) nothing in the dependency graph may link either.

#![no_std]

use core::fmt::Write;
use core::hash::{Hash, Hasher};

use zelvor::helpers::{from_bytes_mod_order, le_bits, legendre, Endianness};
use zelvor::subtle::{Choice, ConditionallySelectable, ConstantTimeEq};
use zelvor::{Field, PrimeField, PrimeFieldExtras};

/// The BLS12-381 scalar field.
#[derive(PrimeField, PrimeFieldExtras)]
#[PrimeFieldModulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
#[PrimeFieldGenerator = "7"]
#[PrimeFieldReprEndianness = "little"]
#[PrimeFieldExtrasWith = "serde, zeroize"]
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
    /// Serialized by the type's own implementation.
    pub other: Option<Scalar>,
}

/// 2^-1 as a constant, built at compile time.
pub const HALF: Scalar = Scalar::from_decimal(
    "26217937587563095239723870254092982918845276250263818911301829349969290592257",
);

/// `x` in decimal and hexadecimal into `out`, through `core::fmt` only; the length written.
pub fn format_into(x: &Scalar, out: &mut [u8]) -> usize {
    struct Buffer<'a>(&'a mut [u8], usize);
    impl Write for Buffer<'_> {
        fn write_str(&mut self, s: &str) -> core::fmt::Result {
            let end = self.1 + s.len();
            self.0
                .get_mut(self.1..end)
                .ok_or(core::fmt::Error)?
                .copy_from_slice(s.as_bytes());
            self.1 = end;
            Ok(())
        }
    }
    let mut buffer = Buffer(out, 0);
    let _ = write!(buffer, "{x} {x:#x}");
    buffer.1
}

/// A hash of `x` with a hasher of our own, as a map without std would use.
pub fn fold_hash(x: &Scalar) -> u64 {
    struct Fold(u64);
    impl Hasher for Fold {
        fn finish(&self) -> u64 {
            self.0
        }
        fn write(&mut self, bytes: &[u8]) {
            for b in bytes {
                self.0 = self.0.rotate_left(5) ^ u64::from(*b);
            }
        }
    }
    let mut hasher = Fold(0);
    x.hash(&mut hasher);
    hasher.finish()
}

/// `a / b` over borrowed operands, the Legendre symbol of `a`, and `a` wiped.
pub fn divide_and_wipe(a: &mut Scalar, b: &Scalar) -> (Scalar, i8) {
    let dividend: &Scalar = a;
    let quotient = dividend / b;
    let symbol = legendre(a);
    zelvor::derive::zeroize::Zeroize::zeroize(a);
    (quotient, symbol)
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

        assert_eq!(HALF.double(), Scalar::ONE);
        let mut out = [0u8; 16];
        let len = format_into(&Scalar::from(255u8), &mut out);
        assert_eq!(&out[..len], b"255 0xff");
        assert_eq!(fold_hash(&HALF), fold_hash(&(Scalar::ONE / two)));
        let mut a = Scalar::from(8u8);
        assert_eq!(divide_and_wipe(&mut a, &two), (Scalar::from(4u16), 1));
        assert_eq!(a, Scalar::ZERO);
    }
}
