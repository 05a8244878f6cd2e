//! The provided members of `Field` and `PrimeField` and the generic helpers,
//! exercised through small hand-written fields.

#[macro_use]
mod toy_field;

use core::convert::Infallible;
use core::fmt;

use zelvor::helpers::{batch_invert, batch_invert_array, sqrt_ratio_generic};
use zelvor::rand_core::TryRng;
use zelvor::{Field, PrimeField};

toy_field!(F13, 13, 2, "0xd");
toy_field!(F17, 17, 3, "0x11");
toy_field!(F65537, 65537, 3, "0x10001");
toy_field!(Mersenne61, (1u64 << 61) - 1, 37, "0x1fffffffffffffff");
toy_field!(Big64, u64::MAX - 58, 2, "0xffffffffffffffc5");

/// x^e mod p for a 128-bit exponent, by square and multiply over u128.
fn reference_pow(x: u64, e: u128, p: u64) -> u64 {
    let mul = |a: u64, b: u64| ((a as u128 * b as u128) % p as u128) as u64;
    let (mut acc, mut base, mut e) = (1 % p, x % p, e);
    while e > 0 {
        if e & 1 == 1 {
            acc = mul(acc, base);
        }
        base = mul(base, base);
        e >>= 1;
    }
    acc
}

/// A xorshift generator that never fails.
struct XorShift(u64);

impl TryRng for XorShift {
    type Error = Infallible;
    fn try_next_u32(&mut self) -> Result<u32, Infallible> {
        self.try_next_u64().map(|v| v as u32)
    }
    fn try_next_u64(&mut self) -> Result<u64, Infallible> {
        self.0 ^= self.0 << 13;
        self.0 ^= self.0 >> 7;
        self.0 ^= self.0 << 17;
        Ok(self.0)
    }
    fn try_fill_bytes(&mut self, dst: &mut [u8]) -> Result<(), Infallible> {
        for b in dst {
            *b = self.try_next_u64()? as u8;
        }
        Ok(())
    }
}

#[derive(Debug, PartialEq)]
struct Exhausted;

impl fmt::Display for Exhausted {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("generator exhausted")
    }
}

impl core::error::Error for Exhausted {}

/// Yields a fixed list of words, then fails; counts the calls it answered.
struct Scripted {
    words: Vec<u64>,
    calls: usize,
}

impl Scripted {
    fn new(words: &[u64]) -> Self {
        Scripted {
            words: words.to_vec(),
            calls: 0,
        }
    }
}

impl TryRng for Scripted {
    type Error = Exhausted;
    fn try_next_u32(&mut self) -> Result<u32, Exhausted> {
        self.try_next_u64().map(|v| v as u32)
    }
    fn try_next_u64(&mut self) -> Result<u64, Exhausted> {
        let word = self.words.get(self.calls).copied().ok_or(Exhausted)?;
        self.calls += 1;
        Ok(word)
    }
    fn try_fill_bytes(&mut self, _: &mut [u8]) -> Result<(), Exhausted> {
        Err(Exhausted)
    }
}

/// Runs a generic check on every toy field.
macro_rules! for_each_field {
    ($check:ident) => {
        $check::<F13>();
        $check::<F17>();
        $check::<F65537>();
        $check::<Mersenne61>();
        $check::<Big64>();
    };
}

/// Element from the low word of its representation (the toy fields are
/// little-endian over eight bytes).
fn value<F: PrimeField>(x: &F) -> u64 {
    let mut bytes = [0u8; 8];
    bytes.copy_from_slice(x.to_repr().as_ref());
    u64::from_le_bytes(bytes)
}

fn repr<F: PrimeField>(v: u64) -> F::Repr {
    let mut r = F::Repr::default();
    r.as_mut().copy_from_slice(&v.to_le_bytes());
    r
}

fn modulus<F: PrimeField>() -> u64 {
    u64::from_str_radix(F::MODULUS.trim_start_matches("0x"), 16).unwrap()
}

fn samples<F: PrimeField>() -> Vec<F> {
    let p = modulus::<F>();
    let mut xs: Vec<F> = [0, 1, 2, 3, p - 1, p - 2, p / 2, p / 2 + 1]
        .iter()
        .map(|&v| F::from(v))
        .collect();
    let mut rng = XorShift(0x2545_f491_4f6c_dd1d);
    xs.extend((0..24).map(|_| F::random(&mut rng)));
    xs
}

#[test]
fn provided_pow_and_pow_vartime_match_reference() {
    fn check<F: PrimeField>() {
        let p = modulus::<F>();
        let exponents: &[u128] = &[
            0,
            1,
            2,
            3,
            (p - 2) as u128,
            (p - 1) as u128,
            p as u128,
            u64::MAX as u128,
            1 << 64,
            (1 << 64) + 3,
            u128::MAX,
            0x0123_4567_89ab_cdef_fedc_ba98_7654_3210,
        ];
        for x in samples::<F>() {
            let xv = value(&x);
            for &e in exponents {
                let want = F::from(reference_pow(xv, e, p));
                let words = [e as u64, (e >> 64) as u64];
                assert_eq!(x.pow(words), want, "{x:?}^{e:#x}");
                assert_eq!(x.pow_vartime(words), want, "{x:?}^{e:#x} vartime");
                // Extra high zero words and a one-word form change nothing.
                let padded = [e as u64, (e >> 64) as u64, 0, 0];
                assert_eq!(x.pow(padded), want);
                assert_eq!(x.pow_vartime(&padded[..]), want);
                if e >> 64 == 0 {
                    assert_eq!(x.pow([e as u64]), want);
                    assert_eq!(x.pow_vartime(vec![e as u64]), want);
                }
            }
            // An empty exponent is x^0.
            assert_eq!(x.pow([]), F::ONE);
            assert_eq!(x.pow_vartime([]), F::ONE);
        }
    }
    for_each_field!(check);
}

#[test]
fn provided_cube_double_and_zero_tests() {
    fn check<F: PrimeField>() {
        for x in samples::<F>() {
            assert_eq!(x.cube(), x * x * x);
            assert_eq!(x.double(), x + x);
            let zero = value(&x) == 0;
            assert_eq!(bool::from(x.is_zero()), zero, "{x:?}");
            assert_eq!(x.is_zero_vartime(), zero, "{x:?}");
            assert_eq!(bool::from(x.is_even()), value(&x) % 2 == 0);
            assert_eq!(bool::from(x.is_even()), !bool::from(x.is_odd()));
            assert_eq!(F::from_repr_vartime(x.to_repr()), Some(x));
        }
        assert!(bool::from(F::ZERO.is_zero()));
        assert!(!bool::from(F::ONE.is_zero()));
        // Parity is that of the canonical value: -1 is m - 1, even.
        assert!(bool::from((-F::ONE).is_even()));
        assert!(bool::from(F::ONE.is_odd()));
        let p = modulus::<F>();
        for v in [p, p + 1, u64::MAX] {
            assert_eq!(F::from_repr_vartime(repr::<F>(v)), None, "{v:#x}");
            assert!(bool::from(F::from_repr(repr::<F>(v)).is_none()));
        }
        assert_eq!(F::from_repr_vartime(repr::<F>(p - 1)), Some(-F::ONE));
    }
    for_each_field!(check);
}

#[test]
fn provided_sqrt_alt_follows_sqrt() {
    fn check<F: PrimeField>() {
        for x in samples::<F>() {
            let (is_square, root) = x.sqrt_alt();
            let sqrt = x.sqrt();
            assert_eq!(bool::from(is_square), bool::from(sqrt.is_some()));
            if bool::from(is_square) {
                assert_eq!(root.square(), x);
            } else {
                assert_eq!(root, F::ZERO);
            }
        }
    }
    for_each_field!(check);
}

/// The four cases of sqrt_ratio, decided independently by Euler's criterion.
fn check_sqrt_ratio<F: PrimeField>(num: F, div: F) {
    let p = modulus::<F>();
    let is_qr = |v: u64| v == 0 || reference_pow(v, ((p - 1) / 2) as u128, p) == 1;
    let (flag, root) = sqrt_ratio_generic(&num, &div);
    let (flag_trait, root_trait) = F::sqrt_ratio(&num, &div);
    assert_eq!(
        (bool::from(flag), root),
        (bool::from(flag_trait), root_trait)
    );
    let case = format!(
        "sqrt_ratio({num:?}, {div:?}) = ({}, {root:?})",
        bool::from(flag)
    );
    if num.is_zero_vartime() {
        assert!(bool::from(flag), "{case}");
        assert_eq!(root, F::ZERO, "{case}");
    } else if div.is_zero_vartime() {
        assert!(!bool::from(flag), "{case}");
        assert_eq!(root, F::ZERO, "{case}");
    } else {
        let ratio = num * div.invert().unwrap();
        if is_qr(value(&ratio)) {
            assert!(bool::from(flag), "{case}");
            assert_eq!(root.square(), ratio, "{case}");
        } else {
            assert!(!bool::from(flag), "{case}");
            assert_eq!(root.square(), F::ROOT_OF_UNITY * ratio, "{case}");
        }
    }
}

#[test]
fn helpers_sqrt_ratio_exhaustive_in_small_fields() {
    fn check<F: PrimeField>() {
        let p = modulus::<F>();
        for n in 0..p {
            for d in 0..p {
                check_sqrt_ratio(F::from(n), F::from(d));
            }
        }
    }
    // 13: S = 2 with t = 3; 17: S = 4 with t = 1.
    check::<F13>();
    check::<F17>();
}

#[test]
fn helpers_sqrt_ratio_in_large_fields() {
    fn check<F: PrimeField>() {
        let xs = samples::<F>();
        for num in &xs {
            for div in &xs {
                check_sqrt_ratio(*num, *div);
            }
        }
    }
    check::<F65537>();
    check::<Mersenne61>();
    check::<Big64>();
}

#[test]
fn helpers_batch_invert_skips_zeros() {
    fn check<F: PrimeField>() {
        let xs = samples::<F>();
        let z = F::ZERO;
        let batches: Vec<Vec<F>> = vec![
            vec![],
            vec![z],
            vec![z, z, z],
            vec![F::ONE],
            xs[1..].to_vec(),
            xs.clone(),
            [
                vec![z],
                xs[1..5].to_vec(),
                vec![z],
                xs[5..].to_vec(),
                vec![z],
            ]
            .concat(),
        ];
        for batch in batches {
            let want: Vec<F> = batch
                .iter()
                .map(|x| x.invert().unwrap_or(F::ZERO))
                .collect();
            let no_zero = batch.iter().all(|x| !x.is_zero_vartime());

            let mut got = batch.clone();
            // A longer scratch is fine; its extra entries are left alone.
            let mut scratch = vec![F::ONE; batch.len() + 2];
            let all = batch_invert(&mut got, &mut scratch);
            assert_eq!(got, want, "batch {batch:?}");
            assert_eq!(bool::from(all), no_zero, "batch {batch:?}");
            assert_eq!(&scratch[batch.len()..], &[F::ONE, F::ONE]);
        }

        let mut arr = [xs[2], F::ZERO, xs[3], xs[4]];
        let all = batch_invert_array(&mut arr);
        assert!(!bool::from(all));
        assert_eq!(arr[1], F::ZERO);
        for (inv, x) in arr.iter().zip([xs[2], F::ZERO, xs[3], xs[4]]) {
            if !x.is_zero_vartime() {
                assert_eq!(*inv * x, F::ONE);
            }
        }
    }
    for_each_field!(check);
}

#[test]
#[should_panic(expected = "scratch is shorter")]
fn helpers_batch_invert_rejects_short_scratch() {
    let mut xs = [F13::ONE, F13::ONE];
    let mut scratch = [F13::ZERO];
    let _ = batch_invert(&mut xs, &mut scratch);
}

#[test]
fn provided_from_str_vartime() {
    // (text, value mod 2^61 - 1 or None)
    let m = (1u128 << 61) - 1;
    let cases: &[(&str, Option<u128>)] = &[
        ("0", Some(0)),
        ("1", Some(1)),
        ("9", Some(9)),
        ("10", Some(10)),
        ("2305843009213693950", Some(m - 1)),
        ("2305843009213693951", Some(0)),
        ("2305843009213693952", Some(1)),
        ("18446744073709551616", Some((1 << 64) % m)),
        (
            "340282366920938463463374607431768211455",
            Some(u128::MAX % m),
        ),
        ("", None),
        ("00", None),
        ("01", None),
        ("-1", None),
        ("+1", None),
        (" 1", None),
        ("1 ", None),
        ("1_000", None),
        ("0x10", None),
        ("12a", None),
        ("\u{0663}", None), // a non-ASCII decimal digit
    ];
    for &(text, want) in cases {
        let got = Mersenne61::from_str_vartime(text);
        assert_eq!(got, want.map(|v| Mersenne61(v as u64)), "{text:?}");
    }
    // Values far above the modulus reduce; checked against u128 arithmetic.
    let text = "123456789012345678901234567890123456789";
    let want = text.parse::<u128>().unwrap() % 13;
    assert_eq!(F13::from_str_vartime(text), Some(F13(want as u64)));
}

#[test]
fn provided_from_u128() {
    fn check<F: PrimeField>() {
        let p = modulus::<F>() as u128;
        let values: &[u128] = &[
            0,
            1,
            p - 1,
            p,
            u64::MAX as u128,
            1 << 64,
            (1 << 64) + 1,
            u128::MAX,
            0xdead_beef_0000_0001_ffff_ffff_ffff_ffff,
        ];
        for &v in values {
            assert_eq!(value(&F::from_u128(v)) as u128, v % p, "{v:#x}");
        }
    }
    for_each_field!(check);
}

#[test]
fn provided_random_and_try_from_rng() {
    // F13 draws four-bit candidates: 14 and 15 are rejected, 13 too.
    let mut rng = Scripted::new(&[14, 15, 13 | 0xf0, 5 | 0xf0, 7]);
    assert_eq!(F13::try_from_rng(&mut rng), Ok(F13(5)));
    assert_eq!(rng.calls, 4);
    assert_eq!(F13::try_from_rng(&mut rng), Ok(F13(7)));

    // A failure ends the draw with the generator's error, also after
    // rejected candidates.
    let mut rng = Scripted::new(&[]);
    assert_eq!(F13::try_from_rng(&mut rng), Err(Exhausted));
    let mut rng = Scripted::new(&[15, 14]);
    assert_eq!(F13::try_from_rng(&mut rng), Err(Exhausted));
    assert_eq!(rng.calls, 2);

    // random goes through try_from_rng, and works on unsized generators.
    let mut a = XorShift(7);
    let mut b = XorShift(7);
    let dyn_rng: &mut dyn zelvor::rand_core::Rng = &mut b;
    for _ in 0..16 {
        let x = Big64::random(&mut a);
        assert_eq!(Ok(x), Big64::try_from_rng(dyn_rng));
        assert!(x.0 < Big64::P);
    }

    // Every residue of a small field shows up.
    let mut seen = [false; 17];
    let mut rng = XorShift(99);
    for _ in 0..1000 {
        seen[F17::random(&mut rng).0 as usize] = true;
    }
    assert!(seen.iter().all(|&s| s));
}

#[test]
fn toy_field_constants_are_consistent() {
    // The other tests lean on these; a wrong constant would make them vacuous.
    fn check<F: PrimeField>() {
        let p = modulus::<F>();
        assert_eq!(F::CAPACITY, F::NUM_BITS - 1);
        assert_eq!(F::TWO_INV.double(), F::ONE);
        assert_eq!(F::ROOT_OF_UNITY * F::ROOT_OF_UNITY_INV, F::ONE);
        assert_eq!(F::ROOT_OF_UNITY.pow_vartime([1u64 << F::S]), F::ONE);
        assert_eq!(
            F::ROOT_OF_UNITY.pow_vartime([1u64 << (F::S - 1)]),
            -F::ONE,
            "order exactly 2^S"
        );
        assert!(bool::from(F::MULTIPLICATIVE_GENERATOR.sqrt().is_none()));
        let t = (p - 1) >> F::S;
        assert_eq!(F::DELTA.pow_vartime([t]), F::ONE);
        assert!(bool::from(F::ONE.ct_eq(&F::from(p + 1))));
    }
    for_each_field!(check);
}
