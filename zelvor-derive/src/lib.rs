//! The `PrimeField` derive.
//!
//! The generator is the C++ core in `core/`, compiled into this crate by the build script.
//! This crate only moves tokens across: it encodes the item in the wire format described in
//! `core/boundary/wire.hpp` (the codec is `wire.rs`), calls the core through its C ABI
//! (`core/boundary/abi.hpp`), and rebuilds the returned tokens with the spans it recorded, or
//! turns a stop into the derive's panic. The derives' reference pages are the Markdown files in
//! `docs/`.
//!
//! Most of an expansion is at the call site and comes back as source text, which the compiler
//! lexes in one call per text; only the tokens carrying the item's own spans (its name, a
//! compile error) and the groups around them are rebuilt one by one. Every token made here
//! crosses the compiler's proc-macro bridge, so that split is most of the shim's cost.

use proc_macro2::TokenStream;

use wire::{decode_result, encode, Outcome};

mod wire;

#[doc = include_str!("../docs/prime_field.md")]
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

#[doc = include_str!("../docs/prime_field_extras.md")]
#[proc_macro_derive(
    PrimeFieldExtras,
    attributes(
        PrimeFieldModulus,
        PrimeFieldGenerator,
        PrimeFieldReprEndianness,
        PrimeFieldArithmetic,
        PrimeFieldExtrasSkip,
        PrimeFieldExtrasWith
    )
)]
pub fn prime_field_extras(input: proc_macro::TokenStream) -> proc_macro::TokenStream {
    match expand_with(input.into(), ffi::zelvor_core_prime_field_extras) {
        Ok(output) => output.into(),
        Err(message) => panic!("{}", message),
    }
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

#[cfg(test)]
mod pipeline_tests;
