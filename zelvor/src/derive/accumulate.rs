//! Sums of products with one Montgomery reduction per sum: the products are accumulated
//! unreduced in a wide accumulator, column by column, and reduced once.

use super::{adc, mac, sbb};

/// What [`sum_of_products`] needs to know of the modulus, computed once (the derive emits it as
/// literals).
///
/// `W` is the accumulator's width in words, 2N + 1. A chunk of up to `chunk` products of
/// values below m sums to at most `chunk`·(m − 1)² ≤ (2^`subtractions` − 1)·m·R (R = 2^(64N)),
/// so its Montgomery reduction is below 2^`subtractions`·m and that many conditional
/// subtractions (of 2^j·m, j from the top down) bring it below m.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct SumOfProducts<const N: usize, const W: usize> {
    /// m, 64-bit limbs, least significant first.
    pub modulus: [u64; N],
    /// −m⁻¹ mod 2^64.
    pub inv: u64,
    /// The most products reduced together; at least 1.
    pub chunk: u64,
    /// The number of conditional subtractions after each reduction, 1 to 63.
    pub subtractions: u32,
}

/// Σ a[i]·b[i] of Montgomery-form elements whose limbs `limbs` gives (each below m), as the
/// Montgomery-form limbs of the sum, below m.
///
/// Exact for every K: the products go in chunks of `params.chunk`, each reduced once, and the
/// reduced chunks are added modulo m. The work depends on N and K only; no branch and no
/// address depends on a value.
#[must_use]
pub fn sum_of_products<F, const N: usize, const W: usize, const K: usize>(
    a: &[F; K],
    b: &[F; K],
    limbs: impl Fn(&F) -> &[u64; N],
    params: &SumOfProducts<N, W>,
) -> [u64; N] {
    const {
        assert!(W == 2 * N + 1, "sum_of_products: W must be 2N + 1");
    }
    let chunk = params.chunk.max(1) as usize;
    let mut total = [0u64; N];
    let mut start = 0;
    while start < K {
        let end = K.min(start.saturating_add(chunk));
        let acc = accumulate(&a[start..end], &b[start..end], &limbs);
        let reduced = reduce(acc, params);
        total = add_mod(&total, &reduced, &params.modulus);
        start = end;
    }
    total
}

/// Σ a[k]·b[k] in W = 2N + 1 words, column by column (Comba's order): every partial product of
/// a column goes into one three-word accumulator, whose low word is the column's.
#[inline]
fn accumulate<F, const N: usize, const W: usize>(
    a: &[F],
    b: &[F],
    limbs: &impl Fn(&F) -> &[u64; N],
) -> [u64; W] {
    let mut out = [0u64; W];
    let (mut lo, mut hi, mut top) = (0u64, 0u64, 0u64);
    for (c, word) in out.iter_mut().enumerate().take(2 * N - 1) {
        let first = (c + 1).saturating_sub(N);
        for (x, y) in a.iter().zip(b) {
            let (x, y) = (limbs(x), limbs(y));
            for i in first..=c.min(N - 1) {
                let p = u128::from(x[i]) * u128::from(y[c - i]);
                let (sum, carry) = ((u128::from(hi) << 64) | u128::from(lo)).overflowing_add(p);
                lo = sum as u64;
                hi = (sum >> 64) as u64;
                top += u64::from(carry);
            }
        }
        *word = lo;
        (lo, hi, top) = (hi, top, 0);
    }
    out[2 * N - 1] = lo;
    out[2 * N] = hi;
    out
}

/// The Montgomery reduction of a chunk's sum, then `subtractions` conditional subtractions.
#[inline]
fn reduce<const N: usize, const W: usize>(
    mut t: [u64; W],
    params: &SumOfProducts<N, W>,
) -> [u64; N] {
    let m = &params.modulus;
    let mut carry2 = 0;
    for i in 0..N {
        let q = t[i].wrapping_mul(params.inv);
        let (_, mut carry) = mac(t[i], q, m[0], 0);
        for j in 1..N {
            (t[i + j], carry) = mac(t[i + j], q, m[j], carry);
        }
        (t[i + N], carry2) = adc(t[i + N], carry, carry2);
    }
    // The value is below 2^J·m, so the top word takes the last carry without overflow.
    let mut v = [0u64; N];
    v.copy_from_slice(&t[N..2 * N]);
    let mut v_top = t[2 * N].wrapping_add(carry2);
    for j in (0..params.subtractions).rev() {
        // v − 2^j·m, over N + 1 words; kept when it does not borrow.
        let mut diff = [0u64; N];
        let mut borrow = 0;
        let mut prev = 0u64;
        for i in 0..N {
            let shifted = if j == 0 {
                m[i]
            } else {
                (m[i] << j) | (prev >> (64 - j))
            };
            prev = m[i];
            (diff[i], borrow) = sbb(v[i], shifted, borrow);
        }
        let shifted_top = if j == 0 { 0 } else { prev >> (64 - j) };
        let (diff_top, borrow) = sbb(v_top, shifted_top, borrow);
        // borrow is all ones when v < 2^j·m: keep v then.
        for i in 0..N {
            v[i] = (v[i] & borrow) | (diff[i] & !borrow);
        }
        v_top = (v_top & borrow) | (diff_top & !borrow);
    }
    v
}

/// (a + b) mod m for a and b below m.
#[inline]
fn add_mod<const N: usize>(a: &[u64; N], b: &[u64; N], m: &[u64; N]) -> [u64; N] {
    let mut sum = [0u64; N];
    let mut carry = 0;
    for i in 0..N {
        (sum[i], carry) = adc(a[i], b[i], carry);
    }
    let mut diff = [0u64; N];
    let mut borrow = 0;
    for i in 0..N {
        (diff[i], borrow) = sbb(sum[i], m[i], borrow);
    }
    // Keep the sum when it is below m: it did not carry and the subtraction borrowed.
    let (_, borrow) = sbb(carry, 0, borrow);
    let mut out = [0u64; N];
    for i in 0..N {
        out[i] = (sum[i] & borrow) | (diff[i] & !borrow);
    }
    out
}
