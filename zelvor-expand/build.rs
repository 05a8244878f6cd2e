//! Links the command's C++ code and the generator core, which zelvor-derive's build script
//! compiled with its `cli` feature: the same sources and flags as the proc macro's core, so
//! the command expands exactly as the derive does.

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    let dir = std::env::var("DEP_ZELVOR_CORE_LIB_DIR")
        .expect("zelvor-derive's build script names its libraries when its `cli` feature is on");
    println!("cargo:rustc-link-search=native={dir}");
    // The command first: it needs the core.
    println!("cargo:rustc-link-lib=static=zelvor_cli");
    println!("cargo:rustc-link-lib=static=zelvor_core");
    let stdlib = std::env::var("DEP_ZELVOR_CORE_CXXSTDLIB").unwrap_or_default();
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-lib={stdlib}");
    }
}
