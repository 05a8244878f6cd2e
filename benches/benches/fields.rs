//! Field operations of the derived fields (default arithmetic and, where declared, the
//! constant-time one) against ark-ff, crypto-bigint and blst, on the same elements. Each
//! benchmark applies one operation to a batch of random elements (pairs for the binary ones) so
//! that data-dependent branches see realistic inputs; criterion's throughput is the batch size,
//! and `scripts/bench_table.py` divides the median by it.
//!
//! The cheap operations run on two batch sizes. A branch predictor learns the outcomes of a
//! batch of 256 that every iteration repeats, such as whether each sum needed the final
//! subtraction of the modulus; over 32,768 it cannot, as over the large inputs of an MSM or an
//! FFT. The dependent chains, which time latency, come in the same two lengths. The *sites*
//! benchmarks call each operation from a function with `SITES` call sites of it, as a large
//! function full of field arithmetic does, where the compiler's inlining decides what a loop
//! with one call site does not show.
//!
//! Before anything is timed, every side's results are compared with the first side's on the
//! whole input set: a benchmark of a wrong answer stops here instead.

use std::collections::BTreeMap;
use std::hint::black_box;
use std::time::Duration;

use criterion::measurement::WallTime;
use criterion::{
    criterion_group, criterion_main, BenchmarkGroup, Criterion, SamplingMode, Throughput,
};
use zelvor_benches::{canonical_integers, cbi, elements, ours, BenchField, TERMS};

/// Elements per iteration of the cheap operations, and the length of a dependent chain.
const BATCH: usize = 256;
/// The same for the batches and chains whose branch outcomes no predictor can learn.
const LARGE: usize = 32_768;
/// Elements per iteration of inversion, square root and exponentiation.
const HEAVY: usize = 16;
/// Call sites of the operation in each *sites* function.
const SITES: usize = 32;
/// Sums of `TERMS` products per iteration.
const SUMS: usize = 16;

/// What one benchmark times.
#[derive(Clone, Copy, PartialEq, Eq, Debug)]
enum Op {
    Add,
    Sub,
    Neg,
    Double,
    Mul,
    Square,
    Eq,
    ToRepr,
    FromRepr,
    /// `from_repr(to_repr(x))`, only as a chain.
    Repr,
    Invert,
    Sqrt,
    Pow,
    SumOfProducts,
    BatchInvert,
}

impl Op {
    fn name(self) -> &'static str {
        match self {
            Op::Add => "add",
            Op::Sub => "sub",
            Op::Neg => "neg",
            Op::Double => "double",
            Op::Mul => "mul",
            Op::Square => "square",
            Op::Eq => "eq",
            Op::ToRepr => "to_repr",
            Op::FromRepr => "from_repr",
            Op::Repr => "repr",
            Op::Invert => "invert",
            Op::Sqrt => "sqrt",
            Op::Pow => "pow",
            Op::SumOfProducts => "sum_of_products",
            Op::BatchInvert => "batch_invert",
        }
    }
}

/// The cheap operations: both batch sizes and the many call sites.
const CHEAP: [Op; 9] = [
    Op::Add,
    Op::Sub,
    Op::Neg,
    Op::Double,
    Op::Mul,
    Op::Square,
    Op::Eq,
    Op::ToRepr,
    Op::FromRepr,
];
/// The operations timed as dependent chains.
const CHAINED: [Op; 7] = [
    Op::Add,
    Op::Sub,
    Op::Neg,
    Op::Double,
    Op::Mul,
    Op::Square,
    Op::Repr,
];

/// How one benchmark applies its operation.
#[derive(Clone, Copy, PartialEq, Eq)]
enum Setting {
    /// Independent elements, this many per iteration.
    Batch(usize),
    /// One dependent chain this long.
    Chain(usize),
    /// `BATCH` elements through the `SITES`-site function.
    Sites,
}

/// The criterion group of one operation in one setting: `Fr/add`, `Fr/add 32768`,
/// `Fr/add chain`, `Fr/add chain 32768`, `Fr/add sites`.
fn group_name(field: &str, op: Op, setting: Setting) -> String {
    let op = op.name();
    match setting {
        Setting::Batch(LARGE) => format!("{field}/{op} {LARGE}"),
        Setting::Batch(_) => format!("{field}/{op}"),
        Setting::Chain(LARGE) => format!("{field}/{op} chain {LARGE}"),
        Setting::Chain(_) => format!("{field}/{op} chain"),
        Setting::Sites => format!("{field}/{op} sites"),
    }
}

struct Inputs<F: BenchField> {
    a: Vec<F>,
    b: Vec<F>,
    /// Copies of `a` made through bytes: equal values in separate memory, so `==` compares
    /// every limb.
    a_again: Vec<F>,
    bytes: Vec<F::Bytes>,
    /// The second column's integers as exponents (64-bit words, least significant first).
    exps: Vec<Vec<u64>>,
}

impl<F: BenchField> Inputs<F> {
    fn new(a: &[Vec<u8>], b: &[Vec<u8>]) -> Self {
        let a = elements::<F>(a);
        let bytes: Vec<F::Bytes> = a.iter().map(F::to_bytes).collect();
        let a_again = bytes.iter().map(|x| F::from_bytes(x).unwrap()).collect();
        let words = |x: &Vec<u8>| {
            x.chunks(8)
                .map(|w| u64::from_le_bytes(w.try_into().unwrap()))
                .collect()
        };
        Inputs {
            b: elements::<F>(b),
            a,
            a_again,
            bytes,
            exps: b[..BATCH].iter().map(words).collect(),
        }
    }

    /// Every operation's result on the first `BATCH` inputs and the cheap operations' on all
    /// of them, as canonical bytes by operation and index; `None` as an empty entry.
    fn outcomes(&self) -> BTreeMap<(&'static str, usize), Vec<u8>> {
        let has = |op: Op| !F::MISSING.contains(&op.name());
        let bytes = |x: Option<F>| x.map_or(Vec::new(), |x| x.to_bytes().as_ref().to_vec());
        let mut out = BTreeMap::new();
        for i in 0..self.a.len() {
            let (x, y) = (&self.a[i], &self.b[i]);
            let mut push = |op: Op, result| {
                out.insert((op.name(), i), result);
            };
            push(Op::Add, bytes(Some(x.add(y))));
            push(Op::Sub, bytes(Some(x.sub(y))));
            push(Op::Neg, bytes(Some(x.neg())));
            push(Op::Double, bytes(Some(x.double())));
            push(Op::Mul, bytes(Some(x.mul(y))));
            push(Op::Square, bytes(Some(x.square())));
            push(Op::ToRepr, x.to_bytes().as_ref().to_vec());
            push(Op::FromRepr, bytes(F::from_bytes(&self.bytes[i])));
            push(
                Op::Eq,
                vec![x.equals(&self.a_again[i]) as u8, x.equals(y) as u8],
            );
            if i >= BATCH {
                continue;
            }
            push(Op::Invert, bytes(x.invert()));
            if has(Op::Sqrt) {
                // Roots are defined up to sign: compare their squares, and whether one exists.
                push(Op::Sqrt, bytes(x.sqrt().map(|r| r.square())));
            }
            if has(Op::Pow) {
                push(Op::Pow, bytes(Some(x.pow(&self.exps[i]))));
            }
        }
        for (i, (a, b)) in self.terms().enumerate() {
            out.insert(
                (Op::SumOfProducts.name(), i),
                bytes(Some(F::sum_of_products(a, b))),
            );
        }
        let mut inverted = self.a[..BATCH].to_vec();
        F::batch_invert(&mut inverted, &mut self.a[..BATCH].to_vec());
        for (i, x) in inverted.iter().enumerate() {
            out.insert((Op::BatchInvert.name(), i), bytes(Some(*x)));
        }
        out
    }

    /// The first `SUMS` pairs of `TERMS` consecutive elements of the two columns.
    fn terms(&self) -> impl Iterator<Item = (&[F; TERMS], &[F; TERMS])> {
        self.a
            .chunks_exact(TERMS)
            .zip(self.b.chunks_exact(TERMS))
            .take(SUMS)
            .map(|(a, b)| (a.try_into().unwrap(), b.try_into().unwrap()))
    }
}

/// `$name` applies `$body` to `SITES` consecutive inputs at `SITES` call sites of its own, one
/// per element, and writes the results out.
macro_rules! sites_fn {
    ($name:ident, $out:ty, |$x:ident: $xt:ty, $y:ident| $body:expr) => {
        #[inline(never)]
        fn $name<F: BenchField>(xs: &[$xt; SITES], ys: &[F; SITES], out: &mut [$out; SITES]) {
            sites_fn!(@each xs ys out |$x, $y| $body;
                0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31);
        }
    };
    (@each $xs:ident $ys:ident $out:ident |$x:ident, $y:ident| $body:expr; $($k:literal)*) => {
        $({
            let ($x, $y) = (&$xs[$k], &$ys[$k]);
            let _ = $y;
            $out[$k] = $body;
        })*
    };
}

sites_fn!(sites_add, F, |x: F, y| x.add(y));
sites_fn!(sites_sub, F, |x: F, y| x.sub(y));
sites_fn!(sites_neg, F, |x: F, y| x.neg());
sites_fn!(sites_double, F, |x: F, y| x.double());
sites_fn!(sites_mul, F, |x: F, y| x.mul(y));
sites_fn!(sites_square, F, |x: F, y| x.square());
sites_fn!(sites_eq, bool, |x: F, y| x.equals(y));
sites_fn!(sites_to_repr, F::Bytes, |x: F, y| x.to_bytes());
sites_fn!(sites_from_repr, Option<F>, |x: F::Bytes, y| F::from_bytes(
    x
));

/// One side of a field: its name in the benchmarks and its elements.
trait Side {
    fn name(&self) -> &'static str;
    fn modulus_le(&self) -> Vec<u8>;
    fn has(&self, op: Op) -> bool;
    /// Whether this side runs the chains and the many call sites (crypto-bigint does not, to
    /// keep `scripts/bench` short).
    fn all_settings(&self) -> bool;
    fn outcomes(&self) -> BTreeMap<(&'static str, usize), Vec<u8>>;
    fn bench(&self, group: &mut BenchmarkGroup<'_, WallTime>, op: Op, setting: Setting);
}

struct SideOf<F: BenchField> {
    name: &'static str,
    inputs: Inputs<F>,
}

/// Times `f` over the first `n` pairs of `xs` and `ys`, each result kept.
fn batch<X, Y, R>(
    group: &mut BenchmarkGroup<'_, WallTime>,
    side: &str,
    xs: &[X],
    ys: &[Y],
    f: impl Fn(&X, &Y) -> R,
) {
    group.bench_function(side, |bench| {
        bench.iter(|| {
            for (x, y) in black_box(xs).iter().zip(black_box(ys)) {
                black_box(f(x, y));
            }
        })
    });
}

/// Times one dependent chain: `x` starts at `start` and becomes `f(x, y)` for each `y`.
fn chain<F: Copy, Y>(
    group: &mut BenchmarkGroup<'_, WallTime>,
    side: &str,
    start: F,
    ys: &[Y],
    f: impl Fn(F, &Y) -> F,
) {
    group.bench_function(side, |bench| {
        bench.iter(|| {
            let mut x = black_box(start);
            for y in black_box(ys) {
                x = f(x, y);
            }
            black_box(x)
        })
    });
}

/// Times `f`, a `SITES`-site function, over `xs` and `ys` in chunks of `SITES`.
fn sites<X: Copy, F: Copy, O: Copy>(
    group: &mut BenchmarkGroup<'_, WallTime>,
    side: &str,
    xs: &[X],
    ys: &[F],
    init: O,
    f: impl Fn(&[X; SITES], &[F; SITES], &mut [O; SITES]),
) {
    group.bench_function(side, |bench| {
        bench.iter(|| {
            let mut out = [init; SITES];
            for (x, y) in black_box(xs)
                .chunks_exact(SITES)
                .zip(black_box(ys).chunks_exact(SITES))
            {
                f(x.try_into().unwrap(), y.try_into().unwrap(), &mut out);
                black_box(&mut out);
            }
        })
    });
}

impl<F: BenchField> Side for SideOf<F> {
    fn name(&self) -> &'static str {
        self.name
    }

    fn modulus_le(&self) -> Vec<u8> {
        F::modulus_le()
    }

    fn has(&self, op: Op) -> bool {
        !F::MISSING.contains(&op.name())
    }

    fn all_settings(&self) -> bool {
        self.name != "crypto-bigint"
    }

    fn outcomes(&self) -> BTreeMap<(&'static str, usize), Vec<u8>> {
        self.inputs.outcomes()
    }

    fn bench(&self, g: &mut BenchmarkGroup<'_, WallTime>, op: Op, setting: Setting) {
        let i = &self.inputs;
        let side = self.name;
        match setting {
            Setting::Batch(n) => {
                let (a, b, again, bytes) = (&i.a[..n], &i.b[..n], &i.a_again[..n], &i.bytes[..n]);
                match op {
                    Op::Add => batch(g, side, a, b, F::add),
                    Op::Sub => batch(g, side, a, b, F::sub),
                    Op::Neg => batch(g, side, a, b, |x, _| x.neg()),
                    Op::Double => batch(g, side, a, b, |x, _| x.double()),
                    Op::Mul => batch(g, side, a, b, F::mul),
                    Op::Square => batch(g, side, a, b, |x, _| x.square()),
                    Op::Eq => batch(g, side, a, again, F::equals),
                    Op::ToRepr => batch(g, side, a, b, |x, _| x.to_bytes()),
                    Op::FromRepr => batch(g, side, bytes, b, |x, _| F::from_bytes(x)),
                    Op::Invert => batch(g, side, a, b, |x, _| x.invert()),
                    Op::Sqrt => batch(g, side, a, b, |x, _| x.sqrt()),
                    Op::Pow => batch(g, side, a, &i.exps[..n], |x, e| x.pow(e)),
                    Op::SumOfProducts => {
                        let terms: Vec<_> = i.terms().collect();
                        batch(g, side, &terms, &terms, |(a, b), _| {
                            F::sum_of_products(a, b)
                        })
                    }
                    Op::BatchInvert => {
                        g.bench_function(side, |bench| {
                            let mut scratch = vec![a[0]; n];
                            bench.iter_batched_ref(
                                || a.to_vec(),
                                |xs| F::batch_invert(xs, &mut scratch),
                                criterion::BatchSize::SmallInput,
                            )
                        });
                    }
                    Op::Repr => unreachable!("only a chain"),
                };
            }
            Setting::Chain(n) => {
                let (start, ys) = (i.a[0], &i.b[..n]);
                match op {
                    Op::Add => chain(g, side, start, ys, |x, y| x.add(y)),
                    Op::Sub => chain(g, side, start, ys, |x, y| x.sub(y)),
                    Op::Neg => chain(g, side, start, ys, |x, _| x.neg()),
                    Op::Double => chain(g, side, start, ys, |x, _| x.double()),
                    Op::Mul => chain(g, side, start, ys, |x, y| x.mul(y)),
                    Op::Square => chain(g, side, start, ys, |x, _| x.square()),
                    Op::Repr => chain(g, side, start, ys, |x, _| {
                        F::from_bytes(&x.to_bytes()).expect("a canonical encoding")
                    }),
                    _ => unreachable!("no chain of {op:?}"),
                };
            }
            Setting::Sites => {
                let (a, b, again, bytes) = (
                    &i.a[..BATCH],
                    &i.b[..BATCH],
                    &i.a_again[..BATCH],
                    &i.bytes[..BATCH],
                );
                let zero = a[0];
                match op {
                    Op::Add => sites(g, side, a, b, zero, sites_add::<F>),
                    Op::Sub => sites(g, side, a, b, zero, sites_sub::<F>),
                    Op::Neg => sites(g, side, a, b, zero, sites_neg::<F>),
                    Op::Double => sites(g, side, a, b, zero, sites_double::<F>),
                    Op::Mul => sites(g, side, a, b, zero, sites_mul::<F>),
                    Op::Square => sites(g, side, a, b, zero, sites_square::<F>),
                    Op::Eq => sites(g, side, a, again, false, sites_eq::<F>),
                    Op::ToRepr => sites(g, side, a, b, F::ZERO_BYTES, sites_to_repr::<F>),
                    Op::FromRepr => sites(g, side, bytes, b, None, sites_from_repr::<F>),
                    _ => unreachable!("no sites of {op:?}"),
                };
            }
        }
    }
}

/// One side of a field, for the integers `ia` and `ib`.
fn side<F: BenchField + 'static>(
    name: &'static str,
    ia: &[Vec<u8>],
    ib: &[Vec<u8>],
) -> Box<dyn Side> {
    Box::new(SideOf::<F> {
        name,
        inputs: Inputs::new(ia, ib),
    })
}

/// The sides of one field: `side::<Type>(name)` for each.
macro_rules! sides {
    ($($name:literal => $ty:ty,)*) => {
        |ia: &[Vec<u8>], ib: &[Vec<u8>]| -> Vec<Box<dyn Side>> { vec![$(side::<$ty>($name, ia, ib)),*] }
    };
}

/// Every benchmark of one field. The first side is the reference the others must agree with.
/// `full`: both batch sizes, both chain lengths, the many call sites and the heavy operations of
/// issue-sized batches; otherwise batches of `BATCH`, chains of `BATCH`, invert, sqrt and pow.
fn field_benches(
    c: &mut Criterion,
    field: &str,
    modulus: Vec<u8>,
    make: impl Fn(&[Vec<u8>], &[Vec<u8>]) -> Vec<Box<dyn Side>>,
    full: bool,
) {
    let ia = canonical_integers(&modulus, LARGE, 0x5eed_0001);
    let ib = canonical_integers(&modulus, LARGE, 0x5eed_0002);
    let sides = make(&ia, &ib);
    for side in &sides {
        assert_eq!(
            side.modulus_le(),
            modulus,
            "{field}: {}'s modulus",
            side.name()
        );
    }
    let reference = sides[0].outcomes();
    for side in &sides[1..] {
        let theirs = side.outcomes();
        for (key, ours) in &reference {
            if let Some(other) = theirs.get(key) {
                assert_eq!(
                    ours,
                    other,
                    "{field}: {} and {} disagree on {} of input {}",
                    sides[0].name(),
                    side.name(),
                    key.0,
                    key.1
                );
            }
        }
    }

    let run = |c: &mut Criterion, op: Op, setting: Setting| {
        let mut group = c.benchmark_group(group_name(field, op, setting));
        let elements = match (op, setting) {
            (Op::SumOfProducts, _) => SUMS,
            (_, Setting::Batch(n) | Setting::Chain(n)) => n,
            (_, Setting::Sites) => BATCH,
        };
        group.throughput(Throughput::Elements(elements as u64));
        if elements > BATCH {
            // Few iterations per sample; criterion's default grows them linearly.
            group.sampling_mode(SamplingMode::Flat);
        }
        for side in &sides {
            let every = matches!(setting, Setting::Batch(_)) || side.all_settings();
            if side.has(op) && every {
                side.bench(&mut group, op, setting);
            }
        }
        group.finish();
    };
    let sizes: &[usize] = if full { &[BATCH, LARGE] } else { &[BATCH] };
    for &n in sizes {
        for op in CHEAP {
            run(c, op, Setting::Batch(n));
        }
    }
    for &n in sizes {
        for op in CHAINED {
            run(c, op, Setting::Chain(n));
        }
    }
    if full {
        for op in CHEAP {
            run(c, op, Setting::Sites);
        }
    }
    for op in [Op::Invert, Op::Sqrt, Op::Pow] {
        run(c, op, Setting::Batch(HEAVY));
    }
    if full {
        run(c, Op::SumOfProducts, Setting::Batch(SUMS));
        run(c, Op::BatchInvert, Setting::Batch(BATCH));
    }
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
    // A side is one line; the first is the reference.
    let fr = sides! {
        "ours" => ours::Fr,
        "ours-ct" => zelvor_benches::ours_ct::Fr,
        "ark-ff" => ark_bls12_381::Fr,
        "crypto-bigint" => cbi::Fr,
        "blst" => blst::blst_fr,
    };
    let fq = sides! {
        "ours" => ours::Fq,
        "ours-ct" => zelvor_benches::ours_ct::Fq,
        "ark-ff" => ark_bls12_381::Fq,
        "crypto-bigint" => cbi::Fq,
        "blst" => blst::blst_fp,
    };
    // secp256k1's p: 5 limbs by the default limb rule, 4 with the constant-time arithmetic.
    let secp = sides! {
        "ours" => ours::Secp256k1,
        "ours-ct" => zelvor_benches::ours_ct::Secp256k1,
        "ark-ff" => zelvor_benches::ark_secp::Secp256k1,
        "crypto-bigint" => cbi::Secp256k1,
    };
    field_benches(c, "Fr", ours::Fr::modulus_le(), fr, true);
    field_benches(c, "Fq", ours::Fq::modulus_le(), fq, true);
    field_benches(c, "Secp256k1", ours::Secp256k1::modulus_le(), secp, false);
    wide_reduction!(c, "Fr", ours::Fr, ark_bls12_381::Fr);
    wide_reduction!(c, "Fq", ours::Fq, ark_bls12_381::Fq);
}

criterion_group! {
    name = benches;
    // Short runs keep `scripts/bench` within its half hour; the medians of its repeated runs
    // are what the tables read.
    config = Criterion::default()
        .warm_up_time(Duration::from_millis(150))
        .measurement_time(Duration::from_millis(450))
        .sample_size(30);
    targets = fields
}
criterion_main!(benches);
