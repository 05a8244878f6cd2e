//! `zelvor-expand FILE` prints the expansion of every `#[derive(PrimeField)]` item of a Rust
//! file; `zelvor-expand --explain FILE` checks each field's parameters. See `--help`.
//!
//! The program is the C++ command of zelvor-derive's core, whose `main` the build script links
//! in; this crate only packages it for cargo.
#![no_main]
