//! The derive's warnings meet the lint levels as any rustc lint does: shown by a plain build,
//! an error under `-D warnings`, capped in a dependency (cargo passes `--cap-lints` for
//! crates that are not the user's own). And what the companion derive is asked for with
//! `PrimeFieldExtrasWith` fails to build, naming the feature, where zelvor lacks it. Builds the
//! crate in `lints/` with cargo, whose zelvor has the `derive` feature only.

use std::path::PathBuf;
use std::process::Command;

/// `cargo rustc` on the fixture with extra flags for its own crate only: stderr, and whether
/// the build succeeded.
fn build(flags: &[&str]) -> (String, bool) {
    build_with(&[], flags)
}

/// As `build`, with cargo's own arguments `cargo_args` too.
fn build_with(cargo_args: &[&str], flags: &[&str]) -> (String, bool) {
    let root = PathBuf::from(env!("CARGO_MANIFEST_DIR"));
    let cargo = std::env::var("CARGO").unwrap_or_else(|_| "cargo".to_owned());
    let output = Command::new(cargo)
        .args(["rustc", "--quiet", "--offline", "--lib", "--manifest-path"])
        .arg(root.join("lints/Cargo.toml"))
        .arg("--target-dir")
        .arg(root.join("../target/lints-fixture"))
        .args(cargo_args)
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

#[test]
fn asking_for_a_feature_zelvor_lacks_names_it() {
    let (stderr, ok) = build_with(&["--features", "asks-for-features"], &[]);
    assert!(!ok, "{stderr}");
    for feature in ["serde", "zeroize"] {
        let message = format!(
            "error: #[PrimeFieldExtrasWith = \"{feature}\"] needs zelvor's `{feature}` feature: \
             add \"{feature}\" to the features of the zelvor dependency"
        );
        assert_eq!(stderr.matches(&message).count(), 1, "{stderr}");
    }
    // At the derive that was asked.
    assert!(stderr.contains("src/lib.rs:14:34"), "{stderr}");
    assert_eq!(stderr.matches("error: ").count(), 3, "{stderr}");
}
