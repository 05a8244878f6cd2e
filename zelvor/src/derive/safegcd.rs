//! Constant-time modular inversion by Bernstein and Yang's safegcd, with the divsteps batched
//! 62 at a time.
//!
//! The values live in signed 62-bit limbs (`[i64; L]`, limb 0 least significant, every limb but
//! the top one in `0..2^62`, the top one signed), so that a product of a limb and a transition
//! matrix entry and the sum of two of them fit an `i128`. Each batch runs 62 divsteps on the
//! low words of f and g alone, collecting them into a 2×2 matrix scaled by 2^62, and then applies
//! the matrix to the full f and g and to the cofactors d and e, with the division by 2^62 made
//! exact modulo m by adding a multiple of m. The number of batches depends on the bit length of
//! m only, through the iteration bound Bernstein and Yang prove, so the work is the same for
//! every input; no branch and no memory address depends on a value.

use subtle::Choice;

/// The low 62 bits.
const M62: u64 = u64::MAX >> 2;

/// What [`invert`] needs to know of the modulus, computed once (the derive emits it as
/// literals; [`InvertModulus::new`] computes it at run time).
///
/// `L` is the number of signed 62-bit limbs, enough for 64·N + 2 bits:
/// [`limbs62`]`(N)`.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct InvertModulus<const L: usize> {
    /// m in signed 62-bit limbs.
    pub modulus: [i64; L],
    /// m⁻¹ mod 2^62.
    pub modulus_inv62: u64,
    /// The factor the inverse is multiplied by, in signed 62-bit limbs, below m: R² mod m for
    /// an input in Montgomery form (value·R) and a result in Montgomery form, 1 for plain
    /// integers.
    pub scale: [i64; L],
    /// The number of batches of 62 divsteps: the proven bound for m's bit length, rounded up.
    pub batches: u32,
}

/// The number of signed 62-bit limbs [`invert`] uses for an N-limb modulus: enough for
/// 64·N + 2 bits (the cofactors range over (−2m, m), and a sign).
#[must_use]
pub const fn limbs62(n: usize) -> usize {
    (64 * n + 2).div_ceil(62)
}

/// The number of divsteps after which g is zero for every odd f and every g with
/// f² + 4g² ≤ 5·2^(2·bits) (Bernstein and Yang, "Fast constant-time gcd computation and modular
/// inversion", theorem 11.2), in particular for f = m of `bits` bits and 0 ≤ g < m.
#[must_use]
pub const fn divstep_bound(bits: u32) -> u32 {
    if bits < 46 {
        (49 * bits + 80) / 17
    } else {
        (49 * bits + 57) / 17
    }
}

/// The number of batches of 62 divsteps for a modulus of `bits` bits.
#[must_use]
pub const fn batches(bits: u32) -> u32 {
    divstep_bound(bits).div_ceil(62)
}

impl<const L: usize> InvertModulus<L> {
    /// The constants for the odd modulus `modulus` (64-bit limbs, least significant first,
    /// above 1) and the factor `scale` (below the modulus), computed at run time.
    ///
    /// # Panics
    ///
    /// If `L` is not [`limbs62`]`(N)` or the modulus is even.
    #[must_use]
    pub fn new<const N: usize>(modulus: &[u64; N], scale: &[u64; N]) -> Self {
        assert_eq!(L, limbs62(N), "InvertModulus: L must be limbs62(N)");
        assert!(
            modulus[0] & 1 == 1,
            "InvertModulus: the modulus must be odd"
        );
        // Newton's iteration doubles the correct low bits of the inverse: 3 bits from m itself
        // (m·m ≡ 1 mod 8 for odd m), then 6, 12, 24, 48, 96.
        let m0 = modulus[0];
        let mut inv = m0;
        for _ in 0..5 {
            inv = inv.wrapping_mul(2u64.wrapping_sub(m0.wrapping_mul(inv)));
        }
        let bits = modulus
            .iter()
            .rposition(|&w| w != 0)
            .map_or(0, |i| 64 * i as u32 + 64 - modulus[i].leading_zeros());
        InvertModulus {
            modulus: to_signed62(modulus),
            modulus_inv62: inv & M62,
            scale: to_signed62(scale),
            batches: batches(bits),
        }
    }
}

/// The inverse of `x` modulo m, times the modulus's `scale`, as 64-bit limbs below m, and
/// whether `x` was invertible (not zero); for zero the limbs are zero.
///
/// `x` must be below m, and m prime (for a composite m the result is meaningless where x shares
/// a factor with m, and the flag still says only that x is not zero). With the scale R² mod m,
/// the Montgomery form of a value gives the Montgomery form of its inverse.
///
/// Constant time: the work depends on N, L and the number of batches only.
///
/// ```
/// use zelvor::derive::safegcd::{invert, InvertModulus};
///
/// // 3⁻¹ mod 101 is 34, and with the scale 5 the result is 5 · 34 = 170 = 69 (mod 101).
/// let plain = InvertModulus::<2>::new(&[101], &[1]);
/// let (inv, ok) = invert(&[3], &plain);
/// assert!(bool::from(ok) && inv == [34]);
/// assert_eq!(invert(&[3], &InvertModulus::<2>::new(&[101], &[5])).0, [69]);
/// assert!(!bool::from(invert(&[0], &plain).1));
/// ```
#[must_use]
pub fn invert<const N: usize, const L: usize>(
    x: &[u64; N],
    params: &InvertModulus<L>,
) -> ([u64; N], Choice) {
    const {
        assert!(L == limbs62(N), "invert: L must be limbs62(N)");
    }
    let m = &params.modulus;
    // f = m, g = x, d = 0, e = scale: f ≡ d·x·scale⁻¹ and g ≡ e·x·scale⁻¹ (mod m) throughout.
    let mut f = *m;
    let mut g = to_signed62(x);
    let mut d = [0i64; L];
    let mut e = params.scale;
    let mut delta: i64 = 1;
    for _ in 0..params.batches {
        let (t, next_delta) = divsteps_62(delta, f[0] as u64, g[0] as u64);
        delta = next_delta;
        update_de(&mut d, &mut e, &t, params);
        update_fg(&mut f, &mut g, &t);
    }
    // g is 0 and f is ±gcd(m, x) = ±1 for x not zero; d·sign(f) is scale·x⁻¹.
    let negative_f = f[L - 1] >> 63;
    normalize(&mut d, negative_f, m);
    let limbs = from_signed62(&d);
    let mut any = 0u64;
    for w in x {
        any |= w;
    }
    // Zero for x = 0 and 1 otherwise, without a comparison.
    let nonzero = ((any | any.wrapping_neg()) >> 63) as u8;
    (limbs, Choice::from(nonzero))
}

/// A transition matrix of 62 divsteps, scaled by 2^62: 2^62·(f', g') = (u·f + v·g, q·f + r·g).
struct Transition {
    u: i64,
    v: i64,
    q: i64,
    r: i64,
}

/// Runs 62 divsteps on the low words of f (odd) and g: each step, when δ > 0 and g is odd,
/// swaps (δ, f, g) for (−δ, g, −f), then adds f to g if g is odd and halves g. Returns the
/// matrix and the new δ. Every choice is a mask; the loop count is fixed.
#[inline]
fn divsteps_62(delta: i64, f0: u64, g0: u64) -> (Transition, i64) {
    let (mut f, mut g) = (f0, g0);
    // η = −δ, whose sign bit is the mask of δ > 0: one operation on the path from one step's
    // choice to the next instead of two.
    let mut eta = delta.wrapping_neg();
    // 2^i·(f_i, g_i) = (u·f + v·g, q·f + r·g) after i steps: halving g leaves q and r and
    // doubles u and v instead.
    let (mut u, mut v, mut q, mut r): (u64, u64, u64, u64) = (1, 0, 0, 1);
    for _ in 0..62 {
        // swap: all ones when δ > 0 (g is then to replace f when it is odd); odd: g is odd.
        let swap = (eta >> 63) as u64;
        let odd = (g & 1).wrapping_neg();
        // g ± f (minus when swapping), and the same on the matrix rows, where g is odd.
        let (x, y, z) = (
            (f ^ swap).wrapping_sub(swap),
            (u ^ swap).wrapping_sub(swap),
            (v ^ swap).wrapping_sub(swap),
        );
        g = g.wrapping_add(x & odd);
        q = q.wrapping_add(y & odd);
        r = r.wrapping_add(z & odd);
        // A swap happens when g was odd; then f + (g − f) is the old g. δ becomes 1 − δ on a
        // swap (η: !η) and 1 + δ otherwise (η − 1): (η ^ swap) + !swap.
        let swap = swap & odd;
        eta = (eta ^ swap as i64).wrapping_add(!swap as i64);
        f = f.wrapping_add(g & swap);
        u = u.wrapping_add(q & swap);
        v = v.wrapping_add(r & swap);
        g >>= 1;
        u <<= 1;
        v <<= 1;
    }
    (
        Transition {
            u: u as i64,
            v: v as i64,
            q: q as i64,
            r: r as i64,
        },
        eta.wrapping_neg(),
    )
}

/// (f, g) ← (u·f + v·g, q·f + r·g) / 2^62, exactly (the low 62 bits of both sums are zero).
#[inline]
fn update_fg<const L: usize>(f: &mut [i64; L], g: &mut [i64; L], t: &Transition) {
    let (u, v, q, r) = (t.u as i128, t.v as i128, t.q as i128, t.r as i128);
    let mut cf = u * f[0] as i128 + v * g[0] as i128;
    let mut cg = q * f[0] as i128 + r * g[0] as i128;
    cf >>= 62;
    cg >>= 62;
    for i in 1..L {
        cf += u * f[i] as i128 + v * g[i] as i128;
        cg += q * f[i] as i128 + r * g[i] as i128;
        f[i - 1] = (cf as u64 & M62) as i64;
        g[i - 1] = (cg as u64 & M62) as i64;
        cf >>= 62;
        cg >>= 62;
    }
    f[L - 1] = cf as i64;
    g[L - 1] = cg as i64;
}

/// (d, e) ← (u·d + v·e, q·d + r·e) / 2^62 modulo m, keeping both in (−2m, m): a multiple of m
/// makes the low 62 bits zero, and m·u (m·v, …) is added first where d (e) is negative.
#[inline]
fn update_de<const L: usize>(
    d: &mut [i64; L],
    e: &mut [i64; L],
    t: &Transition,
    params: &InvertModulus<L>,
) {
    let m = &params.modulus;
    let (u, v, q, r) = (t.u, t.v, t.q, t.r);
    let sd = d[L - 1] >> 63;
    let se = e[L - 1] >> 63;
    let mut md = (u & sd).wrapping_add(v & se);
    let mut me = (q & sd).wrapping_add(r & se);
    let (u, v, q, r) = (u as i128, v as i128, q as i128, r as i128);
    let mut cd = u * d[0] as i128 + v * e[0] as i128;
    let mut ce = q * d[0] as i128 + r * e[0] as i128;
    // md ≡ −cd·m⁻¹ (mod 2^62), so that cd + m·md is a multiple of 2^62.
    md = md.wrapping_sub(
        (params
            .modulus_inv62
            .wrapping_mul(cd as u64)
            .wrapping_add(md as u64)
            & M62) as i64,
    );
    me = me.wrapping_sub(
        (params
            .modulus_inv62
            .wrapping_mul(ce as u64)
            .wrapping_add(me as u64)
            & M62) as i64,
    );
    let (md, me) = (md as i128, me as i128);
    cd += m[0] as i128 * md;
    ce += m[0] as i128 * me;
    cd >>= 62;
    ce >>= 62;
    for i in 1..L {
        cd += u * d[i] as i128 + v * e[i] as i128 + m[i] as i128 * md;
        ce += q * d[i] as i128 + r * e[i] as i128 + m[i] as i128 * me;
        d[i - 1] = (cd as u64 & M62) as i64;
        e[i - 1] = (ce as u64 & M62) as i64;
        cd >>= 62;
        ce >>= 62;
    }
    d[L - 1] = cd as i64;
    e[L - 1] = ce as i64;
}

/// Brings d from (−2m, m) to d·sign(f) in [0, m): m is added where d is negative, d is negated
/// where f is (`negate` all ones), and m is added once more where the result is negative.
fn normalize<const L: usize>(d: &mut [i64; L], negate: i64, m: &[i64; L]) {
    add_masked(d, m, d[L - 1] >> 63);
    // −d = (d ^ mask) − mask limb by limb, with the carries of the 62-bit limbs.
    let mut carry: i64 = 0;
    for (i, limb) in d.iter_mut().enumerate() {
        let mut x = (*limb ^ negate).wrapping_sub(negate) + carry;
        if i + 1 < L {
            carry = x >> 62;
            x &= M62 as i64;
        }
        *limb = x;
    }
    add_masked(d, m, d[L - 1] >> 63);
}

/// d ← d + (m & mask), with the carries of the 62-bit limbs.
fn add_masked<const L: usize>(d: &mut [i64; L], m: &[i64; L], mask: i64) {
    let mut carry: i64 = 0;
    for i in 0..L {
        let mut x = d[i] + (m[i] & mask) + carry;
        if i + 1 < L {
            carry = x >> 62;
            x &= M62 as i64;
        }
        d[i] = x;
    }
}

/// 64-bit limbs to signed 62-bit limbs (the top one takes the rest of the bits).
fn to_signed62<const N: usize, const L: usize>(x: &[u64; N]) -> [i64; L] {
    let mut out = [0i64; L];
    for (j, limb) in out.iter_mut().enumerate() {
        let bit = 62 * j;
        let (w, s) = (bit / 64, bit % 64);
        let mut v = if w < N { x[w] >> s } else { 0 };
        if s > 2 && w + 1 < N {
            v |= x[w + 1] << (64 - s);
        }
        *limb = (if j + 1 < L { v & M62 } else { v }) as i64;
    }
    out
}

/// Signed 62-bit limbs holding a value in [0, 2^(64N)) to 64-bit limbs.
fn from_signed62<const N: usize, const L: usize>(x: &[i64; L]) -> [u64; N] {
    let mut out = [0u64; N];
    for (w, word) in out.iter_mut().enumerate() {
        let bit = 64 * w;
        let (j, s) = (bit / 62, bit % 62);
        let mut v = (x[j] as u64) >> s;
        if j + 1 < L {
            v |= (x[j + 1] as u64) << (62 - s);
        }
        if s > 60 && j + 2 < L {
            v |= (x[j + 2] as u64) << (124 - s);
        }
        *word = v;
    }
    out
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn signed62_round_trip() {
        let x = [u64::MAX, 0x0123_4567_89ab_cdef, u64::MAX, 1 << 63];
        let y: [i64; 5] = to_signed62(&x);
        assert!(y[..4].iter().all(|&l| (0..1 << 62).contains(&l)));
        assert_eq!(from_signed62::<4, 5>(&y), x);
    }

    #[test]
    fn bounds() {
        // The figures the paper gives for 256-bit inputs, and its small-input branch.
        assert_eq!(divstep_bound(256), 741);
        assert_eq!(batches(256), 12);
        assert_eq!(divstep_bound(45), (49 * 45 + 80) / 17);
        assert_eq!(limbs62(4), 5);
        assert_eq!(limbs62(6), 7);
        assert_eq!(limbs62(1), 2);
    }
}
