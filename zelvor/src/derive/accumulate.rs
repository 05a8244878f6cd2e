//! Sums of products with one Montgomery reduction per sum: the products are accumulated
//! unreduced in a wide accumulator, column by column, and reduced once.

use super::{adc, mac, sbb};

/// The most conditional subtractions [`SumOfProducts`] provides chunk sizes for.
pub const MAX_SUBTRACTIONS: usize = 16;

/// What [`sum_of_products`] needs to know of the modulus, computed once (the derive emits it as
/// literals).
///
/// `W` is the accumulator's width in words, 2N + 1. With R = 2^(64N), a chunk of up to
/// `chunks[J − 1]` = min(⌊(2^J − 1)·m·R / (m − 1)²⌋, 2^32) products of values below m sums to
/// at most (2^J − 1)·m·R, so its Montgomery reduction is below 2^J·m, and J conditional
/// subtractions (of 2^j·m, j from J − 1 down) bring it below m. A sum of K products takes the
/// smallest J whose chunk holds K, or the largest J and several chunks.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct SumOfProducts<const N: usize, const W: usize> {
    /// m, 64-bit limbs, least significant first.
    pub modulus: [u64; N],
    /// −m⁻¹ mod 2^64.
    pub inv: u64,
    /// `chunks[J − 1]`: the most products one reduction with J subtractions takes; at least 1,
    /// and not decreasing.
    pub chunks: [u64; MAX_SUBTRACTIONS],
}

/// Σ a\[i\]·b\[i\] of Montgomery-form elements whose limbs `limbs` gives (each below m), as the
/// Montgomery-form limbs of the sum, below m.
///
/// Exact for every K: the products go in chunks that [`SumOfProducts`] sizes, each reduced
/// once, and the reduced chunks are added modulo m. The work depends on N and K only; no branch and no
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
    // Decided by K and the field's constants alone.
    let j = params
        .chunks
        .iter()
        .position(|&c| c >= K as u64)
        .unwrap_or(MAX_SUBTRACTIONS - 1);
    let chunk = params.chunks[j].max(1) as usize;
    let subtractions = j as u32 + 1;
    let mut total = [0u64; N];
    let mut start = 0;
    while start < K {
        let end = K.min(start.saturating_add(chunk));
        let acc: [u64; W] = accumulate(&a[start..end], &b[start..end], &limbs);
        let reduced = reduce(acc, &params.modulus, params.inv, subtractions);
        total = add_mod(&total, &reduced, &params.modulus);
        start = end;
    }
    total
}

/// Σ a[k]·b[k] in W = 2N + 1 words, column by column (Comba's order): the partial products
/// x[i]·y[j] with i + j = c of every term go into one three-word sum, whose low word is column
/// c's and whose rest carries into column c + 1.
#[inline]
fn accumulate<F, const N: usize, const W: usize>(
    a: &[F],
    b: &[F],
    limbs: &impl Fn(&F) -> &[u64; N],
) -> [u64; W] {
    let mut out = [0u64; W];
    let (mut sum, mut top) = (0u128, 0u64);
    for (c, word) in out.iter_mut().enumerate().take(2 * N - 1) {
        for (x, y) in a.iter().zip(b) {
            let (x, y) = (limbs(x), limbs(y));
            for (i, xi) in x.iter().enumerate() {
                // Which partial products a column has depends on c alone.
                let j = c.wrapping_sub(i);
                if j < N {
                    let (s, carry) = sum.overflowing_add(u128::from(*xi) * u128::from(y[j]));
                    sum = s;
                    top += u64::from(carry);
                }
            }
        }
        *word = sum as u64;
        sum = (sum >> 64) | (u128::from(top) << 64);
        top = 0;
    }
    out[2 * N - 1] = sum as u64;
    out[2 * N] = (sum >> 64) as u64;
    out
}

/// The Montgomery reduction of a chunk's sum, then `subtractions` conditional subtractions.
#[inline]
fn reduce<const N: usize, const W: usize>(
    mut t: [u64; W],
    m: &[u64; N],
    inv: u64,
    subtractions: u32,
) -> [u64; N] {
    let mut carry2 = 0;
    for i in 0..N {
        let q = t[i].wrapping_mul(inv);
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
    for j in (0..subtractions).rev() {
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
        // borrow is all ones when v < 2^j·m: keep v then. Without the barrier LLVM turns the
        // masks of this loop into a branch on the borrow.
        let borrow = core::hint::black_box(borrow);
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
    let borrow = core::hint::black_box(borrow);
    let mut out = [0u64; N];
    for i in 0..N {
        out[i] = (sum[i] & borrow) | (diff[i] & !borrow);
    }
    out
}
