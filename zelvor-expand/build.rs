//! Links the command's C++ code and the generator core, which zelvor-derive's build script
//! compiled with its `cli` feature: the same sources and flags as the proc macro's core, so
//! the command expands exactly as the derive does.

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    // zelvor-derive's `links` name carries its major version; it is the only one here.
    let var = |key: &str| {
        std::env::vars()
            .find_map(|(k, v)| (k.starts_with("DEP_ZELVOR_CORE_") && k.ends_with(key)).then_some(v))
    };
    let dir = var("_LIB_DIR")
        .expect("zelvor-derive's build script names its libraries when its `cli` feature is on");
    println!("cargo:rustc-link-search=native={dir}");
    // The command first: it needs the core.
    println!("cargo:rustc-link-lib=static=zelvor_cli");
    println!("cargo:rustc-link-lib=static=zelvor_core");
    let stdlib = var("_CXXSTDLIB").unwrap_or_default();
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-lib={stdlib}");
    }
}
