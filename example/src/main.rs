//! Derives well-known prime fields and puts them to work. First it shows what the derive made of
//! one field, with a result a reader can check by hand; then it runs workloads (a
//! number-theoretic transform and its inverse, batch inversion, square roots, byte round trips
//! in both orders, chained products), checks every result and prints the time each operation
//! took. Exits non-zero if any check fails.

use std::hint::black_box;
use std::process::ExitCode;
use std::time::{Duration, Instant};

use rand::rngs::StdRng;
use rand::SeedableRng;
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

struct Report {
    failures: usize,
}

impl Report {
    /// Counts a failed check.
    fn verdict(&mut self, ok: bool) -> &'static str {
        if ok {
            "ok"
        } else {
            self.failures += 1;
            "FAILED"
        }
    }

    fn header() {
        let (what, result, ops, ns, op) = ("workload", "result", "ops", "ns/op", "op");
        println!("    {what:<46} {result:<6} {ops:>6} {ns:>10}  {op}");
    }

    /// One workload: `ops` operations of kind `op` took `elapsed`, inputs not included.
    fn workload(&mut self, what: &str, ok: bool, ops: usize, op: &str, elapsed: Duration) {
        let ns = elapsed.as_secs_f64() * 1e9 / ops as f64;
        let verdict = self.verdict(ok);
        println!("    {what:<46} {verdict:<6} {ops:>6} {ns:>10.1}  {op}");
    }
}

/// Runs `f` once and returns its result with the time it took.
fn timed<T>(f: impl FnOnce() -> T) -> (T, Duration) {
    let started = Instant::now();
    let out = black_box(f());
    (out, started.elapsed())
}

/// What the derive produced for Goldilocks, m = 2^64 - 2^32 + 1: its constants, and 2^64 and
/// 2^96 in the field, which follow from 2^64 = m + 2^32 - 1.
fn show_goldilocks(report: &mut Report) {
    type G = Goldilocks;
    let limbs = std::mem::size_of::<G>() / 8;
    let m_minus_1 = -G::ONE;
    let t = G::from((1 << 32) - 1);
    println!("What the derive made of Goldilocks, m = 2^64 - 2^32 + 1:");
    println!(
        "    MODULUS            {} (m - 1 = {})",
        G::MODULUS,
        m_minus_1.display()
    );
    println!("    NUM_BITS           {}", G::NUM_BITS);
    println!(
        "    limbs              {limbs} (2^(64*{limbs}) >= 2m; one limb would hold m but not 2m)"
    );
    println!(
        "    S                  {} (m - 1 = 2^32 * {})",
        G::S,
        t.display()
    );
    println!(
        "    generator          {}",
        G::MULTIPLICATIVE_GENERATOR.display()
    );
    println!(
        "    ROOT_OF_UNITY      {} = {:#x} (generator^t, t = {})",
        G::ROOT_OF_UNITY.display(),
        G::ROOT_OF_UNITY.display(),
        t.display()
    );
    let order_ok = G::ROOT_OF_UNITY.pow_vartime([1 << 31]) == m_minus_1
        && G::ROOT_OF_UNITY.pow_vartime([1 << 32]) == G::ONE;
    println!(
        "    ROOT_OF_UNITY^(2^31) = m - 1 and ^(2^32) = 1: {}",
        report.verdict(order_ok)
    );
    let two = G::from(2);
    let (p64, p96) = (two.pow_vartime([64]), two.pow_vartime([96]));
    let ok = report.verdict(p64.display().to_string() == "4294967295");
    println!(
        "    2^64 = {} (= 2^32 - 1, as 2^64 = m + 2^32 - 1): {ok}",
        p64.display()
    );
    let ok = report.verdict(p96 == m_minus_1);
    println!(
        "    2^96 = {} (= 2^32 * (2^32 - 1) = 2^64 - 2^32 = m - 1): {ok}",
        p96.display()
    );
    println!();
}

fn field_header<F: PrimeField>(name: &str) {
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
fn transform_checks(report: &mut Report, rng: &mut StdRng) {
    const LOG_N: u32 = 10;
    let n = 1usize << LOG_N;
    let omega = Fr::ROOT_OF_UNITY.pow_vartime([1u64 << (Fr::S - LOG_N)]);
    let omega_inv = Fr::ROOT_OF_UNITY_INV.pow_vartime([1u64 << (Fr::S - LOG_N)]);

    let poly: Vec<Fr> = (0..n).map(|_| Fr::random(&mut *rng)).collect();
    let (values, elapsed) = timed(|| {
        let mut values = poly.clone();
        ntt(&mut values, omega);
        ntt(&mut values, omega_inv);
        let n_inv = Fr::from(n as u64).invert().unwrap();
        values.iter_mut().for_each(|v| *v *= n_inv);
        values
    });
    report.workload(
        "NTT of 1024 coefficients and back",
        values == poly,
        2,
        "transform",
        elapsed,
    );

    let a: Vec<Fr> = (0..32).map(|_| Fr::random(&mut *rng)).collect();
    let b: Vec<Fr> = (0..32).map(|_| Fr::random(&mut *rng)).collect();
    let mut schoolbook = vec![Fr::ZERO; 64];
    for (i, x) in a.iter().enumerate() {
        for (j, y) in b.iter().enumerate() {
            schoolbook[i + j] += *x * y;
        }
    }
    let omega64 = Fr::ROOT_OF_UNITY.pow_vartime([1u64 << (Fr::S - 6)]);
    let (fc, elapsed) = timed(|| {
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
        fc
    });
    report.workload(
        "product of two degree-31 polynomials by NTT",
        fc == schoolbook,
        1,
        "product",
        elapsed,
    );
}

fn field_checks<F: PrimeField>(report: &mut Report, rng: &mut StdRng) {
    let mut elements: Vec<F> = (0..256).map(|_| F::random(&mut *rng)).collect();
    elements[17] = F::ZERO;
    let original = elements.clone();
    let mut scratch = vec![F::ZERO; elements.len()];
    let (all_nonzero, elapsed) =
        timed(|| bool::from(zelvor::helpers::batch_invert(&mut elements, &mut scratch)));
    let inverted = original.iter().zip(&elements).all(|(x, y)| {
        if x.is_zero_vartime() {
            y.is_zero_vartime()
        } else {
            *x * y == F::ONE
        }
    });
    report.workload(
        "batch inversion of 256 (one zero)",
        inverted && !all_nonzero,
        256,
        "element",
        elapsed,
    );

    // Half the inputs are squares by construction, the others random.
    let inputs: Vec<F> = (0..64)
        .flat_map(|_| [F::random(&mut *rng).square(), F::random(&mut *rng)])
        .collect();
    let (roots, elapsed) = timed(|| inputs.iter().map(|x| x.sqrt()).collect::<Vec<_>>());
    let mut roots_ok = true;
    let mut non_squares = 0;
    for (i, (x, root)) in inputs.iter().zip(&roots).enumerate() {
        if bool::from(root.is_some()) {
            roots_ok &= root.unwrap().square() == *x;
        } else {
            roots_ok &= i % 2 == 1;
            non_squares += 1;
        }
    }
    report.workload(
        &format!("128 square roots ({non_squares} non-squares)"),
        roots_ok,
        128,
        "sqrt",
        elapsed,
    );

    let inputs: Vec<F> = (0..256).map(|_| F::random(&mut *rng)).collect();
    let (back, elapsed) = timed(|| {
        inputs
            .iter()
            .map(|x| F::from_repr(x.to_repr()))
            .collect::<Vec<_>>()
    });
    let round_trips = inputs
        .iter()
        .zip(&back)
        .all(|(x, y)| bool::from(y.is_some()) && y.unwrap() == *x);
    report.workload(
        "256 byte round trips",
        round_trips,
        256,
        "to_repr + from_repr",
        elapsed,
    );

    // x * y^n two ways: n chained products, and one exponentiation.
    const PRODUCTS: usize = 100_000;
    let (x, y) = (F::random(&mut *rng), F::random(&mut *rng));
    let (chained, elapsed) = timed(|| {
        let mut acc = black_box(x);
        for _ in 0..PRODUCTS {
            acc *= y;
        }
        acc
    });
    report.workload(
        "100000 chained multiplications",
        chained == x * y.pow_vartime([PRODUCTS as u64]),
        PRODUCTS,
        "mul",
        elapsed,
    );
}

/// The same field in both byte orders: equal arithmetic, byte strings that mirror each other.
fn byte_order_checks(report: &mut Report, rng: &mut StdRng) {
    let inputs: Vec<Fr> = (0..256).map(|_| Fr::random(&mut *rng)).collect();
    let (ok, elapsed) = timed(|| {
        inputs.iter().all(|x| {
            let mut big = x.to_repr().0;
            big.reverse();
            let y = FrBe::from_repr(bls12_381_fr_be::FrBeRepr(big));
            if bool::from(y.is_none()) {
                return false;
            }
            let y = y.unwrap();
            let (x2, y2) = (x.square() + x, y.square() + y);
            let mut back = x2.to_repr().0;
            back.reverse();
            y2.to_repr().0 == back
        })
    });
    report.workload(
        "Fr little vs big byte order (256 elements)",
        ok,
        256,
        "element",
        elapsed,
    );
}

fn main() -> ExitCode {
    // Seeded, so every run checks the same elements.
    let mut rng = StdRng::seed_from_u64(0x5eed);
    let mut report = Report { failures: 0 };

    show_goldilocks(&mut report);

    println!("Workloads (one run each; the time excludes generating the inputs and checking the results):");
    Report::header();
    field_header::<Fr>("BLS12-381 scalar field Fr");
    transform_checks(&mut report, &mut rng);
    field_checks::<Fr>(&mut report, &mut rng);
    byte_order_checks(&mut report, &mut rng);

    field_header::<Fq>("BLS12-381 base field Fq");
    field_checks::<Fq>(&mut report, &mut rng);
    field_header::<Fp>("secp256k1 base field");
    field_checks::<Fp>(&mut report, &mut rng);
    field_header::<Goldilocks>("Goldilocks 2^64 - 2^32 + 1");
    field_checks::<Goldilocks>(&mut report, &mut rng);
    field_header::<Fe>("Curve25519 base field 2^255 - 19");
    field_checks::<Fe>(&mut report, &mut rng);

    if report.failures == 0 {
        println!("all checks passed");
        ExitCode::SUCCESS
    } else {
        println!("{} check(s) FAILED", report.failures);
        ExitCode::FAILURE
    }
}
