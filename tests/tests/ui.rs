//! Compile-fail cases of the derive: every stop, every shape error and every warning (denied),
//! with the spans the compiler reports them on; and the cases that must build: warnings
//! allowed on the struct, and the largest accepted modulus in the dev profile.

#[test]
fn ui() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("ui/*.rs");
    cases.pass("ui/pass/*.rs");
}
