//! Powers with windows: a fixed window with a full-table selection for secret exponents, and a
//! sliding window for public ones.

use crate::derive::select::{Select, ViaTraits};
use crate::Field;

/// The window of [`pow_fixed_window`]: 4 bits, a table of 16 powers.
const FIXED_WINDOW: u32 = 4;

/// The window of [`pow_sliding_window_vartime`]: 5 bits, a table of the 16 odd powers below 32.
const SLIDING_WINDOW: u32 = 5;

/// Raises `base` to the power `exp` (64-bit words, least significant first) with a fixed
/// 4-bit window, for secret exponents.
///
/// Every window of the exponent costs four squarings, one full scan of the table of
/// base^0 … base^15 that keeps the wanted entry by a branch-free selection, and one
/// multiplication, whatever its bits; the table costs 14 multiplications. So the work depends
/// on the number of words only, and no branch or address depends on the exponent or the base
/// beyond what the field's own arithmetic does. An empty exponent gives
/// [`ONE`](Field::ONE).
///
/// ```
/// # include!("../../tests/toy_field/mod.rs");
/// # toy_field!(F13, 13, 2, "0xd");
/// use zelvor::helpers::pow_fixed_window;
/// use zelvor::Field;
///
/// # fn main() {
/// let x = F13::from(2);
/// assert_eq!(pow_fixed_window(&x, &[10]), F13::from(10)); // 1024 = 78·13 + 10
/// assert_eq!(pow_fixed_window(&x, &[3, 1]), x.pow_vartime([3, 1]));
/// assert_eq!(pow_fixed_window(&x, &[]), F13::ONE);
/// # }
/// ```
#[must_use]
pub fn pow_fixed_window<F: Field>(base: &F, exp: &[u64]) -> F {
    pow_fixed_window_with(base, exp, &ViaTraits)
}

/// [`pow_fixed_window`] with the table read through `select`, such as
/// [`Limbs`](crate::derive::select::Limbs) for a field whose elements are their limbs.
#[must_use]
pub fn pow_fixed_window_with<F: Field, S: Select<F>>(base: &F, exp: &[u64], select: &S) -> F {
    let mut table = [F::ONE; 1 << FIXED_WINDOW];
    table[1] = *base;
    for i in 2..table.len() {
        table[i] = if i % 2 == 0 {
            table[i / 2].square()
        } else {
            table[i - 1] * base
        };
    }
    let mut res = F::ONE;
    let mut first = true;
    for word in exp.iter().rev() {
        for shift in (0..64 / FIXED_WINDOW).rev() {
            let digit = (word >> (shift * FIXED_WINDOW)) & ((1 << FIXED_WINDOW) - 1);
            let entry = select.select(&table, digit);
            if first {
                // The leading squarings of ONE would change nothing; skipping them depends on
                // the exponent's length only.
                res = entry;
                first = false;
            } else {
                for _ in 0..FIXED_WINDOW {
                    res = res.square();
                }
                res *= entry;
            }
        }
    }
    res
}

/// Raises `base` to the power `exp` (64-bit words, least significant first) with a sliding
/// 5-bit window, in time that depends on the exponent.
///
/// Use it only with public exponents; the base may be secret, as the branches and the table
/// indices follow the exponent's bits alone. It takes one squaring per bit from the top set bit
/// down, one multiplication per window (a run of at most five bits that starts and ends with
/// a set bit) and 16 for the table of odd powers. An empty or zero exponent gives
/// [`ONE`](Field::ONE).
///
/// ```
/// # include!("../../tests/toy_field/mod.rs");
/// # toy_field!(F13, 13, 2, "0xd");
/// use zelvor::helpers::pow_sliding_window_vartime;
/// use zelvor::Field;
///
/// # fn main() {
/// let x = F13::from(2);
/// assert_eq!(pow_sliding_window_vartime(&x, &[10]), F13::from(10));
/// assert_eq!(pow_sliding_window_vartime(&x, &[3, 1]), F13::from(11));
/// assert_eq!(pow_sliding_window_vartime(&x, &[0, 0]), F13::ONE);
/// # }
/// ```
#[must_use]
pub fn pow_sliding_window_vartime<F: Field>(base: &F, exp: &[u64]) -> F {
    let bit = |i: usize| (exp[i / 64] >> (i % 64)) & 1;
    let Some(top) = (0..exp.len() * 64).rev().find(|&i| bit(i) == 1) else {
        return F::ONE;
    };
    // odd[k] = base^(2k + 1).
    let mut odd = [*base; 1 << (SLIDING_WINDOW - 1)];
    let square = base.square();
    for k in 1..odd.len() {
        odd[k] = odd[k - 1] * square;
    }
    let mut res = F::ONE;
    let mut started = false;
    let mut i = top as isize;
    while i >= 0 {
        if bit(i as usize) == 0 {
            res = res.square();
            i -= 1;
            continue;
        }
        // The longest window i..=low of at most SLIDING_WINDOW bits that ends in a 1.
        let mut low = (i - SLIDING_WINDOW as isize + 1).max(0);
        while bit(low as usize) == 0 {
            low += 1;
        }
        let mut value = 0u64;
        for j in (low..=i).rev() {
            value = (value << 1) | bit(j as usize);
            if started {
                res = res.square();
            }
        }
        res = if started {
            res * odd[(value >> 1) as usize]
        } else {
            odd[(value >> 1) as usize]
        };
        started = true;
        i = low - 1;
    }
    res
}
