//! The byte order of integers and of a field's representation.

use crate::PrimeField;

/// The order of bytes in a byte string that holds an integer.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub enum Endianness {
    /// Most significant byte first.
    Big,
    /// Least significant byte first.
    Little,
}

impl Endianness {
    /// The byte order of `F`'s canonical representation ([`PrimeField::to_repr`]), read off
    /// where the 1 of [`ONE`](crate::Field::ONE)'s representation sits (`Big` when it is not
    /// a lone 1 at either end, so that the representation is not the integer's bytes).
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
    /// use zelvor::helpers::Endianness;
    ///
    /// # fn main() {
    /// // F13 stores its elements least significant byte first.
    /// assert_eq!(Endianness::of_repr::<F13>(), Endianness::Little);
    /// # }
    /// ```
    pub fn of_repr<F: PrimeField>() -> Self {
        // Every derived field's representation is the integer's bytes in one of the orders.
        repr_order::<F>().unwrap_or(Endianness::Big)
    }

    /// The index in an `len`-byte string of this order that holds the byte of weight 256^`k`.
    pub(super) fn index(self, len: usize, k: usize) -> usize {
        match self {
            Endianness::Little => k,
            Endianness::Big => len - 1 - k,
        }
    }
}

/// The byte order of `F`'s representation, read off where the 1 of [`ONE`](crate::Field::ONE)
/// sits: none when its representation is not a lone 1 at either end.
pub(crate) fn repr_order<F: PrimeField>() -> Option<Endianness> {
    let one = F::ONE.to_repr();
    let bytes = one.as_ref();
    let only_one_at = |at: usize| {
        bytes
            .iter()
            .enumerate()
            .all(|(i, b)| *b == u8::from(i == at))
    };
    if bytes.is_empty() {
        None
    } else if only_one_at(0) {
        Some(Endianness::Little)
    } else if only_one_at(bytes.len() - 1) {
        Some(Endianness::Big)
    } else {
        None
    }
}
