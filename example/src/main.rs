//! Derives well-known prime fields and puts them to work. First it shows what the derive made of
//! one field, with a result a reader can check by hand; then it runs workloads (a
//! number-theoretic transform and its inverse, batch inversion, square roots, byte round trips
//! in both orders, chained products), checks every result and prints the time each operation
//! took; last, it doubles secp256k1's generator point with the companion derive's items
//! (constants at compile time, formatting, hashing, operators on references, division, integer
//! conversions, serde and zeroize). Exits non-zero if any check fails.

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
    #[derive(zelvor::PrimeField, zelvor::PrimeFieldExtras)]
    #[PrimeFieldModulus = "115792089237316195423570985008687907853269984665640564039457584007908834671663"]
    #[PrimeFieldGenerator = "3"]
    #[PrimeFieldReprEndianness = "big"]
    #[PrimeFieldExtrasWith = "serde, zeroize"]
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

/// The affine point doubling on secp256k1, y^2 = x^3 + 7: (x, y) to (x', y') through the slope
/// 3x^2 / 2y. Borrowed operands, as generic curve code has them.
fn double_point(x: &Fp, y: &Fp) -> (Fp, Fp) {
    let slope = Fp::from(3u8) * (x * x) / (y + y);
    let x2 = slope.square() - (x + x);
    let y2 = slope * (x - &x2) - y;
    (x2, y2)
}

/// Whether (x, y) is on secp256k1, y^2 = x^3 + 7.
fn on_curve(x: &Fp, y: &Fp) -> bool {
    y * y == (x * x) * x + Fp::from_decimal("7")
}

/// secp256k1's generator G and 2G, written as constants of the field, checked on the curve, and
/// what the companion derive adds around them.
fn show_companion(report: &mut Report) {
    // The curve's b and G, computed at compile time.
    const B: Fp = Fp::from_decimal("7");
    const GX: Fp = Fp::from_decimal(
        "55066263022277343669578718895168534326250603453777594175500187360389116729240",
    );
    const GY: Fp = Fp::from_decimal(
        "32670510020758816978083085130507043184471273380659243275938904335757337482424",
    );
    // 2G's x, as limbs least significant first.
    const X2: Fp = Fp::from_canonical_limbs([
        0xabac09b95c709ee5,
        0x5c778e4b8cef3ca7,
        0x3045406e95c07cd8,
        0xc6047f9441ed7d6d,
        0,
    ]);

    println!("secp256k1's generator doubled with the companion derive:");
    println!(
        "    G = ({GX}, {GY}) on the curve: {}",
        report.verdict(on_curve(&GX, &GY))
    );
    let (x2, y2) = double_point(&GX, &GY);
    println!("    2G = ({x2:#x}, {y2:#x})");
    let ok = x2 == X2 && on_curve(&x2, &y2);
    println!(
        "    2G has the known x and is on the curve: {}",
        report.verdict(ok)
    );
    // -G is (x, -y); 7 is not a square modulo p, y^2 is.
    let minus_gy = -&GY;
    let ok = on_curve(&GX, &minus_gy)
        && zelvor::helpers::legendre(&B) == -1
        && bool::from(zelvor::helpers::is_square(&GY.square()));
    println!(
        "    -G on the curve, 7 a non-residue: {}",
        report.verdict(ok)
    );
    // Small integers of any type, negative ones as p - |v|.
    let ok = Fp::from(-7i32) + B == Fp::ZERO
        && Fp::from(true) == Fp::ONE
        && Fp::from(u128::MAX) == Fp::from_u128(u128::MAX)
        && GX / GY * GY == GX;
    println!("    -7 + 7 = 0, true = 1, division: {}", report.verdict(ok));
    let points: std::collections::HashSet<Fp> = [GX, GY, x2, GX * Fp::ONE].into_iter().collect();
    println!(
        "    distinct coordinates hashed: {}",
        report.verdict(points.len() == 3)
    );
    // Collections and options of elements, with serde's derive nowhere in sight.
    let stored = serde_json::to_string(&(vec![GX, GY], Some(x2))).unwrap_or_default();
    let back: Option<(Vec<Fp>, Option<Fp>)> = serde_json::from_str(&stored).ok();
    let ok = back == Some((vec![GX, GY], Some(x2)));
    println!(
        "    G and 2G's x through JSON as {} bytes: {}",
        stored.len(),
        report.verdict(ok)
    );
    let mut secret = x2;
    zelvor::derive::zeroize::Zeroize::zeroize(&mut secret);
    println!(
        "    a zeroized element is zero: {}",
        report.verdict(secret == Fp::ZERO)
    );
    println!();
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
    println!();

    show_companion(&mut report);

    if report.failures == 0 {
        println!("all checks passed");
        ExitCode::SUCCESS
    } else {
        println!("{} check(s) FAILED", report.failures);
        ExitCode::FAILURE
    }
}
