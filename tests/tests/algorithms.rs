//! The constant-time algorithms of `zelvor` that the constant-time arithmetic builds on, checked
//! against `num_bigint::BigUint`: safegcd inversion and the sum of products on bare limbs at
//! every limb count from 1 to 33, and the windowed powers and the square roots of each method on
//! the derived fields of `zelvor_tests` whose moduli select it.

use num_bigint::BigUint;
use num_integer::Integer;
use num_traits::{One, Zero};
use zelvor::derive::accumulate::{sum_of_products, SumOfProducts};
use zelvor::derive::safegcd::{invert, limbs62, InvertModulus};
use zelvor::helpers::{
    pow_fixed_window, pow_sliding_window_vartime, sqrt_3_mod_4, sqrt_atkin, sqrt_ratio_3_mod_4,
    sqrt_ratio_5_mod_8, sqrt_ratio_tables, sqrt_tables, SqrtTables,
};
use zelvor::PrimeField;
use zelvor_tests::rng::SplitMix64;
use zelvor_tests::Described;

fn big(words: &[u64]) -> BigUint {
    let digits: Vec<u32> = words
        .iter()
        .flat_map(|w| [*w as u32, (*w >> 32) as u32])
        .collect();
    BigUint::from_slice(&digits)
}

fn words<const N: usize>(v: &BigUint) -> [u64; N] {
    let mut out = [0u64; N];
    for (o, d) in out.iter_mut().zip(v.iter_u64_digits()) {
        *o = d;
    }
    assert!(v.bits() <= 64 * N as u64, "{v} does not fit {N} limbs");
    out
}

fn random_below(m: &BigUint, rng: &mut SplitMix64) -> BigUint {
    let n = m.bits().div_ceil(64) as usize + 1;
    big(&(0..n).map(|_| rng.next_word()).collect::<Vec<_>>()) % m
}

/// Odd moduli of N limbs: just above 2^(64(N−1)), just below 2^(64N) (the top bit set), and a
/// random one.
fn moduli(n: usize, rng: &mut SplitMix64) -> Vec<BigUint> {
    let low = BigUint::one() << (64 * (n - 1));
    let high = BigUint::one() << (64 * n);
    let mut random = random_below(&high, rng) | &low | BigUint::one();
    if random.bits() < 64 * n as u64 {
        random |= BigUint::one() << (64 * n - 1);
    }
    vec![
        ((&low + 2u64 * (rng.next_word() % 1000) + 1u32) | BigUint::one()).max(BigUint::from(3u32)),
        &high - 2u64 * (rng.next_word() % 1000) - 1u32,
        random,
    ]
}

/// x·2^(−k) mod m for odd m.
fn halve(mut x: BigUint, k: usize, m: &BigUint) -> BigUint {
    for _ in 0..k {
        if x.is_odd() {
            x += m;
        }
        x >>= 1;
    }
    x
}

/// x⁻¹ mod m by the extended Euclidean algorithm, for gcd(x, m) = 1.
fn inverse(x: &BigUint, m: &BigUint) -> BigUint {
    use num_bigint::BigInt;
    let e = BigInt::from(x.clone()).extended_gcd(&BigInt::from(m.clone()));
    assert!(e.gcd.is_one());
    e.x.mod_floor(&BigInt::from(m.clone()))
        .to_biguint()
        .unwrap()
}

fn check_invert<const N: usize, const L: usize>() {
    let mut rng = SplitMix64::new(0x5afe_9cd0 + N as u64);
    for m in moduli(N, &mut rng) {
        let r2 = (BigUint::one() << (128 * N)) % &m;
        for scale in [BigUint::one(), r2, random_below(&m, &mut rng)] {
            let params = InvertModulus::<L>::new(&words::<N>(&m), &words::<N>(&scale));
            let mut inputs = vec![BigUint::one(), BigUint::from(2u32), &m - 1u32, &m - 2u32];
            inputs.extend((0..12).map(|_| random_below(&m, &mut rng)));
            inputs.push((BigUint::one() << (64 * N - 1)) % &m);
            for x in inputs.iter().filter(|x| !x.is_zero() && x.gcd(&m).is_one()) {
                let (got, ok) = invert(&words::<N>(x), &params);
                let want = (inverse(x, &m) * &scale) % &m;
                assert!(bool::from(ok), "N = {N}, m = {m}, x = {x}");
                assert_eq!(
                    big(&got),
                    want,
                    "N = {N}, m = {m}, x = {x}, scale = {scale}"
                );
            }
            let (zero, ok) = invert(&[0u64; N], &params);
            assert!(!bool::from(ok) && zero == [0; N], "N = {N}: zero");
        }
    }
}

/// floor((2^J − 1)·m·R / (m − 1)²), capped at 2^32: how the derive sizes a chunk.
fn chunk(m: &BigUint, n: usize, subtractions: u32) -> u64 {
    let bound = (((BigUint::one() << subtractions) - 1u32) * m) << (64 * n);
    let sq = (m - 1u32) * (m - 1u32);
    let c = bound / sq;
    c.min(BigUint::from(1u64 << 32)).try_into().unwrap()
}

fn check_sum_of_products<const N: usize, const W: usize>() {
    let mut rng = SplitMix64::new(0x5050_0000 + N as u64);
    for m in moduli(N, &mut rng) {
        let inv = words::<1>(
            &((BigUint::one() << 64)
                - inverse(&(&m % (BigUint::one() << 64)), &(BigUint::one() << 64))),
        )[0];
        // Every chunk size, and only the first J chunk sizes, so that sums take several chunks.
        for limit in [16, 1, 2, 6] {
            let mut chunks: [u64; 16] = core::array::from_fn(|j| chunk(&m, N, j as u32 + 1));
            let last = chunks[limit - 1];
            for c in chunks.iter_mut().skip(limit) {
                *c = last;
            }
            let params = SumOfProducts::<N, W> {
                modulus: words(&m),
                inv,
                chunks,
            };
            let top = words::<N>(&(&m - 1u32));
            let random = |rng: &mut SplitMix64| words::<N>(&random_below(&m, rng));
            let check = |a: &[[u64; N]], b: &[[u64; N]], got: [u64; N]| {
                let sum = a
                    .iter()
                    .zip(b)
                    .fold(BigUint::zero(), |acc, (x, y)| acc + big(x) * big(y));
                let want = halve(sum % &m, 64 * N, &m);
                assert_eq!(big(&got), want, "N = {N}, m = {m}, J up to {limit}");
            };
            // Every input m − 1: the largest sums, across chunk boundaries.
            let (a, b) = ([top; 40], [top; 40]);
            check(&a, &b, sum_of_products(&a, &b, |x| x, &params));
            let (a, b) = ([top; 1], [top; 1]);
            check(&a, &b, sum_of_products(&a, &b, |x| x, &params));
            let a: [[u64; N]; 16] = core::array::from_fn(|_| random(&mut rng));
            let b: [[u64; N]; 16] = core::array::from_fn(|_| random(&mut rng));
            check(&a, &b, sum_of_products(&a, &b, |x| x, &params));
            let (a, b) = ([[0; N]; 0], [[0; N]; 0]);
            check(&a, &b, sum_of_products(&a, &b, |x| x, &params));
        }
    }
}

macro_rules! limb_counts {
    ($($n:literal)*) => {
        #[test]
        fn safegcd_inverts_at_every_limb_count() {
            $(check_invert::<$n, { limbs62($n) }>();)*
        }

        #[test]
        fn sum_of_products_is_exact_at_every_limb_count() {
            $(check_sum_of_products::<$n, { 2 * $n + 1 }>();)*
        }
    };
}

limb_counts!(1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33);

/// A derived field rebuilt with big integers: values in and out, and the exponents the methods
/// take.
struct Ref<F> {
    m: BigUint,
    _field: core::marker::PhantomData<F>,
}

impl<F: Described> Ref<F> {
    fn new() -> Self {
        Ref {
            m: F::MODULUS_DEC.parse().unwrap(),
            _field: core::marker::PhantomData,
        }
    }

    fn elem(&self, v: &BigUint) -> F {
        let mut repr = F::Repr::default();
        let bytes = repr.as_mut();
        let n = bytes.len();
        for (i, b) in v.to_bytes_le().iter().enumerate() {
            bytes[if F::BIG_ENDIAN { n - 1 - i } else { i }] = *b;
        }
        F::from_repr(repr).unwrap()
    }

    fn val(&self, x: &F) -> BigUint {
        let repr = x.to_repr();
        if F::BIG_ENDIAN {
            BigUint::from_bytes_be(repr.as_ref())
        } else {
            BigUint::from_bytes_le(repr.as_ref())
        }
    }

    /// (m − a) / d as words.
    fn exponent(&self, a: u32, d: u32) -> Vec<u64> {
        ((&self.m - a) / d).to_u64_digits()
    }

    fn is_square(&self, v: &BigUint) -> bool {
        v.is_zero() || v.modpow(&((&self.m - 1u32) >> 1), &self.m).is_one()
    }

    /// Edge values (0, 1, m − 1, the generator, a non-residue, the 2^S-th root of unity and its
    /// square) and random ones with their squares.
    fn values(&self, random: usize) -> Vec<F> {
        let mut rng = SplitMix64::new(self.m.iter_u64_digits().next().unwrap());
        let mut out = vec![
            F::ZERO,
            F::ONE,
            -F::ONE,
            F::MULTIPLICATIVE_GENERATOR,
            F::ROOT_OF_UNITY,
            F::ROOT_OF_UNITY.square(),
        ];
        for _ in 0..random {
            let x = self.elem(&random_below(&self.m, &mut rng));
            out.push(x);
            out.push(x.square());
        }
        out
    }
}

/// Checks a square root against the Legendre symbol: a root exactly for squares, and a root.
fn check_root<F: Described>(rf: &Ref<F>, x: &F, root: zelvor::subtle::CtOption<F>, method: &str) {
    let v = rf.val(x);
    let square = rf.is_square(&v);
    assert_eq!(
        bool::from(root.is_some()),
        square,
        "{} {method}: {v}",
        F::NAME
    );
    if square {
        assert_eq!(
            root.unwrap().square(),
            *x,
            "{} {method}: root of {v}",
            F::NAME
        );
    }
}

/// Checks a square root of a ratio against `Field::sqrt_ratio`'s contract, with g the fixed
/// non-square.
fn check_ratio<F: Described>(
    rf: &Ref<F>,
    num: &F,
    div: &F,
    got: (zelvor::subtle::Choice, F),
    method: &str,
) {
    let (is_square, y) = (bool::from(got.0), got.1);
    let (u, v) = (rf.val(num), rf.val(div));
    let what = format!("{} {method}: {u} / {v}", F::NAME);
    if u.is_zero() {
        assert!(is_square && y == F::ZERO, "{what}");
    } else if v.is_zero() {
        assert!(!is_square && y == F::ZERO, "{what}");
    } else if rf.is_square(&(&u * inverse(&v, &rf.m) % &rf.m)) {
        assert!(is_square && y.square() * div == *num, "{what}");
    } else {
        assert!(
            !is_square && y.square() * div == F::ROOT_OF_UNITY * num,
            "{what}"
        );
    }
}

/// Both windowed powers against `BigUint::modpow`, for exponents of 0 to 5 words.
fn check_powers<F: Described>(random: usize) {
    let rf = Ref::<F>::new();
    let mut rng = SplitMix64::new(7);
    let mut exps: Vec<Vec<u64>> = vec![vec![], vec![0], vec![1], vec![u64::MAX; 3], vec![0, 0, 1]];
    exps.extend((1..=5).map(|n| (0..n).map(|_| rng.next_word()).collect()));
    for x in rf.values(random) {
        for e in &exps {
            let want = rf.val(&x).modpow(&big(e), &rf.m);
            let what = format!("{}: {} ^ {e:x?}", F::NAME, rf.val(&x));
            assert_eq!(rf.val(&pow_fixed_window(&x, e)), want, "fixed {what}");
            assert_eq!(
                rf.val(&pow_sliding_window_vartime(&x, e)),
                want,
                "sliding {what}"
            );
        }
    }
}

/// The tables of the table method for a window of w bits (T = 2^w), built from the field's root
/// of unity.
fn tables<F: PrimeField, const T: usize>() -> (Vec<[F; T]>, Vec<[F; T]>) {
    let (s, w) = (F::S, T.trailing_zeros());
    let k = s.div_ceil(w);
    let table = |p: u32| {
        let mut base = F::ROOT_OF_UNITY_INV;
        for _ in 0..p {
            base = base.square();
        }
        let mut t = [F::ONE; T];
        for d in 1..T {
            t[d] = t[d - 1] * base;
        }
        t
    };
    let dlog = (1..=(k - 1).max(1)).map(|l| table(s - w * l)).collect();
    let root = (0..k).map(|j| table(w * j)).collect();
    (dlog, root)
}

fn check_tables<F: Described, const T: usize>(rf: &Ref<F>, values: &[F]) {
    if T.trailing_zeros() > F::S {
        return;
    }
    let (dlog, root) = tables::<F, T>();
    let half = (((&rf.m - 1u32) >> F::S as usize) >> 1usize).to_u64_digits();
    let power = |x: &F| x.pow_vartime(&half);
    let t = SqrtTables {
        two_adicity: F::S,
        window: T.trailing_zeros(),
        dlog: &dlog,
        root: &root,
    };
    let method = format!("tables w = {}", T.trailing_zeros());
    for x in values {
        check_root(rf, x, sqrt_tables(x, power, &t), &method);
        for d in values.iter().take(8) {
            check_ratio(rf, x, d, sqrt_ratio_tables(x, d, power, &t), &method);
        }
    }
}

/// Every square-root method the modulus selects, and the table method with windows of 1, 3 and
/// 4 bits for every modulus (it takes any m).
fn check_roots<F: Described>(random: usize) {
    let rf = Ref::<F>::new();
    let values = rf.values(random);
    let m8 = (&rf.m % 8u32).iter_u64_digits().next().unwrap_or(0u64);
    for x in &values {
        if m8 % 4 == 3 {
            let exp = ((&rf.m + 1u32) >> 2usize).to_u64_digits();
            check_root(&rf, x, sqrt_3_mod_4(x, |x| x.pow_vartime(&exp)), "3 mod 4");
        }
        if m8 == 5 {
            check_root(
                &rf,
                x,
                sqrt_atkin(x, |x| x.pow_vartime(rf.exponent(5, 8))),
                "Atkin",
            );
        }
        for d in values.iter().take(8) {
            if m8 % 4 == 3 {
                check_ratio(
                    &rf,
                    x,
                    d,
                    sqrt_ratio_3_mod_4(x, d, |x| x.pow_vartime(rf.exponent(3, 4))),
                    "3 mod 4",
                );
            }
            if m8 == 5 {
                let got = sqrt_ratio_5_mod_8(
                    x,
                    d,
                    |x| x.pow_vartime(rf.exponent(5, 8)),
                    &F::ROOT_OF_UNITY,
                );
                check_ratio(&rf, x, d, got, "5 mod 8");
            }
        }
    }
    check_tables::<F, 2>(&rf, &values);
    check_tables::<F, 8>(&rf, &values);
    check_tables::<F, 16>(&rf, &values);
}

macro_rules! field_checks {
    ($($module:ident: $ty:ty, $random:expr;)*) => {$(
        mod $module {
            #[test]
            fn powers() {
                super::check_powers::<$ty>($random);
            }

            #[test]
            fn square_roots() {
                super::check_roots::<$ty>($random);
            }
        }
    )*};
}

field_checks! {
    f3: zelvor_tests::m3::F3, 2;
    f5: zelvor_tests::m5::F5, 2;
    f7: zelvor_tests::m7::F7, 3;
    f13: zelvor_tests::m13::F13, 4;
    f97: zelvor_tests::m97::F97, 8;
    f17: zelvor_tests::fermat17::F17, 8;
    f65537: zelvor_tests::fermat65537::F65537, 8;
    mersenne61: zelvor_tests::mersenne61::Mersenne61, 8;
    goldilocks: zelvor_tests::goldilocks::Goldilocks, 8;
    goldilocks_be: zelvor_tests::goldilocks_be::GoldilocksBe, 4;
    mersenne127: zelvor_tests::mersenne127::Mersenne127, 8;
    p190: zelvor_tests::limbs3::P190, 8;
    fp25519: zelvor_tests::curve25519::Fp25519, 8;
    fr: zelvor_tests::bls12_381_fr::Fr, 8;
    secp256k1: zelvor_tests::secp256k1::Secp256k1Fp, 4;
    fq: zelvor_tests::bls12_381_fq::Fq, 4;
    p446: zelvor_tests::limbs7::P446, 3;
    mersenne521: zelvor_tests::mersenne521::Mersenne521, 2;
    p2111: zelvor_tests::largest::P2111, 1;
}

/// `Field::sum_of_products` of the constant-time arithmetic against the plain sum: every input
/// m − 1 at a count above the largest chunk of a full-width modulus (65,535 products at 16
/// subtractions), so the sum takes several chunks, and random inputs at 0, 1 and 16 terms.
fn check_sum_of_products_override<F: Described, const K: usize>() {
    let rf = Ref::<F>::new();
    let plain = |a: &[F], b: &[F]| a.iter().zip(b).fold(F::ZERO, |acc, (x, y)| acc + *x * y);
    let top: Box<[F; K]> = vec![-F::ONE; K].try_into().unwrap();
    assert_eq!(
        F::sum_of_products(&top, &top),
        plain(&top[..], &top[..]),
        "{}: {K} products of m − 1",
        F::NAME
    );
    let mut rng = SplitMix64::new(16);
    let a: [F; 16] = core::array::from_fn(|_| rf.elem(&random_below(&rf.m, &mut rng)));
    let b: [F; 16] = core::array::from_fn(|_| rf.elem(&random_below(&rf.m, &mut rng)));
    assert_eq!(
        F::sum_of_products(&a, &b),
        plain(&a, &b),
        "{}: 16 terms",
        F::NAME
    );
    assert_eq!(
        F::sum_of_products(&[a[0]], &[b[0]]),
        a[0] * b[0],
        "{}: 1 term",
        F::NAME
    );
    assert_eq!(
        F::sum_of_products::<0>(&[], &[]),
        F::ZERO,
        "{}: no terms",
        F::NAME
    );
}

#[test]
fn sum_of_products_of_the_constant_time_arithmetic() {
    use zelvor_tests::*;
    check_sum_of_products_override::<ct_lo1::CtLo1, 70_000>();
    check_sum_of_products_override::<ct_hi1::CtHi1, 70_000>();
    check_sum_of_products_override::<ct_hi2::CtHi2, 70_000>();
    check_sum_of_products_override::<ct_lo4::CtLo4, 70_000>();
    check_sum_of_products_override::<ct_hi4::CtHi4, 70_000>();
    check_sum_of_products_override::<ct_bls12_381_fr::CtFr, 70_000>();
    check_sum_of_products_override::<ct_bls12_381_fq::CtFq, 70_000>();
    check_sum_of_products_override::<ct_hi9::CtHi9, 70_000>();
    check_sum_of_products_override::<ct_hi33::CtHi33, 70_000>();
}
