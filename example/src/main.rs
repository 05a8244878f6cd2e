//! Derives well-known prime fields and puts them to work: a number-theoretic transform and its
//! inverse, batch inversion, square roots and byte round trips in both orders. Prints a short
//! report and exits non-zero if any check fails.

use std::convert::Infallible;
use std::process::ExitCode;
use std::time::Instant;

use zelvor::rand_core::TryRng;
use zelvor::{Field, PrimeField};

mod bls12_381_fr {
    #[derive(zelvor::PrimeField)]
    #[PrimeFieldModulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
    #[PrimeFieldGenerator = "7"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct Fr([u64; 4]);
}

mod bls12_381_fr_be {
    #[derive(zelvor::PrimeField)]
    #[PrimeFieldModulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
    #[PrimeFieldGenerator = "7"]
    #[PrimeFieldReprEndianness = "big"]
    pub struct FrBe([u64; 4]);
}

mod bls12_381_fq {
    #[derive(zelvor::PrimeField)]
    #[PrimeFieldModulus = "4002409555221667393417789825735904156556882819939007885332058136124031650490837864442687629129015664037894272559787"]
    #[PrimeFieldGenerator = "2"]
    #[PrimeFieldReprEndianness = "big"]
    pub struct Fq([u64; 6]);
}

mod secp256k1 {
    #[derive(zelvor::PrimeField)]
    #[PrimeFieldModulus = "115792089237316195423570985008687907853269984665640564039457584007908834671663"]
    #[PrimeFieldGenerator = "3"]
    #[PrimeFieldReprEndianness = "big"]
    pub struct Fp([u64; 5]);
}

mod goldilocks {
    #[derive(zelvor::PrimeField)]
    #[PrimeFieldModulus = "18446744069414584321"]
    #[PrimeFieldGenerator = "7"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct Goldilocks([u64; 2]);
}

mod curve25519 {
    #[derive(zelvor::PrimeField)]
    #[PrimeFieldModulus = "57896044618658097711785492504343953926634992332820282019728792003956564819949"]
    #[PrimeFieldGenerator = "2"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct Fe([u64; 4]);
}

use bls12_381_fq::Fq;
use bls12_381_fr::Fr;
use bls12_381_fr_be::FrBe;
use curve25519::Fe;
use goldilocks::Goldilocks;
use secp256k1::Fp;

/// A small deterministic generator, so every run checks the same elements.
struct SplitMix64(u64);

impl TryRng for SplitMix64 {
    type Error = Infallible;
    fn try_next_u32(&mut self) -> Result<u32, Infallible> {
        self.try_next_u64().map(|v| (v >> 32) as u32)
    }
    fn try_next_u64(&mut self) -> Result<u64, Infallible> {
        self.0 = self.0.wrapping_add(0x9e37_79b9_7f4a_7c15);
        let mut z = self.0;
        z = (z ^ (z >> 30)).wrapping_mul(0xbf58_476d_1ce4_e5b9);
        z = (z ^ (z >> 27)).wrapping_mul(0x94d0_49bb_1331_11eb);
        Ok(z ^ (z >> 31))
    }
    fn try_fill_bytes(&mut self, dst: &mut [u8]) -> Result<(), Infallible> {
        for chunk in dst.chunks_mut(8) {
            let word = self.try_next_u64()?.to_le_bytes();
            chunk.copy_from_slice(&word[..chunk.len()]);
        }
        Ok(())
    }
}

struct Report {
    failures: usize,
}

impl Report {
    fn check(&mut self, what: &str, ok: bool, started: Instant) {
        let micros = started.elapsed().as_secs_f64() * 1e6;
        let verdict = if ok { "ok" } else { "FAILED" };
        println!("    {what:<44} {verdict:<6} {micros:>10.1} µs");
        if !ok {
            self.failures += 1;
        }
    }
}

fn header<F: PrimeField>(name: &str) {
    let limbs = std::mem::size_of::<F>() / 8;
    println!(
        "{name}: {} bits, {limbs} limbs, 2-adicity {}",
        F::NUM_BITS,
        F::S
    );
}

/// In-place radix-2 transform of `values` (length 2^k) with a primitive 2^k-th root `omega`.
fn ntt<F: Field>(values: &mut [F], omega: F) {
    let n = values.len();
    let k = n.trailing_zeros();
    for i in 0..n {
        let j = i.reverse_bits() >> (usize::BITS - k);
        if i < j {
            values.swap(i, j);
        }
    }
    let mut len = 2;
    while len <= n {
        let step = omega.pow_vartime([(n / len) as u64]);
        for start in (0..n).step_by(len) {
            let mut w = F::ONE;
            for i in 0..len / 2 {
                let a = values[start + i];
                let b = values[start + i + len / 2] * w;
                values[start + i] = a + b;
                values[start + i + len / 2] = a - b;
                w *= step;
            }
        }
        len *= 2;
    }
}

/// The transform of a polynomial over Fr of degree 1023, then its inverse, must give it back;
/// the product of two polynomials through the transform must match the schoolbook product.
fn transform_checks(report: &mut Report, rng: &mut SplitMix64) {
    const LOG_N: u32 = 10;
    let n = 1usize << LOG_N;
    let omega = Fr::ROOT_OF_UNITY.pow_vartime([1u64 << (Fr::S - LOG_N)]);
    let omega_inv = Fr::ROOT_OF_UNITY_INV.pow_vartime([1u64 << (Fr::S - LOG_N)]);

    let started = Instant::now();
    let poly: Vec<Fr> = (0..n).map(|_| Fr::random(&mut *rng)).collect();
    let mut values = poly.clone();
    ntt(&mut values, omega);
    ntt(&mut values, omega_inv);
    let n_inv = Fr::from(n as u64).invert().unwrap();
    values.iter_mut().for_each(|v| *v *= n_inv);
    report.check("NTT of 1024 coefficients and back", values == poly, started);

    let started = Instant::now();
    let a: Vec<Fr> = (0..32).map(|_| Fr::random(&mut *rng)).collect();
    let b: Vec<Fr> = (0..32).map(|_| Fr::random(&mut *rng)).collect();
    let mut schoolbook = vec![Fr::ZERO; 64];
    for (i, x) in a.iter().enumerate() {
        for (j, y) in b.iter().enumerate() {
            schoolbook[i + j] += *x * y;
        }
    }
    let omega64 = Fr::ROOT_OF_UNITY.pow_vartime([1u64 << (Fr::S - 6)]);
    let mut fa = a.clone();
    fa.resize(64, Fr::ZERO);
    let mut fb = b.clone();
    fb.resize(64, Fr::ZERO);
    ntt(&mut fa, omega64);
    ntt(&mut fb, omega64);
    let mut fc: Vec<Fr> = fa.iter().zip(&fb).map(|(x, y)| *x * y).collect();
    ntt(&mut fc, omega64.invert().unwrap());
    let scale = Fr::from(64u64).invert().unwrap();
    fc.iter_mut().for_each(|v| *v *= scale);
    report.check(
        "polynomial product through the NTT",
        fc == schoolbook,
        started,
    );
}

fn field_checks<F: PrimeField>(report: &mut Report, rng: &mut SplitMix64) {
    let started = Instant::now();
    let mut elements: Vec<F> = (0..256).map(|_| F::random(&mut *rng)).collect();
    elements[17] = F::ZERO;
    let original = elements.clone();
    let mut scratch = vec![F::ZERO; elements.len()];
    let all_nonzero: bool = zelvor::helpers::batch_invert(&mut elements, &mut scratch).into();
    let inverted = original.iter().zip(&elements).all(|(x, y)| {
        if x.is_zero_vartime() {
            y.is_zero_vartime()
        } else {
            *x * y == F::ONE
        }
    });
    report.check(
        "batch inversion of 256 (one zero)",
        inverted && !all_nonzero,
        started,
    );

    let started = Instant::now();
    let mut roots_ok = true;
    let mut non_squares = 0;
    for _ in 0..64 {
        let x = F::random(&mut *rng);
        let root = x.square().sqrt();
        roots_ok &= bool::from(root.is_some()) && root.unwrap().square() == x.square();
        let y = F::random(&mut *rng);
        let r = y.sqrt();
        if bool::from(r.is_some()) {
            roots_ok &= r.unwrap().square() == y;
        } else {
            non_squares += 1;
        }
    }
    report.check(
        &format!("64 square roots ({non_squares} of 64 non-squares)"),
        roots_ok,
        started,
    );

    let started = Instant::now();
    let round_trips = (0..256).all(|_| {
        let x = F::random(&mut *rng);
        let y = F::from_repr(x.to_repr());
        bool::from(y.is_some()) && y.unwrap() == x
    });
    report.check("256 byte round trips", round_trips, started);
}

/// The same field in both byte orders: equal arithmetic, byte strings that mirror each other.
fn byte_order_checks(report: &mut Report, rng: &mut SplitMix64) {
    let started = Instant::now();
    let mut ok = true;
    for _ in 0..256 {
        let x = Fr::random(&mut *rng);
        let little = x.to_repr();
        let mut big = little.0;
        big.reverse();
        let y = FrBe::from_repr(bls12_381_fr_be::FrBeRepr(big));
        ok &= bool::from(y.is_some());
        let y = y.unwrap();
        let (x2, y2) = (x.square() + x, y.square() + y);
        let mut back = x2.to_repr().0;
        back.reverse();
        ok &= y2.to_repr().0 == back;
    }
    report.check("Fr little vs big byte order (256 elements)", ok, started);
}

fn main() -> ExitCode {
    let mut rng = SplitMix64(0x5eed);
    let mut report = Report { failures: 0 };

    header::<Fr>("BLS12-381 scalar field Fr");
    transform_checks(&mut report, &mut rng);
    field_checks::<Fr>(&mut report, &mut rng);
    byte_order_checks(&mut report, &mut rng);

    header::<Fq>("BLS12-381 base field Fq");
    field_checks::<Fq>(&mut report, &mut rng);
    header::<Fp>("secp256k1 base field");
    field_checks::<Fp>(&mut report, &mut rng);
    header::<Goldilocks>("Goldilocks 2^64 - 2^32 + 1");
    field_checks::<Goldilocks>(&mut report, &mut rng);
    header::<Fe>("Curve25519 base field 2^255 - 19");
    field_checks::<Fe>(&mut report, &mut rng);

    if report.failures == 0 {
        println!("all checks passed");
        ExitCode::SUCCESS
    } else {
        println!("{} check(s) FAILED", report.failures);
        ExitCode::FAILURE
    }
}
