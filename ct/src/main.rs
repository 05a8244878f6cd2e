//! Runs operations of a derived field on inputs marked secret for valgrind's memcheck.
//!
//! ```text
//! valgrind --tool=memcheck target/release/zelvor-ct FIELD OP
//! valgrind --tool=memcheck --xml=yes --xml-file=DIR/%p.xml target/release/zelvor-ct FIELD OP...
//! zelvor-ct list
//! zelvor-ct fields
//! ```
//!
//! FIELD is one of `fields.rs`, which `zelvor-ct fields` lists with its limbs, arithmetic and
//! what it shows; `list` gives the operations. The inputs are made on ordinary defined data,
//! then every byte of them (limbs, representation bytes, the selection choice, exponents,
//! integers, the random generator's state) is marked undefined, the operation runs once,
//! and its result is marked defined again before it is printed. Every "conditional jump or
//! move depends on uninitialised value(s)" and every "use of uninitialised value" memcheck
//! reports in between is a branch or a memory address that depends on the secret. `control`
//! branches on a secret on purpose: a run where it reports nothing means the marking did not
//! take. Before the result, a run prints where the executable is loaded, so that the
//! addresses valgrind reports can be named from the debug info. Given several operations, it
//! runs each in a child process of its own (see `run_forked`).
//!
//! Outside valgrind the binary refuses to run an operation, so a measurement can never pass
//! for want of a valgrind to measure with.

mod fields;
mod memcheck;

use std::collections::hash_map::DefaultHasher;
use std::convert::Infallible;
use std::fmt::{Display, LowerHex, UpperHex};
use std::hash::{Hash, Hasher};
use std::hint::black_box;
use std::ops::{Add, Div, DivAssign, Mul, Neg, Sub};
use std::process::ExitCode;
use std::sync::atomic::Ordering;

use zelvor::derive::extras::PrimeFieldExtras;
use zelvor::helpers::{batch_invert_array, from_bytes_mod_order, le_bits, Endianness};
use zelvor::rand_core::TryRng;
use zelvor::subtle::{Choice, ConstantTimeEq, CtOption};
use zelvor::PrimeField;

use memcheck::{declassify, mark_secret, running_on_valgrind};

/// The operations, with what is secret in each.
const OPS: &[(&str, &str)] = &[
    ("control", "one limb, branched on by the harness itself"),
    ("conditional_select", "both elements and the choice"),
    ("repr_ct_eq", "both representations"),
    ("ct_eq", "both elements"),
    ("eq", "both elements (`==`)"),
    ("is_zero", "the element"),
    ("from_repr", "the representation's bytes"),
    ("from_u64", "the integer"),
    ("to_repr", "the element"),
    ("is_odd", "the element"),
    ("random", "the generator's state, so every word drawn"),
    ("add", "both elements"),
    ("sub", "both elements"),
    ("neg", "the element"),
    ("double", "the element"),
    ("mul", "both elements"),
    ("square", "the element"),
    ("invert", "the element"),
    ("batch_invert", "three elements, the middle one zero"),
    ("sqrt", "the element (a square)"),
    ("sqrt_ratio", "both elements"),
    ("pow_exponent", "the exponent (the base is public)"),
    ("pow", "the element and the exponent"),
    ("sum_of_products", "16 pairs of elements"),
    ("from_bytes_be", "64 input bytes, read big-endian"),
    ("from_bytes_le", "64 input bytes, read little-endian"),
    ("le_bits", "the element"),
    ("assign_ops", "both elements (`+=`, `-=`, `*=` by value)"),
    ("sum_product", "three elements (`Sum`, `Product`)"),
    (
        "repr_conversions",
        "the element (`Repr::from`), representations",
    ),
    ("vartime", "both elements (`cmp`, `Debug`, `*_vartime`)"),
    (
        "extras_ref_ops",
        "both elements (`&a + &b`, `-`, `*`, `-&a`)",
    ),
    ("extras_div", "both elements (`/`, `/=`)"),
    (
        "extras_from_unsigned",
        "the integers (u8, u16, u32, usize, bool)",
    ),
    ("extras_from_u128", "the integer"),
    (
        "extras_from_signed",
        "the integers (i8, i16, i32, i64, isize)",
    ),
    ("extras_from_i128", "the integer"),
    ("extras_hash", "the element"),
    ("extras_display", "the element (`Display`, hexadecimal)"),
    ("extras_from_decimal", "the decimal digits"),
    ("extras_from_str", "the decimal digits (`FromStr`)"),
    ("extras_from_canonical_limbs", "the limbs"),
];

/// The exponent of the `pow` rows: four words, so the loop runs 256 times.
const EXPONENT: [u64; 4] = [0x2545_f491_4f6c_dd1du64; 4];

/// The seed of the `random` row: its first candidate is rejected in `fr` and `fq` (two
/// rounds in `fr`, three in `fq`).
const RANDOM_SEED: u64 = 0x5f0e;

/// Runs `op` on `secret` with every byte of `secret` undefined, and hands back its result
/// with every byte defined again.
fn measure<T, R>(mut secret: T, op: impl FnOnce(T) -> R) -> R {
    mark_secret(&mut secret);
    let mut out = op(black_box(secret));
    declassify(&mut out);
    black_box(out)
}

fn hex(bytes: &[u8]) -> String {
    use std::fmt::Write;
    bytes.iter().fold(String::new(), |mut out, b| {
        let _ = write!(out, "{b:02x}");
        out
    })
}

fn element<F: PrimeField>(x: &F) -> String {
    hex(x.to_repr().as_ref())
}

fn elements<F: PrimeField>(xs: &[F]) -> String {
    xs.iter().map(element).collect::<Vec<_>>().join(" ")
}

fn one_f<F: PrimeField>() -> F {
    F::ONE
}

/// The input of the `from_bytes_*` rows.
fn input_bytes() -> [u8; 64] {
    let mut bytes = [0u8; 64];
    for (i, b) in bytes.iter_mut().enumerate() {
        *b = (i as u8).wrapping_mul(0x9d) ^ 0x5a;
    }
    bytes
}

fn choice(c: Choice) -> String {
    c.unwrap_u8().to_string()
}

fn option<F: PrimeField>(x: CtOption<F>) -> String {
    let is_some = x.is_some().unwrap_u8();
    format!("{is_some} {}", element(&x.unwrap_or(F::ZERO)))
}

#[inline(never)]
fn taken() -> u8 {
    black_box(1)
}

/// SplitMix64: every word it returns is computed from its state, so marking the state
/// marks everything `random` draws.
struct SplitMix(u64);

impl TryRng for SplitMix {
    type Error = Infallible;

    fn try_next_u32(&mut self) -> Result<u32, Infallible> {
        self.try_next_u64().map(|word| word as u32)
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

/// The companion's constructors, which are inherent `const fn`s of each field: `fields.rs`
/// implements this for every field by calling them.
pub trait Constructors: Sized {
    fn from_decimal(s: &str) -> Self;
    /// From the canonical value's limbs, least significant first.
    fn from_canonical_limbs(limbs: &[u64]) -> Self;
}

/// Runs `op` over the field `F` and describes its result.
// The companion's operators on borrowed elements are measured as written.
#[allow(clippy::op_ref)]
fn run<F>(op: &str) -> Option<String>
where
    F: PrimeField + PrimeFieldExtras + Constructors + Ord + Hash + std::str::FromStr,
    F: Display + LowerHex + UpperHex + Div<Output = F> + DivAssign + for<'r> Div<&'r F, Output = F>,
    F: for<'r> DivAssign<&'r F>,
    F: From<u8> + From<u16> + From<u32> + From<usize> + From<bool> + From<u128>,
    F: From<i8> + From<i16> + From<i32> + From<i64> + From<isize> + From<i128>,
    for<'a> &'a F: Add<&'a F, Output = F> + Sub<&'a F, Output = F> + Mul<&'a F, Output = F>,
    for<'a> &'a F: Neg<Output = F> + Div<&'a F, Output = F>,
    F::Repr: ConstantTimeEq + PartialEq + std::fmt::Debug + From<F> + for<'a> From<&'a F>,
{
    // Full-width values, made on defined data before anything is marked.
    let a = F::MULTIPLICATIVE_GENERATOR.pow_vartime([0x9e37_79b9_7f4a_7c15u64]);
    let b = F::MULTIPLICATIVE_GENERATOR.pow_vartime([0xbf58_476d_1ce4_e5b9u64]);
    let one = Choice::from(black_box(1u8));
    Some(match op {
        "control" => {
            let mut limb = black_box(0x5eed_u64);
            mark_secret(&mut limb);
            // A call on one side only, so the compiler cannot turn the branch into a select.
            let mut taken = if black_box(limb) & 1 == 1 { taken() } else { 0 };
            declassify(&mut taken);
            taken.to_string()
        }
        "conditional_select" => element(&measure((a, b, one), |(a, b, c)| {
            F::conditional_select(&a, &b, c)
        })),
        "repr_ct_eq" => choice(measure((a.to_repr(), b.to_repr()), |(x, y)| x.ct_eq(&y))),
        "ct_eq" => choice(measure((a, b), |(a, b)| a.ct_eq(&b))),
        "eq" => measure((a, b), |(a, b)| u8::from(a == b)).to_string(),
        "is_zero" => choice(measure(a, |a| a.is_zero())),
        "from_repr" => option(measure(a.to_repr(), F::from_repr)),
        "from_u64" => element(&measure(0xd1b5_4a32_d192_ed03u64, F::from)),
        "to_repr" => hex(measure(a, |a| a.to_repr()).as_ref()),
        "is_odd" => choice(measure(a, |a| a.is_odd())),
        "random" => element(&measure(SplitMix(RANDOM_SEED), |mut rng| {
            F::random(&mut rng)
        })),
        "add" => element(&measure((a, b), |(a, b)| a + b)),
        "sub" => element(&measure((a, b), |(a, b)| a - b)),
        "neg" => element(&measure(a, |a| -a)),
        "double" => element(&measure(a, |a| a.double())),
        "mul" => element(&measure((a, b), |(a, b)| a * b)),
        "square" => element(&measure(a, |a| a.square())),
        "invert" => option(measure(a, |a| a.invert())),
        "batch_invert" => {
            let (all_nonzero, xs) =
                measure([a, F::ZERO, b], |mut xs| (batch_invert_array(&mut xs), xs));
            format!(
                "{} {}",
                choice(all_nonzero),
                xs.iter().map(element).collect::<Vec<_>>().join(" ")
            )
        }
        "sqrt" => option(measure(a.square(), |a| a.sqrt())),
        "sqrt_ratio" => {
            let (is_square, root) = measure((a, b), |(a, b)| F::sqrt_ratio(&a, &b));
            format!("{} {}", choice(is_square), element(&root))
        }
        "pow_exponent" => element(&measure(EXPONENT, |e| a.pow(e))),
        "pow" => element(&measure((a, EXPONENT), |(a, e)| a.pow(e))),
        "sum_of_products" => {
            let mut xs = [a; 16];
            let mut ys = [b; 16];
            for i in 1..16 {
                xs[i] = xs[i - 1] * b;
                ys[i] = ys[i - 1] + a;
            }
            element(&measure((xs, ys), |(xs, ys)| F::sum_of_products(&xs, &ys)))
        }
        "from_bytes_be" => element(&measure(input_bytes(), |bytes| {
            from_bytes_mod_order::<F>(&bytes, Endianness::Big)
        })),
        "from_bytes_le" => element(&measure(input_bytes(), |bytes| {
            from_bytes_mod_order::<F>(&bytes, Endianness::Little)
        })),
        // The count of set bits, summed without a branch.
        "le_bits" => measure(a, |a| le_bits(&a).map(u32::from).sum::<u32>()).to_string(),
        "assign_ops" => elements(&measure((a, b), |(a, b)| {
            let (mut x, mut y, mut z) = (a, a, a);
            x += b;
            y -= b;
            z *= b;
            [x, y, z]
        })),
        "sum_product" => elements(&measure([a, b, one_f::<F>() + a], |xs| {
            [
                xs.iter().sum::<F>(),
                xs.into_iter().sum::<F>(),
                xs.iter().product::<F>(),
                xs.into_iter().product::<F>(),
            ]
        })),
        "repr_conversions" => {
            let (by_value, by_ref, same) = measure((a, b.to_repr()), |(a, r)| {
                let (x, y) = (F::Repr::from(a), F::Repr::from(&a));
                (x, y, u8::from(x == r))
            });
            format!("{} {} {same}", hex(by_value.as_ref()), hex(by_ref.as_ref()))
        }
        // Variable time by contract: measured for the addresses, and so that a new branch in
        // them shows against the baseline.
        "vartime" => {
            let (order, from_repr, power, zero, debug) =
                measure((a, b, a.to_repr()), |(a, b, r)| {
                    (
                        a.cmp(&b) as i8,
                        F::from_repr_vartime(r),
                        a.pow_vartime(EXPONENT),
                        a.is_zero_vartime(),
                        format!("{a:?} {r:?}").len(),
                    )
                });
            format!(
                "{order} {} {} {zero} {debug}",
                from_repr.map_or_else(String::new, |x| element(&x)),
                element(&power)
            )
        }
        "extras_ref_ops" => elements(&measure((a, b), |(a, b)| [&a + &b, &a - &b, &a * &b, -&a])),
        "extras_div" => elements(&measure((a, b), |(a, b)| {
            let (mut x, mut y) = (a, a);
            x /= b;
            y /= &b;
            [a / b, a / &b, &a / &b, x, y]
        })),
        "extras_from_unsigned" => elements(&measure(
            (
                0xd1u8,
                0xd1b5u16,
                0xd1b5_4a32u32,
                0xd1b5_4a32_d192_ed03usize,
                true,
            ),
            |(a, b, c, d, e)| [F::from(a), F::from(b), F::from(c), F::from(d), F::from(e)],
        )),
        "extras_from_u128" => element(&measure(u128::MAX / 3, F::from)),
        "extras_from_signed" => elements(&measure(
            (
                -0x51i8,
                -0x51b5i16,
                -0x51b5_4a32i32,
                -0x51b5_4a32_d192_ed03i64,
                0x51b5isize,
            ),
            |(a, b, c, d, e)| [F::from(a), F::from(b), F::from(c), F::from(d), F::from(e)],
        )),
        "extras_from_i128" => element(&measure(i128::MIN / 3, F::from)),
        "extras_hash" => measure(a, |a| {
            let mut state = DefaultHasher::new();
            a.hash(&mut state);
            state.finish()
        })
        .to_string(),
        "extras_display" => measure(a, |a| format!("{a} {a:x} {a:#X}").len()).to_string(),
        "extras_from_decimal" => {
            let digits = a.to_string();
            let mut text = [0u8; 200];
            text[..digits.len()].copy_from_slice(digits.as_bytes());
            element(&measure(text, |text| {
                F::from_decimal(std::str::from_utf8(&text[..digits.len()]).unwrap())
            }))
        }
        "extras_from_str" => {
            let digits = a.to_string();
            let mut text = [0u8; 200];
            text[..digits.len()].copy_from_slice(digits.as_bytes());
            element(&measure(text, |text| {
                let text = std::str::from_utf8(&text[..digits.len()]).unwrap();
                text.parse::<F>().ok().unwrap_or(F::ZERO)
            }))
        }
        "extras_from_canonical_limbs" => {
            let mut limbs = [0u64; 16];
            let repr = a.to_repr();
            let bytes = repr.as_ref();
            for (i, bit) in le_bits(&a).enumerate() {
                limbs[i / 64] |= u64::from(bit) << (i % 64);
            }
            let n = bytes.len().div_ceil(8).min(16);
            element(&measure(limbs, |limbs| {
                F::from_canonical_limbs(&limbs[..n])
            }))
        }
        _ => return None,
    })
}

/// Where the executable is mapped, read from `/proc/self/maps`: valgrind reports run-time
/// addresses, and `scripts/ct-check` subtracts this to name them from the debug info.
fn load_address() -> Option<u64> {
    let exe = std::env::current_exe().ok()?;
    let maps = std::fs::read_to_string("/proc/self/maps").ok()?;
    maps.lines().find_map(|line| {
        let mut fields = line.split_whitespace();
        let range = fields.next()?;
        let offset = fields.nth(1)?;
        let path = fields.nth(2)?;
        let start = range.split('-').next()?;
        (u64::from_str_radix(offset, 16) == Ok(0) && std::path::Path::new(path) == exe)
            .then(|| u64::from_str_radix(start, 16).ok())
            .flatten()
    })
}

fn usage() -> u8 {
    eprintln!("usage: zelvor-ct FIELD OP...   (under valgrind --tool=memcheck)");
    eprintln!("       zelvor-ct list            (the operations)");
    eprintln!("       zelvor-ct fields          (the fields)");
    2
}

/// Runs one operation and prints its result: the exit code.
fn run_one(field: &str, op: &str) -> u8 {
    match fields::run_on(field, op) {
        Some(Some(out)) => {
            match load_address() {
                Some(address) => println!("loaded at {address:#x}"),
                None => println!("loaded at an unknown address"),
            }
            println!("{field} {op}: {out}");
            0
        }
        _ => usage(),
    }
}

extern "C" {
    fn fork() -> i32;
    fn waitpid(pid: i32, status: *mut i32, options: i32) -> i32;
}

/// Runs each operation in a child process of its own, one after the other, and prints
/// `forked OP PID STATUS` after each: memcheck reports a site once per process, so every
/// operation needs a fresh one, and a fork is that without valgrind's start-up. With
/// `--xml-file=...%p...` each child writes its own report.
fn run_forked(field: &str, ops: &[String]) -> u8 {
    // Each operation once on defined data, which memcheck reports nothing of (`control` marks
    // its own limb, so it is left out), and nothing printed.
    memcheck::WARMING.store(true, Ordering::Relaxed);
    for op in ops.iter().filter(|op| *op != "control") {
        let _ = fields::run_on(field, op);
    }
    memcheck::WARMING.store(false, Ordering::Relaxed);
    for op in ops {
        // SAFETY: the process has one thread, so the child may run anything; it exits at the
        // end of its operation.
        let pid = unsafe { fork() };
        if pid == 0 {
            std::process::exit(i32::from(run_one(field, op)));
        }
        if pid < 0 {
            eprintln!("zelvor-ct: fork failed");
            return 3;
        }
        let mut status = 0;
        // SAFETY: `status` outlives the call, which writes only it.
        if unsafe { waitpid(pid, &mut status, 0) } != pid {
            eprintln!("zelvor-ct: waitpid failed");
            return 3;
        }
        println!("forked {op} {pid} {status}");
    }
    0
}

fn main() -> ExitCode {
    let args: Vec<String> = std::env::args().skip(1).collect();
    ExitCode::from(match args.as_slice() {
        [list] if list == "list" => {
            for (op, secret) in OPS {
                println!("{op}\t{secret}");
            }
            0
        }
        [list] if list == "fields" => {
            for f in fields::FIELDS {
                println!("{}\t{}\t{}\t{}", f.name, f.limbs, f.arithmetic, f.about);
            }
            0
        }
        [field, ops @ ..] if !ops.is_empty() => {
            if !running_on_valgrind() {
                eprintln!("zelvor-ct: not running under valgrind; nothing would be measured");
                3
            } else if let [op] = ops {
                run_one(field, op)
            } else {
                run_forked(field, ops)
            }
        }
        _ => usage(),
    })
}

#[cfg(test)]
mod tests {
    use super::*;

    // The addresses valgrind reports are turned into the binary's by this subtraction.
    #[test]
    fn load_address_is_where_this_binary_is_mapped() {
        let base = load_address().expect("the executable's mapping");
        let code = load_address as fn() -> Option<u64> as usize as u64;
        assert!(
            base <= code && code - base < 1 << 32,
            "{base:#x} vs {code:#x}"
        );
    }
}
