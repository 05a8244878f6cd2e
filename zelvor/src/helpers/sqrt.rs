//! The square root of a ratio, for every prime field.

use subtle::{Choice, ConditionallySelectable, CtOption};

use crate::PrimeField;

/// Square root of a ratio for any prime field, with the same operation count
/// for every input.
///
/// Follows the contract of [`Field::sqrt_ratio`](crate::Field::sqrt_ratio), with
/// [`ROOT_OF_UNITY`](PrimeField::ROOT_OF_UNITY) as the fixed non-square:
///
/// | input | result |
/// |---|---|
/// | `num / div` a square, `div` not zero | `(true, sqrt(num / div))` |
/// | `num` zero | `(true, 0)` |
/// | `div` zero, `num` not zero | `(false, 0)` |
/// | otherwise | `(false, sqrt(ROOT_OF_UNITY * num / div))` |
///
/// It inverts `div` once and takes two square roots, whatever the inputs, and
/// chooses between them with a branch-free selection; it branches wherever the
/// field's `invert`, `sqrt` and `is_zero` do, which in a derived field is in
/// every reduction (see [`Field`](crate::Field)).
/// `ROOT_OF_UNITY` is a non-square whenever its order is exactly 2^S with
/// S ≥ 1, which holds when the multiplicative generator is a non-residue;
/// fields of characteristic 2, where every element is a square, never reach
/// the last row.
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
/// use zelvor::helpers::sqrt_ratio_generic;
/// use zelvor::{Field, PrimeField};
///
/// # fn main() {
/// let [zero, one, two, three, four] = [0, 1, 2, 3, 4].map(F13::from);
///
/// // 3 / 4 is a square modulo 13 (3 = 4², so 3/4 = (4/2)² = 2²)...
/// let (is_square, root) = sqrt_ratio_generic(&three, &four);
/// assert!(bool::from(is_square) && root.square() * four == three);
///
/// // ...2 / 1 is not: the root is that of ROOT_OF_UNITY · 2.
/// let (is_square, root) = sqrt_ratio_generic(&two, &one);
/// assert!(!bool::from(is_square));
/// assert_eq!(root.square(), F13::ROOT_OF_UNITY * two);
///
/// // Zero over anything is (true, 0); nonzero over zero is (false, 0).
/// assert_eq!(sqrt_ratio_generic(&zero, &zero).1, zero);
/// assert!(bool::from(sqrt_ratio_generic(&zero, &zero).0));
/// assert!(!bool::from(sqrt_ratio_generic(&one, &zero).0));
/// # }
/// ```
pub fn sqrt_ratio_generic<F: PrimeField>(num: &F, div: &F) -> (Choice, F) {
    // A zero divisor turns the ratio into 0, which the flag then rejects.
    let div_inv = div.invert().unwrap_or(F::ZERO);
    let ratio = *num * div_inv;
    let sqrt_ratio = ratio.sqrt();
    let sqrt_twisted = (ratio * F::ROOT_OF_UNITY).sqrt();

    let num_is_zero = num.is_zero();
    let div_is_zero = div.is_zero();
    let is_square = sqrt_ratio.is_some();
    // Exactly one of the ratio and its twist is a square unless the ratio is
    // zero; anything else means the field's constants are wrong.
    debug_assert!(bool::from(
        num_is_zero | div_is_zero | (is_square ^ sqrt_twisted.is_some())
    ));

    let root = CtOption::conditional_select(&sqrt_twisted, &sqrt_ratio, is_square);
    (
        is_square & (num_is_zero | !div_is_zero),
        root.unwrap_or(F::ZERO),
    )
}
