//! Inverting many elements with one field inversion.

use subtle::Choice;

use crate::Field;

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
/// mod f13 {
///     /// The integers modulo 13.
///     #[derive(zelvor::PrimeField)]
///     #[PrimeFieldModulus = "13"]
///     #[PrimeFieldGenerator = "2"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct F13([u64; 1]);
/// }
/// use f13::F13;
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
/// mod f13 {
///     /// The integers modulo 13.
///     #[derive(zelvor::PrimeField)]
///     #[PrimeFieldModulus = "13"]
///     #[PrimeFieldGenerator = "2"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct F13([u64; 1]);
/// }
/// use f13::F13;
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
