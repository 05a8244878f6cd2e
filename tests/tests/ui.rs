//! Compile-fail cases of the derives: every stop, every shape error and every warning (denied),
//! with the spans the compiler reports them on; and the cases that must build: warnings
//! allowed on the struct, and the largest accepted modulus in the dev profile.

use std::process::Command;

#[test]
fn ui() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("ui/*.rs");
    cases.pass("ui/pass/*.rs");
}

/// The compile errors of failed constant evaluations, whose wording the compiler changed after
/// the minimum Rust version: their snapshots are the stable compiler's, so they run only there.
#[test]
fn ui_const_evaluation() {
    let rustc = std::env::var("RUSTC").unwrap_or_else(|_| "rustc".to_owned());
    let version = Command::new(rustc)
        .arg("--version")
        .output()
        .map(|out| String::from_utf8_lossy(&out.stdout).into_owned())
        .unwrap_or_default();
    if version.starts_with("rustc 1.85.") {
        eprintln!("skipped on {version}");
        return;
    }
    trybuild::TestCases::new().compile_fail("ui/const/*.rs");
}
