//! Compile-fail cases of the derives: every stop, every shape error and every warning (denied),
//! the companion derive's errors and the failed evaluations of its constant constructors, with
//! the spans the compiler reports them on; and the cases that must build: warnings allowed on
//! the struct, the largest accepted modulus in the dev profile, and the companion's opt-out.
//!
//! `ZELVOR_BLESS=1`, the switch that rewrites the core's golden texts, rewrites the snapshots
//! too (as `TRYBUILD=overwrite` does).

#[test]
fn ui() {
    if std::env::var_os("ZELVOR_BLESS").is_some_and(|v| !v.is_empty() && v != "0") {
        std::env::set_var("TRYBUILD", "overwrite");
    }
    let cases = trybuild::TestCases::new();
    cases.compile_fail("ui/*.rs");
    cases.pass("ui/pass/*.rs");
}
