//! Every operation of `Field` and `PrimeField` on the derived fields of `zelvor_tests`, checked
//! against modular arithmetic on `num_bigint::BigUint`.
//!
//! Elements are built from their canonical values through `from_repr`, and read back through
//! `to_repr`; both conversions are themselves checked against the byte encoding computed here.
//! Besides seeded random values, every field is checked on edge elements: 0, 1, 2, m − 1, m − 2,
//! (m ± 1)/2, powers of two across the limbs, and the elements whose Montgomery limbs are just
//! below m (x·R ≡ m − 1 − i), which exercise the final conditional subtractions.

use std::cmp::Ordering;

use num_bigint::BigUint;
use num_integer::Integer;
use num_traits::{CheckedSub, One, ToPrimitive, Zero};
use zelvor_tests::rng::{Exhausted, Scripted, SplitMix64};
use zelvor_tests::Described;

/// The field rebuilt with big integers.
struct Reference {
    m: BigUint,
    /// The inverse of R = 2^(64N) mod m, the Montgomery factor.
    r_inv: BigUint,
    limbs: usize,
}

impl Reference {
    fn of<F: Described>() -> Self {
        let m: BigUint = F::MODULUS_DEC.parse().unwrap();
        let limbs = F::LIMBS;
        let r = (BigUint::one() << (64 * limbs)) % &m;
        let r_inv = r.modpow(&(&m - 2u32), &m);
        Reference { m, r_inv, limbs }
    }

    fn add(&self, a: &BigUint, b: &BigUint) -> BigUint {
        (a + b) % &self.m
    }

    fn sub(&self, a: &BigUint, b: &BigUint) -> BigUint {
        (a + &self.m - b) % &self.m
    }

    fn mul(&self, a: &BigUint, b: &BigUint) -> BigUint {
        (a * b) % &self.m
    }

    fn neg(&self, a: &BigUint) -> BigUint {
        self.sub(&BigUint::zero(), a)
    }

    fn pow(&self, a: &BigUint, e: &BigUint) -> BigUint {
        a.modpow(e, &self.m)
    }

    fn inv(&self, a: &BigUint) -> BigUint {
        self.pow(a, &(&self.m - 2u32))
    }

    /// Euler's criterion; zero counts as a square.
    fn is_square(&self, a: &BigUint) -> bool {
        a.is_zero() || self.pow(a, &((&self.m - 1u32) >> 1)).is_one()
    }

    fn m_minus(&self, k: u32) -> BigUint {
        &self.m - k
    }

    /// The odd part t and the 2-adicity S of m − 1.
    fn t_and_s(&self) -> (BigUint, u32) {
        let mut t = self.m_minus(1);
        let mut s = 0;
        while t.is_even() {
            t >>= 1;
            s += 1;
        }
        (t, s)
    }

    /// The value whose Montgomery form is `mont`.
    fn value_of_mont(&self, mont: &BigUint) -> BigUint {
        self.mul(mont, &self.r_inv)
    }

    /// The N limbs of `v`, least significant first.
    fn limbs_of(&self, v: &BigUint) -> Vec<u64> {
        let mut limbs = v.to_u64_digits();
        assert!(limbs.len() <= self.limbs);
        limbs.resize(self.limbs, 0);
        limbs
    }

    /// A uniformly random value below m, drawn independently of the field's own sampling.
    fn random(&self, rng: &mut SplitMix64) -> BigUint {
        let bits = self.m.bits();
        loop {
            let words: Vec<u64> = (0..self.limbs).map(|_| rng.next_word()).collect();
            let v = BigUint::from_slice(&to_u32_digits(&words)) & ((BigUint::one() << bits) - 1u32);
            if v < self.m {
                return v;
            }
        }
    }

    /// The edge values, deduplicated, each below m.
    fn edges(&self) -> Vec<BigUint> {
        let m = &self.m;
        let mut edges = vec![
            BigUint::zero(),
            BigUint::one(),
            BigUint::from(2u32),
            self.m_minus(1),
            self.m_minus(2),
            self.m_minus(1) >> 1,
            (m + 1u32) >> 1,
        ];
        // Powers of two and all-ones words at every limb boundary, and the top bit.
        for k in 1..self.limbs {
            edges.push(BigUint::one() << (64 * k));
            edges.push((BigUint::one() << (64 * k)) - 1u32);
        }
        edges.push(BigUint::one() << (m.bits() - 1));
        // Montgomery limbs just below m, and Montgomery limbs 1 and 2.
        for i in 0..4u32 {
            if let Some(mont) = m.checked_sub(&BigUint::from(1 + i)) {
                edges.push(self.value_of_mont(&mont));
            }
        }
        edges.push(self.value_of_mont(&BigUint::one()));
        edges.push(self.value_of_mont(&BigUint::from(2u32)));
        let mut unique: Vec<BigUint> = Vec::new();
        for e in edges.into_iter().map(|e| e % m) {
            if !unique.contains(&e) {
                unique.push(e);
            }
        }
        unique
    }
}

fn to_u32_digits(words: &[u64]) -> Vec<u32> {
    words
        .iter()
        .flat_map(|w| [*w as u32, (*w >> 32) as u32])
        .collect()
}

/// The bytes of `v` in the field's byte order, 8N of them.
fn encode<F: Described>(v: &BigUint) -> F::Repr {
    let mut repr = F::Repr::default();
    let bytes = repr.as_mut();
    let n = bytes.len();
    assert_eq!(n, 8 * F::LIMBS, "{}: representation length", F::NAME);
    let le = v.to_bytes_le();
    assert!(
        le.len() <= n,
        "{}: {v} does not fit the representation",
        F::NAME
    );
    for (i, b) in le.iter().enumerate() {
        if F::BIG_ENDIAN {
            bytes[n - 1 - i] = *b;
        } else {
            bytes[i] = *b;
        }
    }
    repr
}

fn decode<F: Described>(repr: &F::Repr) -> BigUint {
    if F::BIG_ENDIAN {
        BigUint::from_bytes_be(repr.as_ref())
    } else {
        BigUint::from_bytes_le(repr.as_ref())
    }
}

/// The element of canonical value `v` (below m).
fn elem<F: Described>(v: &BigUint) -> F {
    Option::from(F::from_repr(encode::<F>(v)))
        .unwrap_or_else(|| panic!("{}: from_repr rejected {v}", F::NAME))
}

/// The canonical value of `x`.
fn val<F: Described>(x: &F) -> BigUint {
    decode::<F>(&x.to_repr())
}

/// The canonical value of an operation's result, which must be held below m. Conversion to bytes
/// reduces out of Montgomery form and would hide limbs at or above m; negation works on the limbs
/// as they are, so for limbs L ≥ m it yields the value of R − L, one more than the negation; and
/// the variable-time zero test looks at the limbs only, so it misses a zero held as m.
fn res<F: Described>(rf: &Reference, z: &F) -> BigUint {
    let v = val(z);
    let name = F::NAME;
    assert_eq!(
        z.is_zero_vartime(),
        v.is_zero(),
        "{name}: zero test of a result {v}"
    );
    assert_eq!(val(&-*z), rf.neg(&v), "{name}: result {v} held unreduced");
    v
}

/// Edge values followed by `random` seeded random values.
fn sample(rf: &Reference, random: usize, seed: u64) -> Vec<BigUint> {
    let mut rng = SplitMix64::new(seed ^ rf.m.iter_u64_digits().next().unwrap());
    let mut values = rf.edges();
    values.extend((0..random).map(|_| rf.random(&mut rng)));
    values
}

fn check_constants<F: Described>() {
    let rf = Reference::of::<F>();
    let name = F::NAME;
    let (t, s) = rf.t_and_s();
    let g: BigUint = F::GENERATOR_DEC.parse().unwrap();
    assert_eq!(F::MODULUS, format!("0x{:x}", rf.m), "{name}: MODULUS");
    assert_eq!(u64::from(F::NUM_BITS), rf.m.bits(), "{name}: NUM_BITS");
    assert_eq!(F::CAPACITY, F::NUM_BITS - 1, "{name}: CAPACITY");
    assert_eq!(F::S, s, "{name}: S");
    assert_eq!(val(&F::ZERO), BigUint::zero(), "{name}: ZERO");
    assert_eq!(val(&F::ONE), BigUint::one(), "{name}: ONE");
    assert!(F::default() == F::ZERO, "{name}: default");
    assert_eq!(
        val(&F::TWO_INV),
        rf.inv(&BigUint::from(2u32)),
        "{name}: TWO_INV"
    );
    assert!(F::TWO_INV.double() == F::ONE, "{name}: TWO_INV * 2");
    assert!(
        F::TWO_INV + F::TWO_INV == F::ONE,
        "{name}: TWO_INV + TWO_INV"
    );

    let gen = val(&F::MULTIPLICATIVE_GENERATOR);
    assert_eq!(gen, &g % &rf.m, "{name}: MULTIPLICATIVE_GENERATOR");
    assert!(
        !rf.is_square(&gen),
        "{name}: the generator must be a non-residue"
    );

    assert_eq!(
        val(&F::ROOT_OF_UNITY),
        rf.pow(&g, &t),
        "{name}: ROOT_OF_UNITY"
    );
    assert_eq!(
        val(&F::ROOT_OF_UNITY_INV),
        rf.inv(&rf.pow(&g, &t)),
        "{name}: ROOT_OF_UNITY_INV"
    );
    assert!(
        F::ROOT_OF_UNITY * F::ROOT_OF_UNITY_INV == F::ONE,
        "{name}: ROOT_OF_UNITY * ROOT_OF_UNITY_INV"
    );
    // The root has order exactly 2^S: squaring S − 1 times gives −1, once more gives 1.
    let mut root = F::ROOT_OF_UNITY;
    for _ in 1..F::S {
        root = root.square();
    }
    assert!(root == -F::ONE, "{name}: ROOT_OF_UNITY^(2^(S-1))");
    assert!(root.square() == F::ONE, "{name}: ROOT_OF_UNITY^(2^S)");

    let two_s = BigUint::one() << s;
    assert_eq!(val(&F::DELTA), rf.pow(&g, &two_s), "{name}: DELTA");
    let mut delta = F::MULTIPLICATIVE_GENERATOR;
    for _ in 0..F::S {
        delta = delta.square();
    }
    assert!(delta == F::DELTA, "{name}: DELTA == GENERATOR^(2^S)");
    assert!(
        F::DELTA.pow_vartime(rf.limbs_of(&t)) == F::ONE,
        "{name}: DELTA^t"
    );
}

fn check_conversions<F: Described>(random: usize) {
    let rf = Reference::of::<F>();
    let name = F::NAME;
    let mut rng = SplitMix64::new(0xc0ff_ee00 + F::LIMBS as u64);

    // From<u64>, reduced modulo m: edges around m where m fits a word, then random words.
    let mut words = vec![0, 1, 2, 3, 10, u64::MAX, u64::MAX - 1, 1 << 63];
    if let Some(m) = rf.m.to_u64() {
        words.extend([
            m - 1,
            m,
            m.saturating_add(1),
            m.saturating_mul(2).saturating_sub(1),
        ]);
    }
    words.extend((0..random).map(|_| rng.next_word()));
    for w in words {
        let want = BigUint::from(w) % &rf.m;
        assert_eq!(res(&rf, &F::from(w)), want, "{name}: from({w})");
        let x = F::from(w);
        assert_eq!(decode::<F>(&x.into()), want, "{name}: Repr::from(element)");
        assert_eq!(
            decode::<F>(&(&x).into()),
            want,
            "{name}: Repr::from(&element)"
        );
    }

    // from_u128.
    let mut wide = vec![0u128, 1, u128::MAX, 1 << 64, (1 << 64) - 1, u128::MAX >> 1];
    wide.extend(
        (0..random).map(|_| u128::from(rng.next_word()) << 64 | u128::from(rng.next_word())),
    );
    for w in wide {
        let want = BigUint::from(w) % &rf.m;
        assert_eq!(res(&rf, &F::from_u128(w)), want, "{name}: from_u128({w})");
    }

    // from_str_vartime: values below m, m itself, and values far above it.
    let mut texts: Vec<(String, BigUint)> = sample(&rf, random / 4, 1)
        .into_iter()
        .map(|v| (v.to_string(), v))
        .collect();
    texts.push((rf.m.to_string(), BigUint::zero()));
    texts.push(((&rf.m + 5u32).to_string(), BigUint::from(5u32) % &rf.m));
    let big = &rf.m * &rf.m * 7u32 + 3u32;
    texts.push((big.to_string(), BigUint::from(3u32) % &rf.m));
    for (text, want) in &texts {
        let x = F::from_str_vartime(text).unwrap_or_else(|| panic!("{name}: parse {text}"));
        assert_eq!(&res(&rf, &x), want, "{name}: from_str_vartime({text})");
    }
    for bad in ["", "01", "-1", "+1", "1a", " 1", "0x1"] {
        assert!(
            F::from_str_vartime(bad).is_none(),
            "{name}: from_str_vartime({bad:?})"
        );
    }

    // to_repr/from_repr round trips, and parity, on edges and random values.
    for v in sample(&rf, random, 2) {
        let repr = encode::<F>(&v);
        let x = elem::<F>(&v);
        assert!(
            x.to_repr().as_ref() == repr.as_ref(),
            "{name}: to_repr({v})"
        );
        let y = F::from_repr_vartime(repr).unwrap_or_else(|| panic!("{name}: vartime {v}"));
        assert!(x == y, "{name}: from_repr_vartime({v})");
        let z: Option<F> = F::from_repr(x.to_repr()).into();
        assert!(z == Some(x), "{name}: from_repr(to_repr({v}))");
        assert_eq!(bool::from(x.is_odd()), v.is_odd(), "{name}: is_odd({v})");
        assert_eq!(bool::from(x.is_even()), v.is_even(), "{name}: is_even({v})");
    }

    // Values at and above m are rejected by both conversions.
    let all_ones = (BigUint::one() << (64 * F::LIMBS)) - 1u32;
    let top_bit = BigUint::one() << (64 * F::LIMBS - 1);
    let mut above = vec![rf.m.clone(), &rf.m + 1u32, &rf.m + 2u32, all_ones, top_bit];
    above.push((BigUint::one() << rf.m.bits()) - 1u32);
    for _ in 0..8 {
        let w: Vec<u64> = (0..F::LIMBS).map(|_| rng.next_word()).collect();
        let v = BigUint::from_slice(&to_u32_digits(&w));
        if v >= rf.m {
            above.push(v);
        }
    }
    for v in above.iter().filter(|v| **v >= rf.m) {
        let repr = encode::<F>(v);
        assert!(
            bool::from(F::from_repr(repr).is_none()),
            "{name}: from_repr({v})"
        );
        assert!(
            F::from_repr_vartime(repr).is_none(),
            "{name}: from_repr_vartime({v})"
        );
    }
}

/// One element, its value, and the reference.
fn check_unary<F: Described>(rf: &Reference, v: &BigUint, x: F, exps: &[Vec<u64>]) {
    let name = F::NAME;
    assert_eq!(res(rf, &-x), rf.neg(v), "{name}: -{v}");
    assert!(-(-x) == x, "{name}: -(-{v})");
    assert!(x + (-x) == F::ZERO, "{name}: {v} + -{v}");
    assert_eq!(res(rf, &x.double()), rf.add(v, v), "{name}: double({v})");
    assert!(x.double() == x + x, "{name}: double({v}) == {v} + {v}");
    assert_eq!(res(rf, &x.square()), rf.mul(v, v), "{name}: square({v})");
    assert_eq!(
        res(rf, &x.cube()),
        rf.pow(v, &BigUint::from(3u32)),
        "{name}: cube({v})"
    );
    assert!(
        x * F::ONE == x && x * F::ZERO == F::ZERO,
        "{name}: {v} * 1, {v} * 0"
    );
    assert_eq!(bool::from(x.is_zero()), v.is_zero(), "{name}: is_zero({v})");
    assert_eq!(
        x.is_zero_vartime(),
        v.is_zero(),
        "{name}: is_zero_vartime({v})"
    );

    let inv: Option<F> = x.invert().into();
    if v.is_zero() {
        assert!(inv.is_none(), "{name}: invert(0)");
    } else {
        let inv = inv.unwrap_or_else(|| panic!("{name}: invert({v}) is none"));
        assert_eq!(res(rf, &inv), rf.inv(v), "{name}: invert({v})");
    }

    for e in exps {
        let exp = BigUint::from_slice(&to_u32_digits(e));
        let want = rf.pow(v, &exp);
        assert_eq!(res(rf, &x.pow(e)), want, "{name}: {v}.pow({e:?})");
        assert_eq!(
            res(rf, &x.pow_vartime(e)),
            want,
            "{name}: {v}.pow_vartime({e:?})"
        );
    }
}

/// Two elements, their values: every form of every operator, order, equality and selection.
// The borrowed right operands are forms under test, not needless references.
#[allow(clippy::op_ref)]
fn check_binary<F: Described>(rf: &Reference, (a, x): (&BigUint, F), (b, y): (&BigUint, F)) {
    let name = F::NAME;
    let (sum, diff, prod) = (rf.add(a, b), rf.sub(a, b), rf.mul(a, b));
    let forms = |op: &str, want: &BigUint, results: [F; 4]| {
        for (i, r) in results.iter().enumerate() {
            assert_eq!(&res(rf, r), want, "{name}: {a} {op} {b} (form {i})");
        }
    };
    let assign = |f: &dyn Fn(&mut F)| {
        let mut z = x;
        f(&mut z);
        z
    };
    forms(
        "+",
        &sum,
        [x + y, x + &y, assign(&|z| *z += y), assign(&|z| *z += &y)],
    );
    forms(
        "-",
        &diff,
        [x - y, x - &y, assign(&|z| *z -= y), assign(&|z| *z -= &y)],
    );
    forms(
        "*",
        &prod,
        [x * y, x * &y, assign(&|z| *z *= y), assign(&|z| *z *= &y)],
    );

    let order = a.cmp(b);
    assert_eq!(x.cmp(&y), order, "{name}: cmp({a}, {b})");
    assert_eq!(
        x.partial_cmp(&y),
        Some(order),
        "{name}: partial_cmp({a}, {b})"
    );
    assert_eq!(x == y, order == Ordering::Equal, "{name}: {a} == {b}");
    assert_eq!(bool::from(x.ct_eq(&y)), a == b, "{name}: ct_eq({a}, {b})");
    assert!(
        F::conditional_select(&x, &y, 0.into()) == x,
        "{name}: select false"
    );
    assert!(
        F::conditional_select(&x, &y, 1.into()) == y,
        "{name}: select true"
    );
}

fn check_arithmetic<F: Described>(random: usize) {
    let rf = Reference::of::<F>();
    let name = F::NAME;
    let edges = rf.edges();
    let values = sample(&rf, random, 3);
    let elems: Vec<F> = values.iter().map(elem::<F>).collect();
    let mut rng = SplitMix64::new(0xe4e4);

    // Exponents: empty, 0, 1, 2, m − 1 and m − 2 as limbs, and for the edges and a few random
    // elements also one random word and N random words. The long exponents cost a lot in the
    // wider fields, so the other elements get only the short ones.
    let fixed = [
        vec![],
        vec![0],
        vec![1],
        vec![2],
        rf.limbs_of(&rf.m_minus(1)),
        rf.limbs_of(&rf.m_minus(2)),
    ];
    for (i, (v, x)) in values.iter().zip(&elems).enumerate() {
        if i < edges.len() + 4 {
            let mut exps = fixed.to_vec();
            exps.push(vec![rng.next_word()]);
            exps.push((0..F::LIMBS).map(|_| rng.next_word()).collect());
            check_unary(&rf, v, *x, &exps);
        } else {
            check_unary(&rf, v, *x, &fixed[..4]);
        }
    }

    // Every pair of edges, then neighbouring random pairs.
    let n_edges = edges.len();
    for i in 0..n_edges {
        for j in 0..n_edges {
            check_binary(&rf, (&values[i], elems[i]), (&values[j], elems[j]));
        }
    }
    for pair in values[n_edges..]
        .windows(2)
        .zip(elems[n_edges..].windows(2))
    {
        let ((a, b), (x, y)) = ((&pair.0[0], &pair.0[1]), (pair.1[0], pair.1[1]));
        check_binary(&rf, (a, x), (b, y));
        check_binary(&rf, (b, y), (a, x));
    }

    // Sum and Product over owned and borrowed items, and over nothing.
    let sum = values
        .iter()
        .fold(BigUint::zero(), |acc, v| rf.add(&acc, v));
    let nonzero: Vec<usize> = (0..values.len())
        .filter(|&i| !values[i].is_zero())
        .collect();
    let prod = nonzero
        .iter()
        .fold(BigUint::one(), |acc, &i| rf.mul(&acc, &values[i]));
    assert_eq!(val(&elems.iter().sum::<F>()), sum, "{name}: sum of &F");
    assert_eq!(
        val(&elems.iter().copied().sum::<F>()),
        sum,
        "{name}: sum of F"
    );
    let picked = || nonzero.iter().map(|&i| elems[i]);
    assert_eq!(val(&picked().product::<F>()), prod, "{name}: product of F");
    let borrowed: Vec<F> = picked().collect();
    assert_eq!(
        val(&borrowed.iter().product::<F>()),
        prod,
        "{name}: product of &F"
    );
    assert!(
        std::iter::empty::<F>().sum::<F>() == F::ZERO,
        "{name}: empty sum"
    );
    assert!(
        std::iter::empty::<&F>().product::<F>() == F::ONE,
        "{name}: empty product"
    );

    // Sorting by the element order is sorting by canonical value.
    let mut sorted = elems.clone();
    sorted.sort();
    let sorted: Vec<BigUint> = sorted.iter().map(val::<F>).collect();
    let mut by_value = values.clone();
    by_value.sort();
    assert_eq!(sorted, by_value, "{name}: sort order");
}

/// The carry and borrow chains on the values where their faults hide: canonical values just below
/// m and small ones, so that sums and differences land on either side of m and of 0; values whose
/// limbs are all ones in a limb pattern; and elements whose Montgomery limbs are all ones in such a
/// pattern or just below m. Every pair goes through add, sub and mul, every value through neg,
/// double and square.
fn check_carry_edges<F: Described>() {
    let rf = Reference::of::<F>();
    let name = F::NAME;
    let n = F::LIMBS;
    // Limb patterns: every subset for up to four limbs; for wider fields single limbs, the low
    // limbs up to each boundary and the high limbs down to it.
    let mut masks: Vec<Vec<bool>> = Vec::new();
    if n <= 4 {
        masks.extend((1..1u32 << n).map(|bits| (0..n).map(|i| bits >> i & 1 == 1).collect()));
    } else {
        for k in 0..n {
            masks.push((0..n).map(|i| i == k).collect());
            masks.push((0..n).map(|i| i <= k).collect());
            masks.push((0..n).map(|i| i >= k).collect());
        }
    }
    let ones = |mask: &[bool]| {
        let words: Vec<u64> = mask
            .iter()
            .map(|&on| if on { u64::MAX } else { 0 })
            .collect();
        BigUint::from_slice(&to_u32_digits(&words))
    };
    // 0..=3 and m − 4..=m − 1, reduced: the smallest fields have fewer elements than that.
    let mut values: Vec<BigUint> = (0..4u32).map(|k| BigUint::from(k) % &rf.m).collect();
    values.extend((1..=4u32).map(|k| (&rf.m * 4u32 - k) % &rf.m));
    for mask in &masks {
        let pattern = ones(mask);
        values.push(&pattern % &rf.m);
        values.push(rf.value_of_mont(&(&pattern % &rf.m)));
    }
    for k in 1..=4u32 {
        values.push(rf.value_of_mont(&((&rf.m * 4u32 - k) % &rf.m)));
    }
    values.sort();
    values.dedup();
    let elems: Vec<F> = values.iter().map(elem::<F>).collect();

    for (v, x) in values.iter().zip(&elems) {
        assert_eq!(res(&rf, &-*x), rf.neg(v), "{name}: -{v}");
        assert_eq!(res(&rf, &x.double()), rf.add(v, v), "{name}: double({v})");
        assert_eq!(res(&rf, &x.square()), rf.mul(v, v), "{name}: square({v})");
    }
    for (a, x) in values.iter().zip(&elems) {
        for (b, y) in values.iter().zip(&elems) {
            assert_eq!(res(&rf, &(*x + y)), rf.add(a, b), "{name}: {a} + {b}");
            assert_eq!(res(&rf, &(*x - y)), rf.sub(a, b), "{name}: {a} - {b}");
            assert_eq!(res(&rf, &(*x * y)), rf.mul(a, b), "{name}: {a} * {b}");
        }
    }
}

fn check_sqrt<F: Described>(random: usize) {
    let rf = Reference::of::<F>();
    let name = F::NAME;
    let three_mod_four = (&rf.m % 4u32) == BigUint::from(3u32);
    let values = sample(&rf, random, 4);
    let (mut squares, mut non_squares) = (0, 0);
    for v in &values {
        let x = elem::<F>(v);
        let root: Option<F> = x.sqrt().into();
        let (alt_is_some, alt) = x.sqrt_alt();
        if rf.is_square(v) {
            squares += 1;
            let root = root.unwrap_or_else(|| panic!("{name}: sqrt({v}) of a square is none"));
            assert_eq!(
                rf.mul(&res(&rf, &root), &val(&root)),
                *v,
                "{name}: sqrt({v})^2"
            );
            if three_mod_four {
                let want = rf.pow(v, &((&rf.m + 1u32) >> 2));
                assert_eq!(val(&root), want, "{name}: sqrt({v}) == {v}^((m+1)/4)");
            }
            assert!(
                bool::from(alt_is_some) && alt == root,
                "{name}: sqrt_alt({v})"
            );
        } else {
            non_squares += 1;
            assert!(root.is_none(), "{name}: sqrt({v}) of a non-square");
            assert!(
                !bool::from(alt_is_some) && alt == F::ZERO,
                "{name}: sqrt_alt({v})"
            );
        }
        // The square of anything has a root, ±x.
        let sq = x.square();
        let r: Option<F> = sq.sqrt().into();
        let r = r.unwrap_or_else(|| panic!("{name}: sqrt({v}^2) is none"));
        assert!(r == x || r == -x, "{name}: sqrt({v}^2) == ±{v}");
    }
    assert!(squares > 0 && non_squares > 0, "{name}: both kinds sampled");

    // sqrt_ratio in its four cases.
    let g = F::ROOT_OF_UNITY;
    let mut cases = 0;
    for pair in values.windows(2) {
        let (n, d) = (&pair[0], &pair[1]);
        let (num, div) = (elem::<F>(n), elem::<F>(d));
        let (is_square, root) = F::sqrt_ratio(&num, &div);
        let is_square = bool::from(is_square);
        if n.is_zero() {
            assert!(is_square && root == F::ZERO, "{name}: sqrt_ratio(0, {d})");
        } else if d.is_zero() {
            assert!(!is_square && root == F::ZERO, "{name}: sqrt_ratio({n}, 0)");
        } else if rf.is_square(&rf.mul(n, &rf.inv(d))) {
            assert!(is_square, "{name}: sqrt_ratio({n}, {d}) flag");
            assert!(
                root.square() * div == num,
                "{name}: sqrt_ratio({n}, {d})^2 * div"
            );
        } else {
            assert!(!is_square, "{name}: sqrt_ratio({n}, {d}) flag");
            assert!(
                root.square() * div == g * num,
                "{name}: sqrt_ratio({n}, {d}) twisted"
            );
        }
        cases += 1;
    }
    // The explicit corners, whatever the sample held.
    let one = F::ONE;
    let (ok, r) = F::sqrt_ratio(&F::ZERO, &F::ZERO);
    assert!(bool::from(ok) && r == F::ZERO, "{name}: sqrt_ratio(0, 0)");
    let (ok, r) = F::sqrt_ratio(&one, &F::ZERO);
    assert!(!bool::from(ok) && r == F::ZERO, "{name}: sqrt_ratio(1, 0)");
    let (ok, r) = F::sqrt_ratio(&F::MULTIPLICATIVE_GENERATOR, &one);
    assert!(!bool::from(ok), "{name}: sqrt_ratio(g, 1) flag");
    assert!(
        r.square() == g * F::MULTIPLICATIVE_GENERATOR,
        "{name}: sqrt_ratio(g, 1)"
    );
    let four = F::from(4);
    let (ok, r) = F::sqrt_ratio(&(four * F::from(9)), &four);
    assert!(
        bool::from(ok) && r.square() == F::from(9),
        "{name}: sqrt_ratio(36, 4)"
    );
    assert!(cases > 0);
}

fn check_random<F: Described>(random: usize) {
    let rf = Reference::of::<F>();
    let name = F::NAME;
    let n = F::LIMBS;
    let mut seeded = SplitMix64::new(7);

    // A first candidate of all ones is at least m after masking for every modulus; the second
    // candidate is taken as it is, as Montgomery limbs.
    for mont in sample(&rf, 8, 5) {
        let mut words = vec![u64::MAX; n];
        words.extend(rf.limbs_of(&mont));
        words.extend([1, 2, 3]);
        let mut rng = Scripted::new(words);
        let x = F::try_from_rng(&mut rng).unwrap_or_else(|e| panic!("{name}: {e}"));
        assert_eq!(
            rng.taken(),
            2 * n,
            "{name}: words taken for Montgomery limbs {mont}"
        );
        assert_eq!(
            res(&rf, &x),
            rf.value_of_mont(&mont),
            "{name}: Montgomery limbs {mont}"
        );
    }

    // Bits above the modulus' length are masked off before the test, so a candidate whose only
    // excess is there is accepted at once. (A full-width modulus has no such bits.)
    let shave = 64 * n as u64 - rf.m.bits();
    let mont = rf.m_minus(1);
    let mut words = rf.limbs_of(&mont);
    let top = words[n - 1] | u64::MAX.checked_shl((64 - shave) as u32).unwrap_or(0);
    words[n - 1] = top;
    let mut rng = Scripted::new(words);
    let x = F::try_from_rng(&mut rng).unwrap_or_else(|e| panic!("{name}: masked: {e}"));
    assert_eq!(
        (rng.taken(), res(&rf, &x)),
        (n, rf.value_of_mont(&mont)),
        "{name}: masked candidate"
    );

    // A failing generator: its error comes back, at once or after a rejected candidate.
    let mut rng = Scripted::new(vec![]);
    assert_eq!(
        F::try_from_rng(&mut rng),
        Err(Exhausted { after: 0 }),
        "{name}: no words"
    );
    let mut rng = Scripted::new(vec![u64::MAX; n + n / 2]);
    assert_eq!(
        F::try_from_rng(&mut rng),
        Err(Exhausted { after: n + n / 2 }),
        "{name}: failing after a rejected candidate"
    );

    // The seeded generator gives elements below m, not all the same.
    let drawn: Vec<F> = (0..random).map(|_| F::random(&mut seeded)).collect();
    for x in &drawn {
        assert!(res(&rf, x) < rf.m, "{name}: random element below m");
    }
    assert!(
        drawn.iter().any(|x| *x != drawn[0]),
        "{name}: random elements vary"
    );
}

fn check_debug<F: Described>() {
    let rf = Reference::of::<F>();
    let name = F::NAME;
    let digits = 16 * F::LIMBS;
    for v in rf.edges() {
        let x = elem::<F>(&v);
        let hex = format!("0x{v:0digits$x}");
        assert_eq!(format!("{:?}", x.to_repr()), hex, "{name}: repr debug");
        assert_eq!(
            format!("{x:?}"),
            format!("{name}({hex})"),
            "{name}: element debug"
        );
    }
}

/// The decimal and hexadecimal text of the canonical value, plain and padded, as `BigUint`
/// formats the same value with the same flags.
fn check_display<F: Described>(random: usize) {
    let rf = Reference::of::<F>();
    let name = F::NAME;
    for v in sample(&rf, random, 7) {
        let x = elem::<F>(&v);
        let d = x.display();
        let width = v.to_string().len() + 3;
        let cases = [
            (format!("{d}"), format!("{v}")),
            (format!("{d:x}"), format!("{v:x}")),
            (format!("{d:X}"), format!("{v:X}")),
            (format!("{d:#x}"), format!("{v:#x}")),
            (format!("{d:>width$}"), format!("{v:>width$}")),
            (format!("{d:*<width$}"), format!("{v:*<width$}")),
            (format!("{d:+0width$}"), format!("{v:+0width$}")),
            (format!("{d:#0width$x}"), format!("{v:#0width$x}")),
            (format!("{d:^width$X}"), format!("{v:^width$X}")),
        ];
        for (got, want) in cases {
            assert_eq!(got, want, "{name}: display of {v}");
        }
        assert_eq!(
            format!("{}", zelvor::Canonical(&x)),
            v.to_string(),
            "{name}: Canonical({v})"
        );
    }
}

/// Runs `check` on a thread with a large stack: unoptimised, the widest fields keep every
/// temporary of their unrolled products on the stack, beyond a test thread's 2 MiB.
fn on_a_large_stack(check: impl FnOnce() + Send + 'static) {
    std::thread::Builder::new()
        .stack_size(64 << 20)
        .spawn(check)
        .unwrap()
        .join()
        .unwrap();
}

/// The battery for one field, as a module of tests.
macro_rules! battery {
    ($($module:ident: $ty:ty, $random:expr;)*) => {$(
        mod $module {
            use super::*;
            type F = $ty;

            #[test]
            fn constants() {
                check_constants::<F>();
            }

            #[test]
            fn conversions() {
                check_conversions::<F>($random);
            }

            #[test]
            fn arithmetic() {
                check_arithmetic::<F>($random);
            }

            #[test]
            fn carry_edges() {
                check_carry_edges::<F>();
            }

            #[test]
            fn sqrt_and_sqrt_ratio() {
                check_sqrt::<F>($random);
            }

            #[test]
            fn random() {
                check_random::<F>($random);
            }

            #[test]
            fn debug() {
                check_debug::<F>();
            }

            #[test]
            fn display() {
                check_display::<F>($random);
            }
        }
    )*};
}

battery! {
    m3: zelvor_tests::m3::F3, 200;
    m5: zelvor_tests::m5::F5, 200;
    m7: zelvor_tests::m7::F7, 200;
    m13: zelvor_tests::m13::F13, 200;
    m97: zelvor_tests::m97::F97, 200;
    fermat17: zelvor_tests::fermat17::F17, 200;
    fermat257: zelvor_tests::fermat257::F257, 200;
    fermat65537: zelvor_tests::fermat65537::F65537, 200;
    below63: zelvor_tests::below63::P63, 200;
    mersenne61: zelvor_tests::mersenne61::Mersenne61, 200;
    goldilocks: zelvor_tests::goldilocks::Goldilocks, 200;
    goldilocks_be: zelvor_tests::goldilocks_be::GoldilocksBe, 200;
    mersenne127: zelvor_tests::mersenne127::Mersenne127, 200;
    limbs3: zelvor_tests::limbs3::P190, 200;
    curve25519: zelvor_tests::curve25519::Fp25519, 200;
    bls12_381_fr: zelvor_tests::bls12_381_fr::Fr, 200;
    bls12_381_fr_be: zelvor_tests::bls12_381_fr_be::FrBe, 200;
    secp256k1: zelvor_tests::secp256k1::Secp256k1Fp, 200;
    bls12_381_fq: zelvor_tests::bls12_381_fq::Fq, 200;
    limbs7: zelvor_tests::limbs7::P446, 150;
    limbs8: zelvor_tests::limbs8::P510, 120;
    mersenne521: zelvor_tests::mersenne521::Mersenne521, 100;
    // The constant-time arithmetic.
    ct_lo1: zelvor_tests::ct_lo1::CtLo1, 200;
    ct_hi1: zelvor_tests::ct_hi1::CtHi1, 200;
    ct_lo2: zelvor_tests::ct_lo2::CtLo2, 200;
    ct_hi2: zelvor_tests::ct_hi2::CtHi2, 200;
    ct_lo3: zelvor_tests::ct_lo3::CtLo3, 200;
    ct_hi3: zelvor_tests::ct_hi3::CtHi3, 200;
    ct_lo4: zelvor_tests::ct_lo4::CtLo4, 200;
    ct_hi4: zelvor_tests::ct_hi4::CtHi4, 200;
    ct_lo5: zelvor_tests::ct_lo5::CtLo5, 200;
    ct_hi5: zelvor_tests::ct_hi5::CtHi5, 200;
    ct_lo6: zelvor_tests::ct_lo6::CtLo6, 200;
    ct_hi6: zelvor_tests::ct_hi6::CtHi6, 200;
    ct_lo9: zelvor_tests::ct_lo9::CtLo9, 100;
    ct_hi9: zelvor_tests::ct_hi9::CtHi9, 100;
    ct_lo17: zelvor_tests::ct_lo17::CtLo17, 30;
    ct_hi17: zelvor_tests::ct_hi17::CtHi17, 30;
    ct_secp256k1: zelvor_tests::ct_secp256k1::CtSecp256k1Fp, 200;
    ct_p256: zelvor_tests::ct_p256::CtP256, 200;
    ct_goldilocks: zelvor_tests::ct_goldilocks::CtGoldilocks, 200;
    ct_bls12_381_fr: zelvor_tests::ct_bls12_381_fr::CtFr, 200;
    ct_bls12_381_fq: zelvor_tests::ct_bls12_381_fq::CtFq, 200;
}

/// The battery of the constant-time 33-limb fields, each check on a large stack.
macro_rules! wide_battery {
    ($($module:ident: $ty:ty, $random:expr;)*) => {$(
        mod $module {
            use super::*;
            type F = $ty;

            #[test]
            fn constants() {
                on_a_large_stack(check_constants::<F>);
            }

            #[test]
            fn conversions() {
                on_a_large_stack(|| check_conversions::<F>($random));
            }

            #[test]
            fn arithmetic() {
                on_a_large_stack(|| check_arithmetic::<F>($random));
            }

            #[test]
            fn carry_edges() {
                on_a_large_stack(check_carry_edges::<F>);
            }

            #[test]
            fn sqrt_and_sqrt_ratio() {
                on_a_large_stack(|| check_sqrt::<F>($random));
            }

            #[test]
            fn random() {
                on_a_large_stack(|| check_random::<F>($random));
            }
        }
    )*};
}

wide_battery! {
    ct_lo33: zelvor_tests::ct_lo33::CtLo33, 10;
    ct_hi33: zelvor_tests::ct_hi33::CtHi33, 10;
}

/// The largest field the derive accepts: its constants and its text. (The whole battery would
/// spend most of the test run's time on this one field.) Unoptimised, its arithmetic keeps every
/// temporary of the unrolled 33-limb products on the stack; the tests run on a larger stack
/// than a test thread's 2 MiB as a margin.
mod largest {
    use super::*;
    type F = zelvor_tests::largest::P2111;

    #[test]
    fn constants() {
        on_a_large_stack(check_constants::<F>);
    }

    #[test]
    fn display() {
        on_a_large_stack(|| check_display::<F>(20));
    }
}

/// Two derivations of one modulus that differ only in the byte order: every operation agrees
/// on values, and the bytes of every element are the reverse of each other.
fn check_byte_orders<L: Described, B: Described>(random: usize) {
    assert!(!L::BIG_ENDIAN && B::BIG_ENDIAN);
    assert_eq!(L::MODULUS_DEC, B::MODULUS_DEC);
    assert_eq!(L::LIMBS, B::LIMBS);
    let rf = Reference::of::<L>();
    let name = format!("{}/{}", L::NAME, B::NAME);
    let same = |x: &L, y: &B, what: &str| {
        let mut bytes = x.to_repr().as_ref().to_vec();
        bytes.reverse();
        assert_eq!(bytes, y.to_repr().as_ref(), "{name}: bytes of {what}");
        assert_eq!(val(x), val(y), "{name}: value of {what}");
        let (dx, dy) = (format!("{x:?}"), format!("{y:?}"));
        assert_eq!(
            dx[L::NAME.len()..],
            dy[B::NAME.len()..],
            "{name}: debug of {what}"
        );
    };

    let constants: [(L, B, &str); 8] = [
        (L::ZERO, B::ZERO, "ZERO"),
        (L::ONE, B::ONE, "ONE"),
        (L::TWO_INV, B::TWO_INV, "TWO_INV"),
        (
            L::MULTIPLICATIVE_GENERATOR,
            B::MULTIPLICATIVE_GENERATOR,
            "GENERATOR",
        ),
        (L::ROOT_OF_UNITY, B::ROOT_OF_UNITY, "ROOT_OF_UNITY"),
        (
            L::ROOT_OF_UNITY_INV,
            B::ROOT_OF_UNITY_INV,
            "ROOT_OF_UNITY_INV",
        ),
        (L::DELTA, B::DELTA, "DELTA"),
        (-L::ONE, -B::ONE, "-ONE"),
    ];
    for (x, y, what) in &constants {
        same(x, y, what);
    }
    assert_eq!(
        (L::MODULUS, L::NUM_BITS, L::S),
        (B::MODULUS, B::NUM_BITS, B::S)
    );

    let values = sample(&rf, random, 6);
    let pairs: Vec<(L, B)> = values
        .iter()
        .map(|v| (elem::<L>(v), elem::<B>(v)))
        .collect();
    for (i, (x, y)) in pairs.iter().enumerate() {
        same(x, y, "an element");
        same(&-*x, &-*y, "a negation");
        same(&x.double(), &y.double(), "a double");
        same(&x.square(), &y.square(), "a square");
        let (ix, iy) = (x.invert().unwrap_or(L::ZERO), y.invert().unwrap_or(B::ZERO));
        same(&ix, &iy, "an inverse");
        let (rx, ry) = (x.sqrt().unwrap_or(L::ZERO), y.sqrt().unwrap_or(B::ZERO));
        same(&rx, &ry, "a square root");
        assert_eq!(
            bool::from(x.is_odd()),
            bool::from(y.is_odd()),
            "{name}: parity"
        );
        let (x2, y2) = &pairs[(i + 1) % pairs.len()];
        same(&(*x + x2), &(*y + y2), "a sum");
        same(&(*x - x2), &(*y - y2), "a difference");
        same(&(*x * x2), &(*y * y2), "a product");
        assert_eq!(x.cmp(x2), y.cmp(y2), "{name}: order");
        let (qx, qy) = (L::sqrt_ratio(x, x2), B::sqrt_ratio(y, y2));
        assert_eq!(
            bool::from(qx.0),
            bool::from(qy.0),
            "{name}: sqrt_ratio flag"
        );
        same(&qx.1, &qy.1, "a sqrt_ratio");

        // The same bytes read in the other order: the reversed integer, or nothing above m.
        let bytes = x.to_repr();
        let mut other = B::Repr::default();
        other.as_mut().copy_from_slice(bytes.as_ref());
        let read_big = BigUint::from_bytes_be(bytes.as_ref());
        let got: Option<B> = B::from_repr(other).into();
        assert_eq!(
            got.map(|y| val(&y)),
            (read_big < rf.m).then_some(read_big),
            "{name}: reread"
        );
    }

    // The same generator words give the same element: the words are Montgomery limbs, and R
    // does not depend on the byte order.
    let (mut gl, mut gb) = (SplitMix64::new(11), SplitMix64::new(11));
    for _ in 0..random {
        same(&L::random(&mut gl), &B::random(&mut gb), "a random element");
    }
}

#[test]
fn bls12_381_fr_byte_orders_agree() {
    check_byte_orders::<zelvor_tests::bls12_381_fr::Fr, zelvor_tests::bls12_381_fr_be::FrBe>(200);
}

#[test]
fn goldilocks_byte_orders_agree() {
    use zelvor_tests::goldilocks::Goldilocks;
    use zelvor_tests::goldilocks_be::GoldilocksBe;
    check_byte_orders::<Goldilocks, GoldilocksBe>(200);
}

/// The two arithmetics on one modulus: every operation gives the same values (through the
/// canonical integers, as their limb counts may differ) on the edge and random elements of
/// both.
fn check_arithmetics_agree<D: Described, C: Described>(random: usize) {
    assert_eq!(D::MODULUS_DEC, C::MODULUS_DEC);
    let rf = Reference::of::<D>();
    let name = C::NAME;
    let mut values = sample(&rf, random, 3);
    values.extend(Reference::of::<C>().edges());
    let exp = [0x1234_5678_9abc_def0u64, 7];
    for a in &values {
        let (x, u) = (elem::<D>(a), elem::<C>(a));
        assert_eq!(val(&-x), val(&-u), "{name}: -{a}");
        assert_eq!(val(&x.double()), val(&u.double()), "{name}: double {a}");
        assert_eq!(val(&x.square()), val(&u.square()), "{name}: square {a}");
        assert_eq!(val(&x.pow(exp)), val(&u.pow(exp)), "{name}: pow {a}");
        assert_eq!(
            Option::from(x.invert()).map(|y: D| val(&y)),
            Option::from(u.invert()).map(|y: C| val(&y)),
            "{name}: invert {a}"
        );
        // Either root may come back: compare the smaller of the two.
        let root = |r: BigUint| r.clone().min(&rf.m - &r) % &rf.m;
        assert_eq!(
            Option::from(x.sqrt()).map(|y: D| root(val(&y))),
            Option::from(u.sqrt()).map(|y: C| root(val(&y))),
            "{name}: sqrt {a}"
        );
        assert_eq!(
            bool::from(x.is_odd()),
            bool::from(u.is_odd()),
            "{name}: is_odd {a}"
        );
        for b in values.iter().take(24) {
            let (y, v) = (elem::<D>(b), elem::<C>(b));
            assert_eq!(val(&(x + y)), val(&(u + v)), "{name}: {a} + {b}");
            assert_eq!(val(&(x - y)), val(&(u - v)), "{name}: {a} - {b}");
            assert_eq!(val(&(x * y)), val(&(u * v)), "{name}: {a} * {b}");
            assert_eq!(x == y, u == v, "{name}: {a} == {b}");
            assert_eq!(x.cmp(&y), u.cmp(&v), "{name}: cmp {a} {b}");
        }
    }
}

#[test]
fn arithmetics_agree() {
    use zelvor_tests::{bls12_381_fq, bls12_381_fr, ct_bls12_381_fq, ct_bls12_381_fr};
    use zelvor_tests::{ct_goldilocks, ct_secp256k1, goldilocks, secp256k1};
    check_arithmetics_agree::<bls12_381_fr::Fr, ct_bls12_381_fr::CtFr>(40);
    check_arithmetics_agree::<bls12_381_fq::Fq, ct_bls12_381_fq::CtFq>(40);
    check_arithmetics_agree::<secp256k1::Secp256k1Fp, ct_secp256k1::CtSecp256k1Fp>(40);
    check_arithmetics_agree::<goldilocks::Goldilocks, ct_goldilocks::CtGoldilocks>(40);
}
