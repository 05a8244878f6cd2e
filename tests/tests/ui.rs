//! Compile-fail cases of the derive: every stop and every shape error, with the spans the
//! compiler reports them on.

#[test]
fn ui() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("ui/*.rs");
}
