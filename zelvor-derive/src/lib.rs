//! The `PrimeField` derive.
//!
//! The generator is the C++ core in `core/`, compiled into this crate by the build script.
//! This file only moves tokens across: it encodes the item in the wire format described in
//! `core/boundary/wire.hpp`, calls the core through its C ABI (`core/boundary/abi.hpp`), and rebuilds the
//! returned tokens with the spans it recorded, or turns a stop into the derive's panic.
//!
//! Most of an expansion is at the call site and comes back as source text, which the compiler
//! lexes in one call per text; only the tokens carrying the item's own spans (its name, a
//! compile error) and the groups around them are rebuilt one by one. Every token made here
//! crosses the compiler's proc-macro bridge, so that split is most of the shim's cost.
//!
//! The codec is written against `proc-macro2` so that the whole road can be tested outside
//! the compiler; inside it, `proc-macro2` wraps the compiler's own tokens.

use std::collections::HashMap;

use proc_macro2::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

/// Derive the `PrimeField` trait.
///
/// `#[derive(PrimeField)]` makes a one-field tuple struct over `[u64; N]` a complete prime-field
/// element type in Montgomery form: it implements the `Field` and `PrimeField` traits of the
/// `zelvor` crate, with every constant computed when the derive runs and the arithmetic unrolled
/// for N limbs. Use it through `zelvor` with its `derive` feature, which re-exports it as
/// `zelvor::PrimeField`; the generated code names `::zelvor`, so the crate that derives must
/// depend on `zelvor`.
///
/// ```
/// mod fr {
///     use zelvor::PrimeField;
///
///     /// The scalar field of BLS12-381.
///     #[derive(PrimeField)]
///     #[PrimeFieldModulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
///     #[PrimeFieldGenerator = "7"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct Fr([u64; 4]);
/// }
/// use fr::Fr;
/// use zelvor::{Field, PrimeField};
///
/// let x = Fr::from(5);
/// assert_eq!(x * x.invert().unwrap(), Fr::ONE);
/// assert_eq!(Fr::from_repr(x.to_repr()).unwrap(), x);
/// assert_eq!((Fr::NUM_BITS, Fr::S), (255, 32));
/// assert_eq!((-Fr::ONE).display().to_string(), "52435875175126190479447740508185965837690552500527637822603658699938581184512");
/// ```
///
/// # Attributes
///
/// All three are required. Each is a name-value attribute whose value is a string literal
/// (a raw string such as `r"7"` also serves):
///
/// | attribute | value |
/// |---|---|
/// | `#[PrimeFieldModulus = "…"]` | the modulus m in decimal: an odd number greater than 2, of at most 2111 bits (33 limbs, which hold every 2048-bit modulus) |
/// | `#[PrimeFieldGenerator = "…"]` | a generator g of the multiplicative group, in decimal; it must be a quadratic non-residue modulo m |
/// | `#[PrimeFieldReprEndianness = "…"]` | `"little"` or `"big"`, exactly so: the byte order of `to_repr` and `from_repr` |
///
/// A number is decimal digits with an optional leading `+`, leading zeros and `_` separators
/// allowed (`"+1_000_003"` is 1000003); a `-`, a `0x` prefix or a blank is an error. g need not
/// be below m; it is reduced (with a warning). Of two attributes with the same name the first
/// counts, and the second gets a warning. Other
/// attributes on the struct (doc comments, lints, other derives) are passed over, and doc
/// comments stay on the struct.
///
/// A composite m makes no field (`invert` and `sqrt` give wrong answers), and with a quadratic
/// residue g, `ROOT_OF_UNITY` is not a primitive 2^S-th root of unity and `sqrt` misses roots.
/// The derive still expands such parameters, with a compiler warning on the attribute's string
/// literal that says what to write instead: for a modulus that is not prime (naming a small
/// factor when there is one; then no other parameter warning, as a ring that is not a field has
/// no generator to suggest), a generator that is 0 modulo m or not below m, a generator that is
/// a quadratic residue, one that provably misses a subgroup (the derive checks only the 16
/// smallest primes below 1024 of m − 1, and stays quiet when they prove nothing), and a helper
/// attribute given twice. The warnings are the `deprecated` lint (``warning: use of deprecated
/// unit struct `_::PrimeFieldGenerator`: …``): `#[allow(deprecated)]` on the struct silences
/// them, `-D warnings` makes them errors, and cargo caps them in dependencies like any lint.
/// The derive's primality test is Baillie-PSW (trial division, the strong test to base 2, a
/// square test, the strong Lucas test), the one `zelvor-expand --explain FILE` (in the
/// repository) makes too; `--explain` also factors m − 1 further for the generator checks.
///
/// ## Choosing a generator
///
/// g must generate the multiplicative group: every non-zero element is a power of g, which holds
/// exactly when g^((m − 1) / q) ≠ 1 (mod m) for every prime q dividing m − 1. For q = 2 that
/// makes g a quadratic non-residue, which `sqrt` needs: `ROOT_OF_UNITY` is g^t (m − 1 = 2^S · t,
/// t odd), of order 2^S only then. Any such g below m serves; the smallest is the usual choice,
/// and the one both tools name:
///
/// - `zelvor-expand --explain FILE` factors m − 1 (its `m - 1` line), tries 2, 3, 4, … below
///   65536 against every prime factor and names the smallest generator on its `group` line
///   (``g generates the whole multiplicative group; the smallest generator is 7`` for Goldilocks
///   and 7). When it cannot factor m − 1 completely it checks g against every prime it found,
///   names no smallest generator, and a note says which part of m − 1 it left unchecked.
/// - The derive warns about a g it can show is wrong and names one to write: for Goldilocks and 4,
///   ``the generator 4 of Residue is a quadratic residue: ROOT_OF_UNITY does not have order 2^S
///   and sqrt misses roots; write `#[PrimeFieldGenerator = "7"]`, the smallest generator``. It
///   knows only the small primes of m − 1 and a cofactor that passes its primality test, so its
///   silence is no proof; where those do not make up m − 1 it suggests the smallest non-residue
///   that none of them rules out (for P-256 and 3 it suggests 6, which `--explain` proves the
///   smallest generator, and then suggests as such).
///
/// # The struct and its limb count
///
/// The struct must be a tuple struct with exactly one field, `[u64; N]`, written with an integer
/// literal N and without a visibility (the struct itself may have any). N is the smallest limb
/// count with 2^(64·N) ≥ 2m: an element keeps one bit free above the modulus, so that a sum of
/// two elements fits in the limbs before it is reduced. So a modulus whose bit length is a
/// multiple of 64 needs one limb more than its bits suggest:
///
/// | modulus | bits | N |
/// |---|---|---|
/// | 2^61 − 1 | 61 | 1 |
/// | Goldilocks, 2^64 − 2^32 + 1 | 64 | 2 |
/// | 2^255 − 19; the BLS12-381 scalar field | 255 | 4 |
/// | the secp256k1 base field | 256 | 5 |
/// | the BLS12-381 base field | 381 | 6 |
/// | the largest accepted | 2111 | 33 |
///
/// Any other N is a compile error that names the right one (`The given modulus requires 5
/// limbs.`).
///
/// # What the derive generates
///
/// Next to the struct, in the same module, it emits:
///
/// - sixteen private items at module level: the type aliases `REPR_BYTES` and `REPR_BITS`
///   (`[u8; 8N]`) and the constants `MODULUS` (m as bytes), `MODULUS_LIMBS`, `MODULUS_STR`,
///   `MODULUS_BITS`, `REPR_SHAVE_BITS`, `R`, `R2`, `INV`, `TWO_INV`, `GENERATOR`, `S`,
///   `ROOT_OF_UNITY`, `ROOT_OF_UNITY_INV` and `DELTA`. The module's own code sees them; use the
///   trait constants (`Fr::S`, `Fr::ROOT_OF_UNITY`, …) instead, which are the same values.
/// - the representation type `pub struct <Name>Repr(pub [u8; 8N])` (`FrRepr` for `Fr`), the
///   trait's `Repr`, always `pub` and without documentation. It implements `Copy`, `Clone`,
///   `Default` (all zeros), `PartialEq`, `Eq`, subtle's `ConstantTimeEq`, `Debug` (`0x` and 16N
///   hex digits), `AsRef<[u8]>`, `AsMut<[u8]>`, and `From<Name>` and `From<&Name>`.
/// - on the element type: `Copy`, `Clone`, `Default` (zero), `PartialEq`, `Eq`,
///   `ConstantTimeEq`, `ConditionallySelectable`, `Debug` (`Fr(0x…)`: the canonical value in 16N
///   hex digits), `Ord` and `PartialOrd` (by canonical value), `From<u64>`, `Neg`, `Add`, `Sub`
///   and `Mul` with an owned or borrowed right operand and their `…Assign` forms, `Sum` and
///   `Product` over items that borrow as the element, and zelvor's `Field` and `PrimeField`.
/// - private inherent methods: `cmp_native`, `is_valid`, `add_nocarry`, `sub_noborrow`, `reduce`
///   and `mont_reduce`.
///
/// `zelvor-expand FILE` prints the whole expansion of a file's derives.
///
/// The companion derive [`PrimeFieldExtras`](derive@PrimeFieldExtras), named beside this one,
/// adds what this one leaves out: constructors for `const` items, `Display` and hex formatting,
/// `Hash`, operators on two borrowed elements, division, conversions from every integer type,
/// and serde and zeroize implementations that follow `zelvor`'s features.
///
/// ## What not to derive, and what may be derived
///
/// Do not derive or implement any of the traits above yourself: `#[derive(Clone, Copy,
/// PrimeField)]` fails with "conflicting implementations of trait `Clone`", and so do
/// `Default`, `PartialEq`, `Eq`, `Debug`, `PartialOrd` and `Ord`:
///
/// ```compile_fail,E0119
/// #[derive(zelvor::PrimeField, Clone, Copy)]
/// #[PrimeFieldModulus = "97"]
/// #[PrimeFieldGenerator = "5"]
/// #[PrimeFieldReprEndianness = "little"]
/// struct F97([u64; 1]);
/// ```
///
/// Inherent methods of your own named like the six private ones clash too. Other traits are yours to add.
/// `#[derive(PrimeFieldExtras)]` implements `Hash` from the canonical bytes. `Hash` can also
/// be derived: it hashes the Montgomery limbs, which every operation leaves below m, so they are
/// canonical and equal elements hash equally. Clippy's `derived_hash_with_manual_eq` lint, an
/// error by default, cannot see that; allow it on the struct:
///
/// ```
/// mod f97 {
///     #[derive(zelvor::PrimeField, Hash)]
///     #[allow(clippy::derived_hash_with_manual_eq)]
///     #[PrimeFieldModulus = "97"]
///     #[PrimeFieldGenerator = "5"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct F97([u64; 1]);
/// }
/// use f97::F97;
/// use std::collections::HashSet;
/// use std::hash::{BuildHasher, RandomState};
///
/// // 15 reached three ways: a product, a reduction of 112, and -82.
/// let fifteen = [F97::from(3) * F97::from(5), F97::from(112), -F97::from(82)];
/// let hasher = RandomState::new();
/// assert!(fifteen.iter().all(|x| hasher.hash_one(x) == hasher.hash_one(fifteen[0])));
/// assert_eq!(fifteen.iter().collect::<HashSet<_>>().len(), 1);
/// ```
///
/// # One field per module
///
/// Because the constants above are module-level items with fixed names, two derives in one
/// module define each of them twice; the build fails with dozens of errors, the first "the name
/// `REPR_BYTES` is defined multiple times". Give each field a module of its own (and keep
/// your own items called `R`, `S`, `INV`, … out of it), then re-export the element type:
///
/// ```compile_fail,E0428
/// mod fields {
///     #[derive(zelvor::PrimeField)]
///     #[PrimeFieldModulus = "97"]
///     #[PrimeFieldGenerator = "5"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct F97([u64; 1]);
///
///     #[derive(zelvor::PrimeField)]
///     #[PrimeFieldModulus = "101"]
///     #[PrimeFieldGenerator = "2"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct F101([u64; 1]);
/// }
/// ```
///
/// ```
/// mod f97 {
///     #[derive(zelvor::PrimeField)]
///     #[PrimeFieldModulus = "97"]
///     #[PrimeFieldGenerator = "5"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct F97([u64; 1]);
/// }
/// mod f101 {
///     #[derive(zelvor::PrimeField)]
///     #[PrimeFieldModulus = "101"]
///     #[PrimeFieldGenerator = "2"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct F101([u64; 1]);
/// }
/// pub use f101::F101;
/// pub use f97::F97;
/// # fn main() {}
/// ```
///
/// # `missing_docs`
///
/// The generated `pub struct <Name>Repr` has no documentation, so a crate with
/// `#![deny(missing_docs)]` that exports it fails with "missing documentation for a struct",
/// pointing at the derive. Put the field in a private module and re-export only the element
/// type, as above (the representation stays usable as `<Fr as PrimeField>::Repr`); or allow the
/// lint on the public module that holds the field:
///
/// ```
/// #![deny(missing_docs)]
/// //! A crate that documents everything it exports.
///
/// mod fr {
///     /// The scalar field of BLS12-381.
///     #[derive(zelvor::PrimeField)]
///     #[PrimeFieldModulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
///     #[PrimeFieldGenerator = "7"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct Fr([u64; 4]);
/// }
/// pub use fr::Fr;
///
/// /// The Goldilocks field, with its representation type `GoldilocksRepr`.
/// #[allow(missing_docs)]
/// pub mod goldilocks {
///     /// 2^64 − 2^32 + 1.
///     #[derive(zelvor::PrimeField)]
///     #[PrimeFieldModulus = "18446744069414584321"]
///     #[PrimeFieldGenerator = "7"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct Goldilocks([u64; 2]);
/// }
/// # fn main() {}
/// ```
///
/// # Random elements
///
/// `Field::random` takes any infallible generator of rand_core 0.10, such as `rand` 0.10's
/// `rand::rng()`; `Field::try_from_rng` takes any `TryRng` and hands back its error. An element
/// is drawn uniformly, by rejecting candidates at or above m.
///
/// ```
/// # mod fr {
/// #     #[derive(zelvor::PrimeField)]
/// #     #[PrimeFieldModulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
/// #     #[PrimeFieldGenerator = "7"]
/// #     #[PrimeFieldReprEndianness = "little"]
/// #     pub struct Fr([u64; 4]);
/// # }
/// # use fr::Fr;
/// use rand::rngs::{StdRng, SysRng};
/// use rand::SeedableRng;
/// use zelvor::Field;
///
/// # fn main() -> Result<(), rand::rngs::SysError> {
/// let x = Fr::random(&mut rand::rng());
/// // The operating system's generator can fail; try_from_rng returns its error.
/// let y = Fr::try_from_rng(&mut SysRng)?;
/// // A seeded generator gives the same element every run.
/// let z = Fr::random(&mut StdRng::seed_from_u64(7));
/// assert_eq!(z, Fr::random(&mut StdRng::seed_from_u64(7)));
/// # let _ = (x, y);
/// # Ok(())
/// # }
/// ```
///
/// # Byte orders
///
/// `to_repr` gives 8N bytes holding the canonical value (below m) in the attribute's order:
/// `"little"` puts the least significant byte first, `"big"` the most significant. `from_repr`
/// reads the same layout and rejects values at or above m. Arithmetic does not depend on the
/// order.
///
/// ```
/// mod little {
///     #[derive(zelvor::PrimeField)]
///     #[PrimeFieldModulus = "18446744069414584321"]
///     #[PrimeFieldGenerator = "7"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct Goldilocks([u64; 2]);
/// }
/// mod big {
///     #[derive(zelvor::PrimeField)]
///     #[PrimeFieldModulus = "18446744069414584321"]
///     #[PrimeFieldGenerator = "7"]
///     #[PrimeFieldReprEndianness = "big"]
///     pub struct Goldilocks([u64; 2]);
/// }
/// use zelvor::{Field, PrimeField};
///
/// let mut bytes = [0u8; 16];
/// bytes[..2].copy_from_slice(&[0x02, 0x01]);
/// assert_eq!(little::Goldilocks::from(0x0102).to_repr().0, bytes);
/// bytes.reverse();
/// assert_eq!(big::Goldilocks::from(0x0102).to_repr().0, bytes);
/// // m itself is not an element.
/// let m = big::GoldilocksRepr(18446744069414584321u128.to_be_bytes());
/// assert!(bool::from(big::Goldilocks::from_repr(m).is_none()));
/// ```
///
/// # Printing
///
/// `x.display()` (from `PrimeField`) prints the canonical value in decimal with `{}` and in
/// hexadecimal with `{:x}`; `{:?}` prints the struct's name and the value in fixed-width hex.
/// With `#[derive(PrimeFieldExtras)]` the element itself implements `Display`, `LowerHex` and
/// `UpperHex` the same way.
///
/// # Stops and compile errors
///
/// A missing or malformed attribute stops the derive: the compiler reports "proc-macro derive
/// panicked" on the derive, with one of these messages:
///
/// - `Please supply a PrimeFieldModulus attribute` (likewise `PrimeFieldGenerator` and
///   `PrimeFieldReprEndianness`)
/// - `attribute PrimeFieldModulus should be a string` (for `#[PrimeFieldModulus = 7]`, a list or
///   a bare path)
/// - `PrimeFieldModulus should be a number: invalid digit found in string`, or `…: cannot parse
///   integer from empty string` (likewise `PrimeFieldGenerator`)
/// - `PrimeFieldReprEndianness should be 'big' or 'little': ()`
/// - `PrimeFieldModulus must be an odd number greater than 2`
/// - `PrimeFieldModulus is too large: at most 2111 bits are supported` (a larger modulus makes
///   an expansion whose debug info overflows the compiler's stack), and
///   `PrimeFieldGenerator is too large: at most 4096 bits are supported`
///
/// A struct of the wrong shape gets a compile error on the piece of the code to change, and
/// nothing is generated:
///
/// - `PrimeField derive only works for structs.`
/// - ``The struct must contain an array of limbs. Change this to `Fp([u64; 4])` ``
/// - ``The inner field must be an array of limbs. Change this to `[u64; 4]` ``
/// - ``PrimeField derive requires 64-bit limbs. Change this to `[u64; 4]``
/// - ``To derive PrimeField, change this to `[u64; 4]`.`` (the length must be an integer
///   literal)
/// - `The given modulus requires 4 limbs.`
/// - `Field must not be public.`
/// - ``PrimeField derive does not support generic parameters or a where clause. Change this to
///   `struct Fp([u64; 4]);` `` (on the generics)
/// - ``PrimeField derive does not support `#[repr(packed)]`: the limbs must stay aligned.
///   Remove `packed` from this attribute.``
///
/// # Security
///
/// Derived fields are **not** constant time. The repository's `SECURITY.md` says which
/// operations are branch-free on secret values, as measured, which branch and where, and how
/// that was measured; read it before using a derived field with secret values.
#[proc_macro_derive(
    PrimeField,
    attributes(
        PrimeFieldModulus,
        PrimeFieldGenerator,
        PrimeFieldReprEndianness,
        PrimeFieldArithmetic
    )
)]
pub fn prime_field(input: proc_macro::TokenStream) -> proc_macro::TokenStream {
    match expand(input.into()) {
        Ok(output) => output.into(),
        Err(message) => panic!("{}", message),
    }
}

/// Derive the companion items of a `PrimeField` type.
///
/// `#[derive(PrimeField, PrimeFieldExtras)]` adds to a field type what the Rust number types have
/// and `#[derive(PrimeField)]` leaves out: constructors for `const` items, `Display` and hex
/// formatting, `Hash`, the operators on two borrowed elements, division, conversions from every
/// integer type, and serde and zeroize support that follows `zelvor`'s features. It reads the same
/// three attributes, from the same struct; `PrimeField` alone emits exactly what it always did.
/// Use it through `zelvor` with its `derive` feature, as `zelvor::PrimeFieldExtras`.
///
/// ```
/// use std::collections::HashSet;
/// use zelvor::derive::zeroize::Zeroize;
/// use zelvor::helpers::{is_square, legendre};
/// use zelvor::{Field, PrimeField};
///
/// mod fr {
///     /// The scalar field of BLS12-381.
///     #[derive(zelvor::PrimeField, zelvor::PrimeFieldExtras)]
///     #[PrimeFieldModulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
///     #[PrimeFieldGenerator = "7"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct Fr([u64; 4]);
/// }
/// use fr::Fr;
///
/// // Built at compile time; a bad digit or a value not below m is a compile error.
/// const FOUR: Fr = Fr::from_decimal("4");
/// const MINUS_ONE: Fr =
///     Fr::from_decimal("52435875175126190479447740508185965837690552500527637822603658699938581184512");
/// static FIVE: Fr = Fr::from_canonical_limbs([5, 0, 0, 0]);
///
/// fn main() {
///     assert_eq!(FOUR, Fr::from_str_vartime("4").unwrap());
///
///     // Display, LowerHex and UpperHex print the canonical value.
///     assert_eq!(format!("{FOUR} {:x} {:#X}", Fr::from(255u8), Fr::from(255u8)), "4 ff 0xFF");
///     assert_eq!(MINUS_ONE.to_string(), (-Fr::ONE).display().to_string());
///
///     // Hash agrees with Eq.
///     let set: HashSet<Fr> = [FOUR, Fr::from(2u32).square()].into_iter().collect();
///     assert_eq!(set.len(), 1);
///
///     // Operators on borrowed elements, and division by the inverse.
///     let (a, b) = (&FIVE, &FOUR);
///     assert_eq!(a + b, Fr::from(9u16));
///     assert_eq!(-a, Fr::from(-5i64));
///     assert_eq!(a * b / b, FIVE);
///     let mut c = FIVE;
///     c /= b;
///     assert_eq!(c * b, FIVE);
///     assert!(std::panic::catch_unwind(|| FOUR / Fr::ZERO).is_err());
///
///     // Every integer type; a negative value v is m - |v|.
///     assert_eq!(Fr::from(-1i8), MINUS_ONE);
///     assert_eq!(Fr::from(true) + Fr::from(1usize), Fr::from(2u128));
///
///     // zelvor's Legendre symbol, for any prime field.
///     assert_eq!(legendre(&FOUR), 1);
///     assert!(!bool::from(is_square(&Fr::MULTIPLICATIVE_GENERATOR)));
///
///     // serde (zelvor's `serde` feature) on the type, so collections and options just work.
///     let json = serde_json::to_string(&vec![Some(FOUR), None]).unwrap();
///     assert_eq!(serde_json::from_str::<Vec<Option<Fr>>>(&json).unwrap(), [Some(FOUR), None]);
///
///     // Zeroize (zelvor's `zeroize` feature).
///     let mut secret = FIVE;
///     secret.zeroize();
///     assert_eq!(secret, Fr::ZERO);
/// }
/// ```
///
/// The example needs `zelvor = { version = "0.1", features = ["derive", "serde", "zeroize"] }`
/// and `serde_json`; the crate that derives names neither `serde` nor `zeroize`.
///
/// # What it generates
///
/// | item | what it does |
/// |---|---|
/// | `pub const fn from_decimal(s: &str) -> Self` | the element whose canonical value is the decimal number `s`: digits, `_` after the first digit, an optional leading `+` (as `PrimeFieldModulus` is written) |
/// | `pub const fn from_canonical_limbs(limbs: [u64; N]) -> Self` | the element whose canonical value has these limbs, least significant first |
/// | `Display`, `LowerHex`, `UpperHex` | the canonical value, as `x.display()` prints it: decimal, and hex without leading zeros (`{:#x}` adds `0x`); width, fill and alignment work |
/// | `Hash` | hashes the canonical bytes, so equal elements hash alike and `HashMap`/`HashSet` work |
/// | `Add`, `Sub`, `Mul` for `&T op &T`, `Neg` for `&T` | the owned operators, on borrowed operands |
/// | `Div` (`T / T`, `T / &T`, `&T / &T`) and `DivAssign` (`T`, `&T`) | multiplication by the inverse; **panics** with "attempt to divide a field element by zero" when the divisor is zero |
/// | `From<u8>`, `From<u16>`, `From<u32>`, `From<u128>`, `From<usize>`, `From<bool>`, `From<i8>` … `From<i128>`, `From<isize>` | the integer reduced modulo m; a negative v gives m − (\|v\| mod m), exactly, whatever m's size |
/// | `Serialize`, `Deserialize` | with `zelvor`'s `serde` feature: the format of `zelvor::serde::canonical` (hex text in human-readable formats, a fixed-length byte tuple in binary ones) and its rejections: a value not below m is an error, never reduced |
/// | `Zeroize` | with `zelvor`'s `zeroize` feature: overwrites the limbs, as `zeroize` does an array |
/// | `impl zelvor::derive::extras::PrimeFieldExtras` | a marker the other items are written against |
///
/// With `From` for every integer type, the integer literal of `Fr::from(5)` takes the
/// compiler's default type, `i32`, instead of `u64`: the value is the same wherever it fits,
/// but write the suffix for a larger one (`Fr::from(1u64 << 40)`).
///
/// `From<u64>`, `Sum` and `Product` (over owned and borrowed elements) already come from
/// `PrimeField`. The Legendre symbol and a square test need no derive: `zelvor::helpers::legendre`
/// and `zelvor::helpers::is_square` work for every prime field.
///
/// # The constant constructors
///
/// Both are `const fn`, for `const` and `static` items, and convert to Montgomery form with
/// constants the derive computed. In a `const` item a bad input is a compile error whose message
/// says what is wrong; at run time the same input panics with that message:
///
/// | input | message |
/// |---|---|
/// | `""` or `"+"` | cannot parse integer from empty string |
/// | any character but a digit (after the `+`) and `_`, or a `_` first | invalid digit found in string |
/// | a value not below m | the number is not below the field's modulus |
///
/// ```compile_fail,E0080
/// mod f97 {
///     #[derive(zelvor::PrimeField, zelvor::PrimeFieldExtras)]
///     #[PrimeFieldModulus = "97"]
///     #[PrimeFieldGenerator = "5"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct F97([u64; 1]);
/// }
/// const M: f97::F97 = f97::F97::from_decimal("97");
/// ```
///
/// They take time that depends on their input: build secret elements with `from_repr` instead.
///
/// # Leaving items out
///
/// A type that already implements one of these (or has an inherent method of the same name) lists
/// it in `#[PrimeFieldExtrasSkip = "..."]`, comma-separated: `from_decimal`,
/// `from_canonical_limbs`, `Display`, `LowerHex`, `UpperHex`, `Hash`, `Add`, `Sub`, `Mul`, `Neg`,
/// `Div`, `DivAssign`, `From` (every conversion) or one `From<u8>` … `From<isize>`, `Serialize`,
/// `Deserialize`, `Zeroize`. Any other name is a compile error on the attribute's string, and so is
/// a second `PrimeFieldExtrasSkip`.
///
/// ```
/// mod f97 {
///     use std::fmt;
///
///     #[derive(zelvor::PrimeField, zelvor::PrimeFieldExtras)]
///     #[PrimeFieldModulus = "97"]
///     #[PrimeFieldGenerator = "5"]
///     #[PrimeFieldReprEndianness = "little"]
///     #[PrimeFieldExtrasSkip = "Display, From<bool>"]
///     pub struct F97([u64; 1]);
///
///     impl fmt::Display for F97 {
///         fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
///             write!(f, "{:x} (mod 97)", self)
///         }
///     }
/// }
/// assert_eq!(f97::F97::from(-1i8).to_string(), "60 (mod 97)");
/// ```
///
/// # Errors
///
/// - Without `#[derive(PrimeField)]` on the same struct there is one error, at
///   `PrimeFieldExtras`: ``the trait bound `F97: PrimeField` is not satisfied``, required by the
///   marker.
/// - Where the main derive stops (a missing or malformed attribute), the companion adds nothing:
///   the main derive's message is the one error. Where the struct has the wrong shape, both give
///   the same compile error at the same place, which the compiler shows once.
/// - A `PrimeFieldExtrasSkip` that is not a string stops the derive with "attribute
///   PrimeFieldExtrasSkip should be a string".
///
/// `zelvor-expand FILE` prints the companion's expansion after the main derive's.
///
/// # Security
///
/// Nothing here is constant time: the items are written over the field's own operations (see
/// `PrimeField`'s page), and division, the constant constructors and formatting branch on their
/// inputs besides.
#[proc_macro_derive(
    PrimeFieldExtras,
    attributes(
        PrimeFieldModulus,
        PrimeFieldGenerator,
        PrimeFieldReprEndianness,
        PrimeFieldArithmetic,
        PrimeFieldExtrasSkip
    )
)]
pub fn prime_field_extras(input: proc_macro::TokenStream) -> proc_macro::TokenStream {
    match expand_with(input.into(), ffi::zelvor_core_prime_field_extras) {
        Ok(output) => output.into(),
        Err(message) => panic!("{}", message),
    }
}

/// The wire format's constants, kept in step with `core/boundary/wire.hpp`, which describes the format.
mod wire {
    pub const MAGIC: &[u8; 4] = b"ZLVR";
    pub const VERSION: u32 = 3;
    pub const MAX_DEPTH: usize = 512;

    pub const KIND_IDENT: u8 = 0;
    pub const KIND_PUNCT: u8 = 1;
    pub const KIND_LITERAL: u8 = 2;
    pub const KIND_GROUP: u8 = 3;
    /// Results only: source text standing for call-site tokens.
    pub const KIND_TEXT: u8 = 4;

    pub const DELIM_PAREN: u8 = 0;
    pub const DELIM_BRACE: u8 = 1;
    pub const DELIM_BRACKET: u8 = 2;
    pub const DELIM_NONE: u8 = 3;

    pub const SPACING_ALONE: u8 = 0;
    pub const SPACING_JOINT: u8 = 1;

    pub const STATUS_TOKENS: u8 = 0;
    pub const STATUS_STOP: u8 = 1;

    /// The levels of the notes after an expansion's tokens, which the shim passes over.
    pub const NOTE_ERROR: u8 = 0;
    pub const NOTE_WARNING: u8 = 1;

    /// Span id of the derive's call site; id i + 1 is the i-th recorded span.
    pub const CALL_SITE: u32 = 0;
}

mod ffi {
    extern "C" {
        pub fn zelvor_core_prime_field(
            input: *const u8,
            input_len: usize,
            output_len: *mut usize,
        ) -> *mut u8;
        pub fn zelvor_core_prime_field_extras(
            input: *const u8,
            input_len: usize,
            output_len: *mut usize,
        ) -> *mut u8;
        pub fn zelvor_core_free(buffer: *mut u8, len: usize);
    }
}

/// One entry of the core's C ABI: wire-encoded input in, a result buffer of the core's out.
type Entry = unsafe extern "C" fn(*const u8, usize, *mut usize) -> *mut u8;

/// One `PrimeField` derive invocation: `Err` holds the exact panic message (a stop's message,
/// or an internal error of the boundary itself).
fn expand(input: TokenStream) -> Result<TokenStream, String> {
    expand_with(input, ffi::zelvor_core_prime_field)
}

/// One invocation of the derive behind `entry`.
fn expand_with(input: TokenStream, entry: Entry) -> Result<TokenStream, String> {
    let mut spans = Vec::new();
    let buffer = encode(input, &mut spans);
    let mut output_len = 0usize;
    // SAFETY: `entry` is one of the core's entries, which read exactly `buffer.len()` bytes and
    // write `output_len`; they never unwind (every exception is caught on the core's side).
    let output = unsafe { entry(buffer.as_ptr(), buffer.len(), &mut output_len) };
    if output.is_null() {
        return Err("zelvor-derive internal error: the generator ran out of memory".to_owned());
    }
    let result = {
        // SAFETY: a non-null result points at `output_len` initialised bytes owned by the core
        // until `zelvor_core_free`, which runs only after the slice is last used.
        let bytes = unsafe { std::slice::from_raw_parts(output, output_len) };
        decode_result(bytes, &spans)
    };
    // SAFETY: the buffer came from `entry` with this length and is freed once.
    unsafe { ffi::zelvor_core_free(output, output_len) };
    match result {
        Ok(Outcome::Tokens(tokens)) => Ok(tokens),
        Ok(Outcome::Stop(message)) => Err(message),
        Err(malformed) => Err(format!(
            "zelvor-derive internal error: malformed result from the generator: {malformed}"
        )),
    }
}

/// The input buffer: header and the item's tokens; every token's span is pushed to `spans`.
fn encode(input: TokenStream, spans: &mut Vec<Span>) -> Vec<u8> {
    let mut out = Vec::with_capacity(1024);
    out.extend_from_slice(wire::MAGIC);
    out.extend_from_slice(&wire::VERSION.to_le_bytes());
    encode_stream(input, spans, &mut out, 0);
    out
}

fn encode_stream(stream: TokenStream, spans: &mut Vec<Span>, out: &mut Vec<u8>, depth: usize) {
    // Deeper than the core accepts: the walk stops at an empty stream, which the core refuses
    // with its message about the item, so that the text has one source.
    if depth > wire::MAX_DEPTH {
        out.extend_from_slice(&0u32.to_le_bytes());
        return;
    }
    // The count is patched in once the stream has been walked.
    let count_at = out.len();
    out.extend_from_slice(&[0; 4]);
    let mut count = 0u32;
    for tree in stream {
        count += 1;
        spans.push(tree.span());
        let id = u32::try_from(spans.len()).expect("fewer than 2^32 tokens");
        match tree {
            TokenTree::Ident(ident) => {
                out.push(wire::KIND_IDENT);
                out.extend_from_slice(&id.to_le_bytes());
                let text = ident.to_string();
                let (raw, name) = match text.strip_prefix("r#") {
                    Some(name) => (1, name),
                    None => (0, text.as_str()),
                };
                out.push(raw);
                push_text(out, name);
            }
            TokenTree::Punct(punct) => {
                out.push(wire::KIND_PUNCT);
                out.extend_from_slice(&id.to_le_bytes());
                out.push(punct.as_char() as u8);
                out.push(match punct.spacing() {
                    Spacing::Alone => wire::SPACING_ALONE,
                    Spacing::Joint => wire::SPACING_JOINT,
                });
            }
            TokenTree::Literal(literal) => {
                out.push(wire::KIND_LITERAL);
                out.extend_from_slice(&id.to_le_bytes());
                push_text(out, &literal.to_string());
            }
            TokenTree::Group(group) => {
                out.push(wire::KIND_GROUP);
                out.extend_from_slice(&id.to_le_bytes());
                out.push(match group.delimiter() {
                    Delimiter::Parenthesis => wire::DELIM_PAREN,
                    Delimiter::Brace => wire::DELIM_BRACE,
                    Delimiter::Bracket => wire::DELIM_BRACKET,
                    Delimiter::None => wire::DELIM_NONE,
                });
                encode_stream(group.stream(), spans, out, depth + 1);
            }
        }
    }
    out[count_at..count_at + 4].copy_from_slice(&count.to_le_bytes());
}

fn push_text(out: &mut Vec<u8>, text: &str) {
    let len = u32::try_from(text.len()).expect("token text shorter than 4 GiB");
    out.extend_from_slice(&len.to_le_bytes());
    out.extend_from_slice(text.as_bytes());
}

enum Outcome {
    Tokens(TokenStream),
    Stop(String),
}

/// Reads a result buffer strictly, mapping span ids back through `spans`.
fn decode_result(bytes: &[u8], spans: &[Span]) -> Result<Outcome, String> {
    let mut r = Reader {
        bytes,
        pos: 0,
        spans,
        literals: HashMap::new(),
    };
    if r.take(4, "magic")? != wire::MAGIC {
        return Err("bad magic".to_owned());
    }
    let version = r.u32("version")?;
    if version != wire::VERSION {
        return Err(format!(
            "unsupported version {version} (expected {})",
            wire::VERSION
        ));
    }
    let outcome = match r.u8("status")? {
        wire::STATUS_TOKENS => {
            let tokens = r.stream(0)?;
            r.notes()?;
            Outcome::Tokens(tokens)
        }
        wire::STATUS_STOP => {
            // Where the stop is matters to tools only; the compiler shows a derive's panic at
            // the derive.
            r.span()?;
            Outcome::Stop(r.text("stop message")?.to_owned())
        }
        status => return Err(format!("status {status}")),
    };
    if r.pos != bytes.len() {
        return Err(format!(
            "{} unexpected bytes after the end",
            bytes.len() - r.pos
        ));
    }
    Ok(outcome)
}

struct Reader<'a> {
    bytes: &'a [u8],
    pos: usize,
    spans: &'a [Span],
    /// Generated code repeats a few literals (`0usize`, `0u64`, ...) thousands of times; each
    /// text is parsed once.
    literals: HashMap<&'a str, Literal>,
}

impl<'a> Reader<'a> {
    fn take(&mut self, n: usize, what: &str) -> Result<&'a [u8], String> {
        if self.bytes.len() - self.pos < n {
            return Err(format!("truncated at byte {}: {what} expected", self.pos));
        }
        let slice = &self.bytes[self.pos..self.pos + n];
        self.pos += n;
        Ok(slice)
    }

    fn u8(&mut self, what: &str) -> Result<u8, String> {
        Ok(self.take(1, what)?[0])
    }

    fn u32(&mut self, what: &str) -> Result<u32, String> {
        let b = self.take(4, what)?;
        Ok(u32::from_le_bytes([b[0], b[1], b[2], b[3]]))
    }

    fn text(&mut self, what: &str) -> Result<&'a str, String> {
        let len = self.u32(what)? as usize;
        let at = self.pos;
        let bytes = self.take(len, what)?;
        std::str::from_utf8(bytes).map_err(|_| format!("{what} at byte {at} is not valid UTF-8"))
    }

    fn span(&mut self) -> Result<Span, String> {
        match self.u32("span id")? {
            wire::CALL_SITE => Ok(Span::call_site()),
            id => self
                .spans
                .get(id as usize - 1)
                .copied()
                .ok_or_else(|| format!("span id {id} out of range")),
        }
    }

    /// Checks the notes that follow an expansion's tokens. They repeat for tools what the tokens
    /// report to the compiler (a compile error, the warning items), so nothing is kept.
    fn notes(&mut self) -> Result<(), String> {
        let count = self.u32("note count")?;
        for _ in 0..count {
            let at = self.pos;
            match self.u8("note level")? {
                wire::NOTE_ERROR | wire::NOTE_WARNING => {}
                level => return Err(format!("note level {level} at byte {at}")),
            }
            self.span()?;
            self.text("note")?;
        }
        Ok(())
    }

    fn stream(&mut self, depth: usize) -> Result<TokenStream, String> {
        if depth > wire::MAX_DEPTH {
            return Err(format!("groups nested deeper than {}", wire::MAX_DEPTH));
        }
        let count = self.u32("token count")? as usize;
        // The smallest entry (a text of one byte) takes six bytes.
        if count > (self.bytes.len() - self.pos) / 6 {
            return Err(format!("token count {count} exceeds the bytes left"));
        }
        // Trees built one by one are gathered between texts; the pieces are joined once.
        let mut trees = Vec::with_capacity(count);
        let mut pieces = Vec::new();
        for _ in 0..count {
            if self.bytes.get(self.pos) != Some(&wire::KIND_TEXT) {
                trees.push(self.tree(depth)?);
                continue;
            }
            if !trees.is_empty() {
                pieces.push(std::mem::take(&mut trees).into_iter().collect());
            }
            pieces.push(self.text_entry()?);
        }
        if pieces.is_empty() {
            return Ok(trees.into_iter().collect());
        }
        if !trees.is_empty() {
            pieces.push(trees.into_iter().collect());
        }
        Ok(pieces.into_iter().collect())
    }

    /// A text's tokens. Out of line, so the frames of the recursion through groups stay small.
    #[inline(never)]
    fn text_entry(&mut self) -> Result<TokenStream, String> {
        let at = self.pos;
        self.pos += 1;
        let text = self.text("text")?;
        if text.trim().is_empty() {
            return Err(format!("empty text at byte {at}"));
        }
        parse_text(text).ok_or_else(|| format!("text at byte {at} does not lex"))
    }

    fn tree(&mut self, depth: usize) -> Result<TokenTree, String> {
        let at = self.pos;
        let kind = self.u8("token kind")?;
        let span = self.span()?;
        Ok(match kind {
            wire::KIND_IDENT => {
                let raw = self.u8("raw flag")?;
                let name = self.text("identifier")?;
                if !is_ident(name) {
                    return Err(format!("`{name}` at byte {at} is not an identifier"));
                }
                match raw {
                    0 => Ident::new(name, span).into(),
                    1 if !matches!(name, "_" | "self" | "Self" | "super" | "crate") => {
                        Ident::new_raw(name, span).into()
                    }
                    _ => return Err(format!("bad raw identifier at byte {at}")),
                }
            }
            wire::KIND_PUNCT => {
                let c = self.u8("punctuation")? as char;
                if !"=<>!~+-*/%^&|@.,;:#$?'".contains(c) || c == '\0' {
                    return Err(format!("{c:?} at byte {at} is not punctuation"));
                }
                let spacing = match self.u8("spacing")? {
                    wire::SPACING_ALONE => Spacing::Alone,
                    wire::SPACING_JOINT => Spacing::Joint,
                    s => return Err(format!("spacing {s} at byte {at}")),
                };
                let mut punct = Punct::new(c, spacing);
                punct.set_span(span);
                punct.into()
            }
            wire::KIND_LITERAL => {
                let text = self.text("literal")?;
                let mut literal = match self.literals.get(text) {
                    Some(literal) => literal.clone(),
                    None => {
                        let literal: Literal = text
                            .parse()
                            .map_err(|_| format!("`{text}` at byte {at} is not a literal"))?;
                        self.literals.insert(text, literal.clone());
                        literal
                    }
                };
                literal.set_span(span);
                literal.into()
            }
            wire::KIND_GROUP => {
                let delimiter = match self.u8("delimiter")? {
                    wire::DELIM_PAREN => Delimiter::Parenthesis,
                    wire::DELIM_BRACE => Delimiter::Brace,
                    wire::DELIM_BRACKET => Delimiter::Bracket,
                    wire::DELIM_NONE => Delimiter::None,
                    d => return Err(format!("delimiter {d} at byte {at}")),
                };
                let mut group = Group::new(delimiter, self.stream(depth + 1)?);
                group.set_span(span);
                group.into()
            }
            kind => return Err(format!("token kind {kind} at byte {at}")),
        })
    }
}

/// A text's tokens, all at the call site. Inside the compiler the text goes straight to its
/// lexer: `proc_macro2` would first lex it a second time, in the unoptimised code of a debug
/// build, to validate what the core's printer already guarantees. Outside, `proc_macro2` lexes.
fn parse_text(text: &str) -> Option<TokenStream> {
    if proc_macro::is_available() {
        text.parse::<proc_macro::TokenStream>()
            .ok()
            .map(TokenStream::from)
    } else {
        text.parse().ok()
    }
}

/// ASCII characters must be identifier characters; the rest is left to `Ident::new`.
fn is_ident(name: &str) -> bool {
    !name.is_empty()
        && !name.starts_with(|c: char| c.is_ascii_digit())
        && name
            .chars()
            .all(|c| !c.is_ascii() || c.is_ascii_alphanumeric() || c == '_')
}

#[cfg(test)]
mod pipeline_tests;
