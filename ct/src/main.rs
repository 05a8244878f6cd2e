//! Runs one operation of a derived field on inputs marked secret for valgrind's memcheck.
//!
//! ```text
//! valgrind --tool=memcheck target/release/zelvor-ct FIELD OP
//! zelvor-ct list
//! ```
//!
//! FIELD is `fr` (4 limbs) or `fq` (6 limbs). The inputs are made on ordinary defined data,
//! then every byte of them (limbs, representation bytes, the selection choice) is marked
//! undefined, the operation runs once, and its result is marked defined again before it is
//! printed. Every "conditional jump or move depends on uninitialised value(s)" and every
//! "use of uninitialised value" memcheck reports in between is a branch or a memory address
//! that depends on the secret. `control` branches on a secret on purpose: a run where it
//! reports nothing means the marking did not take.
//!
//! Outside valgrind the binary refuses to run an operation, so a measurement can never pass
//! for want of a valgrind to measure with.

mod fields;
mod memcheck;

use std::hint::black_box;
use std::process::ExitCode;

use zelvor::helpers::{from_bytes_mod_order, le_bits, Endianness};
use zelvor::subtle::{Choice, ConstantTimeEq, CtOption};
use zelvor::PrimeField;

use fields::{Fq, Fr};
use memcheck::{declassify, mark_secret, running_on_valgrind};

/// The operations, with what is secret in each.
const OPS: &[(&str, &str)] = &[
    ("control", "one limb, branched on by the harness itself"),
    ("conditional_select", "both elements and the choice"),
    ("repr_ct_eq", "both representations"),
    ("ct_eq", "both elements"),
    ("is_zero", "the element"),
    ("from_repr", "the representation's bytes"),
    ("to_repr", "the element"),
    ("is_odd", "the element"),
    ("add", "both elements"),
    ("sub", "both elements"),
    ("neg", "the element"),
    ("double", "the element"),
    ("mul", "both elements"),
    ("square", "the element"),
    ("invert", "the element"),
    ("sqrt", "the element (a square)"),
    ("sqrt_ratio", "both elements"),
    ("pow", "the element and the exponent"),
    ("from_bytes_mod_order", "64 input bytes"),
    ("le_bits", "the element"),
];

/// Runs `op` on `secret` with every byte of `secret` undefined, and hands back its result
/// with every byte defined again.
fn measure<T, R>(mut secret: T, op: impl FnOnce(T) -> R) -> R {
    mark_secret(&mut secret);
    let mut out = op(black_box(secret));
    declassify(&mut out);
    black_box(out)
}

fn hex(bytes: &[u8]) -> String {
    bytes.iter().map(|b| format!("{b:02x}")).collect()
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
        "is_zero" => choice(measure(a, |a| a.is_zero())),
        "from_repr" => option(measure(a.to_repr(), F::from_repr)),
        "to_repr" => hex(measure(a, |a| a.to_repr()).as_ref()),
        "is_odd" => choice(measure(a, |a| a.is_odd())),
        "add" => element(&measure((a, b), |(a, b)| a + b)),
        "sub" => element(&measure((a, b), |(a, b)| a - b)),
        "neg" => element(&measure(a, |a| -a)),
        "double" => element(&measure(a, |a| a.double())),
        "mul" => element(&measure((a, b), |(a, b)| a * b)),
        "square" => element(&measure(a, |a| a.square())),
        "invert" => option(measure(a, |a| a.invert())),
        "sqrt" => option(measure(a.square(), |a| a.sqrt())),
        "sqrt_ratio" => {
            let (is_square, root) = measure((a, b), |(a, b)| F::sqrt_ratio(&a, &b));
            format!("{} {}", choice(is_square), element(&root))
        }
        "pow" => element(&measure((a, [0x2545_f491_4f6c_dd1du64; 4]), |(a, e)| {
            a.pow(e)
        })),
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

fn usage() -> ExitCode {
    eprintln!("usage: zelvor-ct fr|fq OP   (under valgrind --tool=memcheck)");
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
                "fr" => run::<Fr>(op),
                "fq" => run::<Fq>(op),
                _ => return usage(),
            };
            match out {
                Some(out) => {
                    println!("{field} {op}: {out}");
                    ExitCode::SUCCESS
                }
                None => usage(),
            }
        }
        _ => usage(),
    }
}
