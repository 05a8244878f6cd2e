//! Compiles the C++ generator core into the proc-macro.

use std::path::Path;

fn main() {
    let core = Path::new("core");
    let mut sources: Vec<_> = std::fs::read_dir(core)
        .expect("core directory")
        .filter_map(|e| e.ok().map(|e| e.path()))
        .filter(|p| p.extension().is_some_and(|x| x == "cpp"))
        .collect();
    sources.sort();

    let mut build = cc::Build::new();
    build.cpp(true).std("c++17").include(core);
    // The core runs inside the compiler on every expansion; cargo would build it unoptimised in
    // a debug profile, which makes each derive about ten times slower. Debug info is of no use
    // to the user and only slows the build.
    build.opt_level(2).debug(false);
    // Warnings are errors in our own CI only, never in a user's build.
    if std::env::var_os("ZELVOR_WERROR").is_some() {
        build
            .flag_if_supported("-Wall")
            .flag_if_supported("-Wextra")
            .warnings_into_errors(true);
    } else {
        build.warnings(false);
    }
    for s in &sources {
        build.file(s);
        println!("cargo:rerun-if-changed={}", s.display());
    }
    for h in std::fs::read_dir(core).expect("core directory").flatten() {
        if h.path().extension().is_some_and(|x| x == "hpp") {
            println!("cargo:rerun-if-changed={}", h.path().display());
        }
    }
    // The directory itself, so that an added or removed source file rebuilds the core too.
    println!("cargo:rerun-if-changed={}", core.display());
    println!("cargo:rerun-if-env-changed=ZELVOR_WERROR");
    build.compile("zelvor_core");
}
