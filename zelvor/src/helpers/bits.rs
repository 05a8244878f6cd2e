//! The bits of an element's canonical value.

use super::Endianness;
use crate::PrimeField;

/// The bits of an element's canonical value, least significant first:
/// [`NUM_BITS`](PrimeField::NUM_BITS) of them, whatever the byte order of the
/// field's representation.
///
/// The iterator holds the representation and reads one bit a step; it runs
/// both ways, so `.rev()` gives the bits most significant first, as a
/// left-to-right double-and-add wants them. Which byte and bit a step reads
/// depends on its position only; the bits themselves come out as `bool`s
/// (`Choice::from(bit as u8)` feeds them to constant-time selection).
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
/// use zelvor::helpers::le_bits;
/// use zelvor::{Field, PrimeField};
///
/// # fn main() {
/// // 11 = 0b1011 in 4 bits (13 has 4 bits).
/// let bits: Vec<bool> = le_bits(&F13::from(11)).collect();
/// assert_eq!(bits, [true, true, false, true]);
///
/// // Double-and-add from the top bit: 3 · 11 = 33 = 7 (mod 13).
/// let scalar = F13::from(11);
/// let point = F13::from(3);
/// let product = le_bits(&scalar)
///     .rev()
///     .fold(F13::ZERO, |acc, bit| if bit { acc.double() + point } else { acc.double() });
/// assert_eq!(product, F13::from(7));
/// # }
/// ```
pub fn le_bits<F: PrimeField>(x: &F) -> LeBits<F::Repr> {
    LeBits {
        repr: x.to_repr(),
        order: Endianness::of_repr::<F>(),
        front: 0,
        back: F::NUM_BITS,
    }
}

/// The iterator of [`le_bits`].
#[derive(Clone, Debug)]
pub struct LeBits<R> {
    repr: R,
    order: Endianness,
    /// The next bit from the front, and one past the next from the back.
    front: u32,
    back: u32,
}

impl<R: AsRef<[u8]>> LeBits<R> {
    fn bit(&self, i: u32) -> bool {
        let bytes = self.repr.as_ref();
        let byte = bytes[self.order.index(bytes.len(), (i / 8) as usize)];
        (byte >> (i % 8)) & 1 == 1
    }
}

impl<R: AsRef<[u8]>> Iterator for LeBits<R> {
    type Item = bool;

    fn next(&mut self) -> Option<bool> {
        (self.front < self.back).then(|| {
            self.front += 1;
            self.bit(self.front - 1)
        })
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        let n = (self.back - self.front) as usize;
        (n, Some(n))
    }
}

impl<R: AsRef<[u8]>> DoubleEndedIterator for LeBits<R> {
    fn next_back(&mut self) -> Option<bool> {
        (self.front < self.back).then(|| {
            self.back -= 1;
            self.bit(self.back)
        })
    }
}

impl<R: AsRef<[u8]>> ExactSizeIterator for LeBits<R> {}

impl<R: AsRef<[u8]>> core::iter::FusedIterator for LeBits<R> {}
