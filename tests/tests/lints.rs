//! The derive's warnings meet the lint levels as any rustc lint does: shown by a plain build,
//! an error under `-D warnings`, capped in a dependency (cargo passes `--cap-lints` for
//! crates that are not the user's own). Builds the crate in `lints/` with cargo.

use std::path::PathBuf;
use std::process::Command;

/// `cargo rustc` on the fixture with extra flags for its own crate only: stderr, and whether
/// the build succeeded.
fn build(flags: &[&str]) -> (String, bool) {
    let root = PathBuf::from(env!("CARGO_MANIFEST_DIR"));
    let cargo = std::env::var("CARGO").unwrap_or_else(|_| "cargo".to_owned());
    let output = Command::new(cargo)
        .args(["rustc", "--quiet", "--offline", "--lib", "--manifest-path"])
        .arg(root.join("lints/Cargo.toml"))
        .arg("--target-dir")
        .arg(root.join("../target/lints-fixture"))
        .arg("--")
        .args(flags)
        .env_remove("RUSTFLAGS")
        .output()
        .expect("cargo runs");
    (
        String::from_utf8_lossy(&output.stderr).into_owned(),
        output.status.success(),
    )
}

const NOTE: &str = "use of deprecated unit struct `_::PrimeFieldGenerator`: the generator 4 of \
                    Residue is a quadratic residue";

#[test]
fn warnings_follow_the_lint_levels() {
    let (stderr, ok) = build(&[]);
    assert!(ok, "{stderr}");
    assert!(stderr.contains(&format!("warning: {NOTE}")), "{stderr}");
    assert!(stderr.contains("src/lib.rs:7:25"), "{stderr}");

    let (stderr, ok) = build(&["-D", "warnings"]);
    assert!(!ok, "{stderr}");
    assert!(stderr.contains(&format!("error: {NOTE}")), "{stderr}");

    // A dependency's lints: cargo caps them at warn (or allow, for registry crates).
    let (stderr, ok) = build(&["-D", "warnings", "--cap-lints", "warn"]);
    assert!(ok, "{stderr}");
    assert!(stderr.contains(&format!("warning: {NOTE}")), "{stderr}");
    let (stderr, ok) = build(&["-D", "warnings", "--cap-lints", "allow"]);
    assert!(ok, "{stderr}");
    assert!(!stderr.contains("deprecated"), "{stderr}");
}
