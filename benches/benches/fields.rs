//! Field operations of the derived BLS12-381 fields against ark-ff and crypto-bigint, on the
//! same elements. Each benchmark applies one operation to a batch of random elements (pairs
//! for the binary ones) so that data-dependent branches see realistic inputs; criterion's
//! throughput is the batch size, and `scripts/bench_table.py` divides the median by it.
//!
//! The cheap operations run on two batch sizes. A branch predictor learns the outcomes of a
//! batch of 256 that every iteration repeats, such as whether each sum needed the final
//! subtraction of the modulus; over 32,768 it cannot, as over the large inputs of an MSM or an
//! FFT. The dependent chains, which time latency, come in the same two lengths.
//!
//! Before anything is timed, every side's results are compared on the whole input set: a
//! benchmark of a wrong answer stops here instead.

use std::hint::black_box;
use std::time::Duration;

use criterion::{criterion_group, criterion_main, Criterion, SamplingMode, Throughput};
use zelvor_benches::{canonical_integers, cbi, elements, ours, BenchField};

/// Elements per iteration of the cheap operations, and the length of a dependent chain.
const BATCH: usize = 256;
/// The same for the batches and chains whose branch outcomes no predictor can learn.
const LARGE: usize = 32_768;
/// Elements per iteration of inversion and square root.
const HEAVY: usize = 16;

struct Inputs<F: BenchField> {
    a: Vec<F>,
    b: Vec<F>,
    /// Copies of `a` made through bytes: equal values in separate memory, so `==` compares
    /// every limb.
    a_again: Vec<F>,
    bytes: Vec<F::Bytes>,
}

impl<F: BenchField> Inputs<F> {
    fn new(a: &[Vec<u8>], b: &[Vec<u8>]) -> Self {
        let a = elements::<F>(a);
        let bytes: Vec<F::Bytes> = a.iter().map(F::to_bytes).collect();
        let a_again = bytes.iter().map(|x| F::from_bytes(x).unwrap()).collect();
        Inputs {
            b: elements::<F>(b),
            a,
            a_again,
            bytes,
        }
    }

    /// Every operation's result on the first `BATCH` inputs and the cheap operations' on all
    /// of them, as canonical bytes with the index of the input; `None` as an empty entry.
    fn outcomes(&self) -> Vec<(&'static str, usize, Vec<u8>)> {
        let bytes = |x: Option<F>| x.map_or(Vec::new(), |x| x.to_bytes().as_ref().to_vec());
        let mut out = Vec::new();
        for i in 0..self.a.len() {
            let (x, y) = (&self.a[i], &self.b[i]);
            let mut push = |op, result| out.push((op, i, result));
            push("add", bytes(Some(x.add(y))));
            push("sub", bytes(Some(x.sub(y))));
            push("neg", bytes(Some(x.neg())));
            push("double", bytes(Some(x.double())));
            push("mul", bytes(Some(x.mul(y))));
            push("square", bytes(Some(x.square())));
            if i >= BATCH {
                continue;
            }
            push("invert", bytes(x.invert()));
            // Roots are defined up to sign: compare their squares, and whether one exists.
            push("sqrt", bytes(x.sqrt().map(|r| r.square())));
            push("to_repr", x.to_bytes().as_ref().to_vec());
            push("from_repr", bytes(F::from_bytes(&self.bytes[i])));
            push(
                "eq",
                vec![x.equals(&self.a_again[i]) as u8, x.equals(y) as u8],
            );
        }
        out
    }
}

fn check_agreement<A: BenchField, B: BenchField>(
    field: &str,
    peer: &str,
    a: &Inputs<A>,
    b: &Inputs<B>,
) {
    let (a, b) = (a.outcomes(), b.outcomes());
    assert_eq!(a.len(), b.len());
    for (x, y) in a.iter().zip(&b) {
        assert_eq!(
            x.2, y.2,
            "{field}: ours and {peer} disagree on {} of input {}",
            x.0, x.1
        );
    }
}

/// One criterion group per operation and batch size, one benchmark per side in it. `F` names
/// the side's type inside `$body`; `$x` and `$y` walk the first `$n` of the input columns `$xs`
/// and `$ys`.
macro_rules! op_group {
    ($c:expr, $name:expr, $n:expr,
     [$($side:literal => $ty:ty : $inp:expr),*],
     |$x:ident in $xs:ident, $y:ident in $ys:ident| $body:expr) => {{
        let mut group = $c.benchmark_group($name);
        group.throughput(Throughput::Elements($n as u64));
        if $n > BATCH {
            // Few iterations per sample; criterion's default grows them linearly.
            group.sampling_mode(SamplingMode::Flat);
        }
        $({
            #[allow(dead_code)]
            type F = $ty;
            let inputs: &Inputs<$ty> = &$inp;
            let (xs, ys) = (&inputs.$xs[..$n], &inputs.$ys[..$n]);
            group.bench_function($side, |bench| {
                bench.iter(|| {
                    for ($x, $y) in black_box(xs).iter().zip(black_box(ys)) {
                        let _ = $y;
                        black_box($body);
                    }
                })
            });
        })*
        group.finish();
    }};
}

/// Every operation on one field, for the three sides.
macro_rules! field_benches {
    ($c:expr, $field:literal, $ours:ty, $ark:ty, $cbi:ty) => {{
        let m = <$ours as BenchField>::modulus_le();
        assert_eq!(m, <$ark as BenchField>::modulus_le(), "ark-ff's modulus");
        assert_eq!(m, <$cbi as BenchField>::modulus_le(), "crypto-bigint's modulus");
        let ia = canonical_integers(&m, LARGE, 0x5eed_0001);
        let ib = canonical_integers(&m, LARGE, 0x5eed_0002);
        let ours = Inputs::<$ours>::new(&ia, &ib);
        let ark = Inputs::<$ark>::new(&ia, &ib);
        let cbi = Inputs::<$cbi>::new(&ia, &ib);
        check_agreement($field, "ark-ff", &ours, &ark);
        check_agreement($field, "crypto-bigint", &ours, &cbi);

        // Groups `FIELD/OP` on `BATCH` elements (`HEAVY` for invert and sqrt) and, for the cheap
        // operations, `FIELD/OP 32768` on `LARGE`.
        macro_rules! each {
            ($op:literal, $n:expr, |$x:ident in $xs:ident, $y:ident in $ys:ident| $body:expr) => {
                let name = match $n {
                    LARGE => format!("{}/{} {}", $field, $op, LARGE),
                    _ => format!("{}/{}", $field, $op),
                };
                op_group!($c, name, $n,
                    ["ours" => $ours: ours, "ark-ff" => $ark: ark, "crypto-bigint" => $cbi: cbi],
                    |$x in $xs, $y in $ys| $body)
            };
        }
        for n in [BATCH, LARGE] {
            each!("add", n, |x in a, y in b| BenchField::add(x, y));
            each!("sub", n, |x in a, y in b| BenchField::sub(x, y));
            each!("neg", n, |x in a, y in b| BenchField::neg(x));
            each!("double", n, |x in a, y in b| BenchField::double(x));
            each!("mul", n, |x in a, y in b| BenchField::mul(x, y));
            each!("square", n, |x in a, y in b| BenchField::square(x));
        }
        each!("invert", HEAVY, |x in a, y in b| BenchField::invert(x));
        each!("sqrt", HEAVY, |x in a, y in b| BenchField::sqrt(x));
        each!("to_repr", BATCH, |x in a, y in b| BenchField::to_bytes(x));
        each!("from_repr", BATCH, |x in bytes, y in b| F::from_bytes(x));
        each!("eq", BATCH, |x in a, y in a_again| BenchField::equals(x, y));

        // Latency: one dependent chain `x = op(x, y)` through the batch, so each operation
        // waits for the one before it.
        macro_rules! chain {
            ($op:literal, $n:expr, |$x:ident, $y:ident| $body:expr) => {
                chain_group!($c, $field, $op, $n, ["ours" => $ours: ours, "ark-ff" => $ark: ark],
                    |$x, $y| $body)
            };
        }
        for n in [BATCH, LARGE] {
            chain!("add", n, |x, y| BenchField::add(&x, y));
            chain!("sub", n, |x, y| BenchField::sub(&x, y));
            chain!("neg", n, |x, y| BenchField::neg(&x));
            chain!("double", n, |x, y| BenchField::double(&x));
            chain!("mul", n, |x, y| BenchField::mul(&x, y));
            chain!("square", n, |x, y| BenchField::square(&x));
        }
    }};
}

/// A group `FIELD/OP chain` (`FIELD/OP chain 32768` for `LARGE`): per side, `$x` starts at the
/// first input and becomes `$body` once for each `$y` of the first `$n` of the second column, a
/// chain of `$n` dependent operations.
macro_rules! chain_group {
    ($c:expr, $field:expr, $op:literal, $n:expr, [$($side:literal => $ty:ty : $inp:expr),*],
     |$x:ident, $y:ident| $body:expr) => {{
        let name = match $n {
            LARGE => format!("{}/{} chain {}", $field, $op, LARGE),
            _ => format!("{}/{} chain", $field, $op),
        };
        let mut group = $c.benchmark_group(name);
        group.throughput(Throughput::Elements($n as u64));
        if $n > BATCH {
            group.sampling_mode(SamplingMode::Flat);
        }
        $({
            let inputs: &Inputs<$ty> = &$inp;
            let (start, ys) = (inputs.a[0], &inputs.b[..$n]);
            group.bench_function($side, |bench| {
                bench.iter(|| {
                    let mut $x = black_box(start);
                    for $y in black_box(ys) {
                        let _ = $y;
                        $x = $body;
                    }
                    black_box($x)
                })
            });
        })*
        group.finish();
    }};
}

/// 64 uniform bytes reduced into the field (big-endian, as hashing to a field reads them):
/// zelvor's `from_bytes_mod_order` against ark-ff's `from_be_bytes_mod_order`, after checking
/// that both give the same element for every input.
macro_rules! wide_reduction {
    ($c:expr, $field:literal, $ours:ty, $ark:ty) => {{
        let inputs: Vec<[u8; 64]> = canonical_integers(&[0xff; 65], BATCH, 0x5eed_0003)
            .iter()
            .map(|x| x[..64].try_into().unwrap())
            .collect();
        let ours = |b: &[u8; 64]| zelvor::helpers::from_be_bytes_mod_order::<$ours>(b);
        let ark = |b: &[u8; 64]| <$ark as ark_ff::PrimeField>::from_be_bytes_mod_order(b);
        for b in &inputs {
            assert_eq!(
                BenchField::to_bytes(&ours(b)),
                BenchField::to_bytes(&ark(b)),
                "{}: ours and ark-ff disagree on a reduction",
                $field
            );
        }
        let mut group = $c.benchmark_group(format!("{}/from_bytes_mod_order_64", $field));
        group.throughput(Throughput::Elements(BATCH as u64));
        group.bench_function("ours", |bench| {
            bench.iter(|| {
                for b in black_box(&inputs) {
                    black_box(ours(b));
                }
            })
        });
        group.bench_function("ark-ff", |bench| {
            bench.iter(|| {
                for b in black_box(&inputs) {
                    black_box(ark(b));
                }
            })
        });
        group.finish();
    }};
}

fn fields(c: &mut Criterion) {
    field_benches!(c, "Fr", ours::Fr, ark_bls12_381::Fr, cbi::Fr);
    field_benches!(c, "Fq", ours::Fq, ark_bls12_381::Fq, cbi::Fq);
    wide_reduction!(c, "Fr", ours::Fr, ark_bls12_381::Fr);
    wide_reduction!(c, "Fq", ours::Fq, ark_bls12_381::Fq);
}

criterion_group! {
    name = benches;
    // Short runs keep `scripts/bench` to a few minutes; the medians are stable at this length.
    config = Criterion::default()
        .warm_up_time(Duration::from_millis(300))
        .measurement_time(Duration::from_millis(800))
        .sample_size(40);
    targets = fields
}
criterion_main!(benches);
