//! Runs one operation of a derived field on inputs marked secret for valgrind's memcheck.
//!
//! ```text
//! valgrind --tool=memcheck target/release/zelvor-ct FIELD OP
//! zelvor-ct list
//! ```
//!
//! FIELD is `m61` (1 limb), `fr` (4 limbs) or `fq` (6 limbs). The inputs are made on ordinary defined data,
//! then every byte of them (limbs, representation bytes, the selection choice, exponents,
//! integers, the random generator's state) is marked undefined, the operation runs once,
//! and its result is marked defined again before it is printed. Every "conditional jump or
//! move depends on uninitialised value(s)" and every "use of uninitialised value" memcheck
//! reports in between is a branch or a memory address that depends on the secret. `control`
//! branches on a secret on purpose: a run where it reports nothing means the marking did not
//! take. Before the result, a run prints where the executable is loaded, so that the
//! addresses valgrind reports can be named from the debug info.
//!
//! Outside valgrind the binary refuses to run an operation, so a measurement can never pass
//! for want of a valgrind to measure with.

mod fields;
mod memcheck;

use std::convert::Infallible;
use std::hint::black_box;
use std::process::ExitCode;

use zelvor::helpers::{batch_invert_array, from_bytes_mod_order, le_bits, Endianness};
use zelvor::rand_core::TryRng;
use zelvor::subtle::{Choice, ConstantTimeEq, CtOption};
use zelvor::PrimeField;

use fields::{Fq, Fr, M61};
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
    ("from_bytes_mod_order", "64 input bytes"),
    ("le_bits", "the element"),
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

/// Runs `op` over the field `F` and describes its result.
fn run<F>(op: &str) -> Option<String>
where
    F: PrimeField,
    F::Repr: ConstantTimeEq,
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
        "from_bytes_mod_order" => {
            let mut bytes = [0u8; 64];
            for (i, b) in bytes.iter_mut().enumerate() {
                *b = (i as u8).wrapping_mul(0x9d) ^ 0x5a;
            }
            element(&measure(bytes, |bytes| {
                from_bytes_mod_order::<F>(&bytes, Endianness::Big)
            }))
        }
        // The count of set bits, summed without a branch.
        "le_bits" => measure(a, |a| le_bits(&a).map(u32::from).sum::<u32>()).to_string(),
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

fn usage() -> ExitCode {
    eprintln!("usage: zelvor-ct m61|fr|fq OP   (under valgrind --tool=memcheck)");
    eprintln!("       zelvor-ct list");
    ExitCode::from(2)
}

fn main() -> ExitCode {
    let args: Vec<String> = std::env::args().skip(1).collect();
    match args.as_slice() {
        [list] if list == "list" => {
            for (op, secret) in OPS {
                println!("{op}\t{secret}");
            }
            ExitCode::SUCCESS
        }
        [field, op] => {
            if !running_on_valgrind() {
                eprintln!("zelvor-ct: not running under valgrind; nothing would be measured");
                return ExitCode::from(3);
            }
            let out = match field.as_str() {
                "m61" => run::<M61>(op),
                "fr" => run::<Fr>(op),
                "fq" => run::<Fq>(op),
                _ => return usage(),
            };
            match out {
                Some(out) => {
                    match load_address() {
                        Some(address) => println!("loaded at {address:#x}"),
                        None => println!("loaded at an unknown address"),
                    }
                    println!("{field} {op}: {out}");
                    ExitCode::SUCCESS
                }
                None => usage(),
            }
        }
        _ => usage(),
    }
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
