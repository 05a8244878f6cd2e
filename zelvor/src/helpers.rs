//! Generic algorithms over the field traits.

use subtle::{Choice, ConditionallySelectable, CtOption};

use crate::{Field, PrimeField};

/// Square root of a ratio for any prime field, with the same operation count
/// for every input.
///
/// Follows the contract of [`Field::sqrt_ratio`], with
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
/// every reduction (see [`Field`]).
/// `ROOT_OF_UNITY` is a non-square whenever its order is exactly 2^S with
/// S ≥ 1, which holds when the multiplicative generator is a non-residue;
/// fields of characteristic 2, where every element is a square, never reach
/// the last row.
///
/// ```
/// # include!("../tests/toy_field/mod.rs");
/// # toy_field!(F13, 13, 2, "0xd");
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

/// Inverts every nonzero element of `elements` in place, with one field
/// inversion in all (Montgomery's trick).
///
/// Zero elements are skipped and stay zero; the others are replaced by their
/// inverses. Returns true exactly when no element was zero. `scratch` holds
/// the running products; it must be at least as long as `elements`, and its
/// contents on entry and exit are of no meaning.
///
/// The operation count depends on the number of elements only: zeros are
/// skipped with a branch-free selection, not a branch. It branches wherever
/// the field's multiplication, `invert` and `is_zero` do, which in a derived
/// field is in every reduction (see [`Field`]).
///
/// # Panics
///
/// When `scratch` is shorter than `elements`.
///
/// ```
/// # include!("../tests/toy_field/mod.rs");
/// # toy_field!(F13, 13, 2, "0xd");
/// use zelvor::helpers::batch_invert;
/// use zelvor::Field;
///
/// # fn main() {
/// let mut xs = [2, 0, 5].map(F13::from);
/// let mut scratch = [F13::ZERO; 3];
/// let all_invertible = batch_invert(&mut xs, &mut scratch);
/// assert!(!bool::from(all_invertible));
/// // 2 · 7 = 14 and 5 · 8 = 40 are 1 modulo 13; the zero stays.
/// assert_eq!(xs, [7, 0, 8].map(F13::from));
/// # }
/// ```
pub fn batch_invert<F: Field>(elements: &mut [F], scratch: &mut [F]) -> Choice {
    assert!(
        scratch.len() >= elements.len(),
        "batch_invert: scratch is shorter than elements"
    );
    let scratch = &mut scratch[..elements.len()];

    // scratch[i] = product of the nonzero elements before i.
    let mut acc = F::ONE;
    let mut all_nonzero = Choice::from(1);
    for (e, s) in elements.iter().zip(scratch.iter_mut()) {
        *s = acc;
        let is_zero = e.is_zero();
        all_nonzero &= !is_zero;
        acc = F::conditional_select(&(acc * e), &acc, is_zero);
    }

    // A product of nonzero elements is never zero, so the inverse exists.
    let mut inv = acc.invert().unwrap_or(F::ZERO);
    for (e, s) in elements.iter_mut().zip(scratch.iter()).rev() {
        // inv is the inverse of the product of the nonzero elements up to e.
        let is_zero = e.is_zero();
        let inv_before = inv * *e;
        let e_inv = inv * s;
        *e = F::conditional_select(&e_inv, e, is_zero);
        inv = F::conditional_select(&inv_before, &inv, is_zero);
    }
    all_nonzero
}

/// [`batch_invert`] for an array, with the scratch space on the stack.
///
/// ```
/// # include!("../tests/toy_field/mod.rs");
/// # toy_field!(F13, 13, 2, "0xd");
/// use zelvor::helpers::batch_invert_array;
/// use zelvor::Field;
///
/// # fn main() {
/// let mut xs = [1, 3, 4, 12].map(F13::from);
/// assert!(bool::from(batch_invert_array(&mut xs)));
/// assert_eq!(xs, [1, 9, 10, 12].map(F13::from));
/// # }
/// ```
pub fn batch_invert_array<F: Field, const N: usize>(elements: &mut [F; N]) -> Choice {
    let mut scratch = [F::ZERO; N];
    batch_invert(elements, &mut scratch)
}
