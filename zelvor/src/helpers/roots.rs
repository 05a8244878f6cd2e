//! Square roots with the same work for every input, one method per shape of the modulus: one
//! power for m ≡ 3 (mod 4), Atkin's for m ≡ 5 (mod 8), and otherwise Tonelli and Shanks's with
//! the discrete logarithm in the 2^S-th roots of unity found by Sarkar's table method.
//!
//! Every function takes the field's constants as arguments, which the derive computes when it
//! expands: the power by the method's fixed exponent, as a function (a fixed addition chain, or
//! [`Field::pow_vartime`] of the exponent, which is public), and the tables. They compare
//! elements with the field's `ct_eq` only, and select with its `conditional_select` or through a
//! [`Select`].

use subtle::{Choice, CtOption};

use crate::derive::select::{Select, ViaTraits};
use crate::Field;

/// The square root of `x` for m ≡ 3 (mod 4): x^((m + 1)/4), which `power` computes.
///
/// One power and one squaring to check the result, for every input.
///
/// ```
/// # include!("../../tests/toy_field/mod.rs");
/// # toy_field!(F11, 11, 2, "0xb");
/// use zelvor::helpers::sqrt_3_mod_4;
/// use zelvor::Field;
///
/// # fn main() {
/// // (11 + 1) / 4 = 3; 5 = 4² is a square modulo 11, 2 is not.
/// let power = |x: &F11| x.pow_vartime([3]);
/// let root = sqrt_3_mod_4(&F11::from(5), power).unwrap();
/// assert_eq!(root.square(), F11::from(5));
/// assert!(bool::from(sqrt_3_mod_4(&F11::from(2), power).is_none()));
/// # }
/// ```
pub fn sqrt_3_mod_4<F: Field>(x: &F, power: impl Fn(&F) -> F) -> CtOption<F> {
    let root = power(x);
    CtOption::new(root, root.square().ct_eq(x))
}

/// [`Field::sqrt_ratio`] for m ≡ 3 (mod 4), whose fixed non-square is −1 (the 2nd root of
/// unity): y = u·v·(u·v³)^((m − 3)/4), with `power` raising to (m − 3)/4, is √(u/v) when u/v is
/// a square and √(−u/v) otherwise. One power, no inversion.
///
/// ```
/// # include!("../../tests/toy_field/mod.rs");
/// # toy_field!(F11, 11, 2, "0xb");
/// use zelvor::helpers::sqrt_ratio_3_mod_4;
/// use zelvor::Field;
///
/// # fn main() {
/// let (num, div) = (F11::from(5), F11::from(3));
/// let (is_square, root) = sqrt_ratio_3_mod_4(&num, &div, |x| x.pow_vartime([2]));
/// // 5/3 = 9 = 3² modulo 11.
/// assert!(bool::from(is_square) && root.square() * div == num);
/// # }
/// ```
pub fn sqrt_ratio_3_mod_4<F: Field>(num: &F, div: &F, power: impl Fn(&F) -> F) -> (Choice, F) {
    let uv = *num * div;
    let uv3 = uv * div.square();
    let y = uv * power(&uv3);
    (check_ratio(num, div, &y), y)
}

/// Atkin's square root for m ≡ 5 (mod 8): with b = (2x)^((m − 5)/8), which `power` computes, and
/// i = 2x·b² (a square root of −1 when x is a nonzero square), the root is x·b·(i − 1).
///
/// One power and five multiplications or squarings, and the check, for every input.
///
/// ```
/// # include!("../../tests/toy_field/mod.rs");
/// # toy_field!(F13, 13, 2, "0xd");
/// use zelvor::helpers::sqrt_atkin;
/// use zelvor::Field;
///
/// # fn main() {
/// // (13 − 5) / 8 = 1; 10 = 6² is a square modulo 13, 5 is not.
/// let power = |x: &F13| x.pow_vartime([1]);
/// let root = sqrt_atkin(&F13::from(10), power).unwrap();
/// assert_eq!(root.square(), F13::from(10));
/// assert!(bool::from(sqrt_atkin(&F13::from(5), power).is_none()));
/// # }
/// ```
pub fn sqrt_atkin<F: Field>(x: &F, power: impl Fn(&F) -> F) -> CtOption<F> {
    let two_x = x.double();
    let b = power(&two_x);
    let i = two_x * b.square();
    let root = *x * b * (i - F::ONE);
    CtOption::new(root, root.square().ct_eq(x))
}

/// [`Field::sqrt_ratio`] for m ≡ 5 (mod 8), with `root_of_unity` (G, of order 4, so G² = −1) as
/// the fixed non-square. With `power` raising to (m − 5)/8, x = u·v³·(u·v⁷)^((m − 5)/8) satisfies
/// v·x² = c·u for a 4th root of unity c; x is the answer when c is 1 or G, and x·G when c is −1
/// or −G. One power, no inversion.
///
/// ```
/// # include!("../../tests/toy_field/mod.rs");
/// # toy_field!(F13, 13, 2, "0xd");
/// use zelvor::helpers::sqrt_ratio_5_mod_8;
/// use zelvor::{Field, PrimeField};
///
/// # fn main() {
/// let g = F13::ROOT_OF_UNITY;
/// let (num, div) = (F13::from(5), F13::from(1));
/// let (is_square, root) = sqrt_ratio_5_mod_8(&num, &div, |x| x.pow_vartime([1]), &g);
/// // 5 is not a square modulo 13: the root is that of G·5.
/// assert!(!bool::from(is_square) && root.square() == g * num);
/// # }
/// ```
pub fn sqrt_ratio_5_mod_8<F: Field>(
    num: &F,
    div: &F,
    power: impl Fn(&F) -> F,
    root_of_unity: &F,
) -> (Choice, F) {
    let v2 = div.square();
    let uv3 = *num * div * v2;
    let uv7 = uv3 * v2.square();
    let x = uv3 * power(&uv7);
    let c = *div * x.square();
    let minus_u = -*num;
    let turn = c.ct_eq(&minus_u) | c.ct_eq(&(minus_u * root_of_unity));
    let y = F::conditional_select(&x, &(x * root_of_unity), turn);
    (check_ratio(num, div, &y), y)
}

/// Whether y is √(u/v): v·y² = u. For v = 0 that holds exactly when u = 0 (y is 0 then).
fn check_ratio<F: Field>(num: &F, div: &F, y: &F) -> Choice {
    (y.square() * div).ct_eq(num)
}

/// The most digits [`SqrtTables`] may have: ⌈S / w⌉ ≤ 32.
pub const MAX_SQRT_DIGITS: usize = 32;

/// The constants of the table method of [`sqrt_tables`] and [`sqrt_ratio_tables`], with
/// m − 1 = 2^S·t (t odd), g the primitive 2^S-th root of unity of the field's non-square
/// ([`ROOT_OF_UNITY`](crate::PrimeField::ROOT_OF_UNITY)), a window of w bits (`T` = 2^w
/// entries a table) and k = ⌈S / w⌉ digits (at most [`MAX_SQRT_DIGITS`]); with S = w·(k − 1) + r,
/// 1 ≤ r ≤ w.
#[derive(Clone, Copy, Debug)]
pub struct SqrtTables<'a, F, const T: usize> {
    /// S, the 2-adicity, at least 1.
    pub two_adicity: u32,
    /// w, with 2^w = `T` and w ≤ S.
    pub window: u32,
    /// `dlog[l − 1][d]` = g^(−d·2^(S − w·l)) for l from 1 to max(k − 1, 1).
    pub dlog: &'a [[F; T]],
    /// `root[j][d]` = g^(−d·2^(w·j)) for j below k.
    pub root: &'a [[F; T]],
}

/// The square root of `x` by Tonelli and Shanks's method with Sarkar's tables, for any m, and
/// fastest for a high 2-adicity S.
///
/// `power` raises an element to (t − 1)/2. With x = a^((t + 1)/2) and b = a^t = g^e, it finds
/// e digit by digit: each w-bit digit is the
/// position of one power of b, corrected by the digits below it through the tables, in a table
/// of the 2^w-th roots of unity, and the root is x·g^(−⌊e/2⌋). The work is one power, S − w
/// squarings, k(k + 1)/2 multiplications and as many full table scans, and k scans for the digits,
/// for every input; a table entry is chosen by a branch-free selection after reading them all.
///
/// # Panics
///
/// If the tables do not have the shape [`SqrtTables`] describes (k digits, at most
/// [`MAX_SQRT_DIGITS`]); a property of the field's constants, never of the input.
pub fn sqrt_tables<F: Field, const T: usize>(
    a: &F,
    power: impl Fn(&F) -> F,
    tables: &SqrtTables<'_, F, T>,
) -> CtOption<F> {
    sqrt_tables_with(a, power, tables, &ViaTraits)
}

/// [`sqrt_tables`] with the tables read through `select`, such as
/// [`Limbs`](crate::derive::select::Limbs) for a field whose elements are their limbs.
///
/// # Panics
///
/// As [`sqrt_tables`].
pub fn sqrt_tables_with<F: Field, S: Select<F>, const T: usize>(
    a: &F,
    power: impl Fn(&F) -> F,
    tables: &SqrtTables<'_, F, T>,
    select: &S,
) -> CtOption<F> {
    let w = power(a);
    let x = *a * w;
    let b = x * w;
    let root = sqrt_from_power(&x, &b, tables, select);
    CtOption::new(root, root.square().ct_eq(a))
}

/// [`Field::sqrt_ratio`] by the method of [`sqrt_tables`], with g as the fixed non-square and no
/// inversion: v^(2^S − 1) makes u/v's powers from powers of u and v (the odd part's power of
/// u·v^(2^(S+1) − 1), as RFC 9380 does).
///
/// # Panics
///
/// As [`sqrt_tables`].
pub fn sqrt_ratio_tables<F: Field, const T: usize>(
    num: &F,
    div: &F,
    power: impl Fn(&F) -> F,
    tables: &SqrtTables<'_, F, T>,
) -> (Choice, F) {
    sqrt_ratio_tables_with(num, div, power, tables, &ViaTraits)
}

/// [`sqrt_ratio_tables`] with the tables read through `select`.
///
/// # Panics
///
/// As [`sqrt_tables`].
pub fn sqrt_ratio_tables_with<F: Field, S: Select<F>, const T: usize>(
    num: &F,
    div: &F,
    power: impl Fn(&F) -> F,
    tables: &SqrtTables<'_, F, T>,
    select: &S,
) -> (Choice, F) {
    // v^(2^S − 1), then tv5 = (u·v^(2^(S+1) − 1))^((t − 1)/2)·v^(2^S − 1) = u^c/v^(c+1) with
    // c = (t − 1)/2, as v^(2^S·t) = 1.
    let tv2 = pow_two_power_minus_one(div, tables.two_adicity);
    let tv3 = tv2.square() * div;
    let tv5 = power(&(*num * tv3)) * tv2;
    // x = (u/v)^((t + 1)/2) and b = (u/v)^t.
    let x = tv5 * num;
    let b = x * tv5 * div;
    let y = sqrt_from_power(&x, &b, tables, select);
    (check_ratio(num, div, &y), y)
}

/// x^(2^n − 1) for n ≥ 1, by the binary expansion of n: about n squarings and 2·log₂(n)
/// multiplications.
fn pow_two_power_minus_one<F: Field>(x: &F, n: u32) -> F {
    // acc = x^(2^done − 1).
    let mut acc = *x;
    let mut done = 1u32;
    for bit in (0..31 - n.leading_zeros()).rev() {
        let mut shifted = acc;
        for _ in 0..done {
            shifted = shifted.square();
        }
        acc = shifted * acc;
        done *= 2;
        if (n >> bit) & 1 == 1 {
            acc = acc.square() * x;
            done += 1;
        }
    }
    acc
}

/// x·g^(−⌊e/2⌋) for b = g^e: the root of a when a is a square (e even), of g·a when it is not
/// (e odd), and 0 when a is 0 (x is 0 then).
fn sqrt_from_power<F: Field, S: Select<F>, const T: usize>(
    x: &F,
    b: &F,
    tables: &SqrtTables<'_, F, T>,
    select: &S,
) -> F {
    let s = tables.two_adicity;
    let w = tables.window;
    let k = s.div_ceil(w) as usize;
    let top_width = s - w * (k as u32 - 1);
    assert!(
        T == 1 << w
            && w <= s
            && k <= MAX_SQRT_DIGITS
            && tables.root.len() == k
            && tables.dlog.len() == (k - 1).max(1),
        "sqrt_tables: the tables do not match the 2-adicity and the window"
    );
    // powers[i] = b^(2^(S − w(i + 1))) below the top digit, powers[k − 1] = b: one chain of
    // squarings from b.
    let mut powers = [F::ZERO; MAX_SQRT_DIGITS];
    let mut p = *b;
    powers[k - 1] = p;
    for i in (0..k - 1).rev() {
        let steps = if i == k - 2 { top_width } else { w };
        for _ in 0..steps {
            p = p.square();
        }
        powers[i] = p;
    }
    // The digits of e, least significant first: digit i has bits w·i up to w·(i + 1), the top
    // one r bits.
    let mut digits = [0u64; MAX_SQRT_DIGITS];
    for i in 0..k {
        let mut z = powers[i];
        for (j, digit) in digits.iter().enumerate().take(i) {
            let table = if i < k - 1 {
                &tables.dlog[i - j]
            } else {
                &tables.root[j]
            };
            z *= select.select(table, *digit);
        }
        // z = ζ^D with ζ = g^(2^(S − w)), and dlog[0][c] = ζ^(−c): D = −c mod 2^w.
        let c = select.position(&tables.dlog[0], &z);
        let d = c.wrapping_neg() & (T as u64 - 1);
        let width = if i < k - 1 { w } else { top_width };
        digits[i] = d >> (w - width);
    }
    // ⌊e/2⌋ in the same digits: bits w·j + 1 up to w·(j + 1) + 1 of e.
    let mut root = *x;
    for j in 0..k {
        let high = if j + 1 < k {
            (digits[j + 1] & 1) << (w - 1)
        } else {
            0
        };
        root *= select.select(&tables.root[j], (digits[j] >> 1) | high);
    }
    root
}
