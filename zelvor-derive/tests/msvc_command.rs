//! The build script's compiler configuration replayed for an MSVC target, with clang-cl standing
//! in for cl.exe (both take MSVC's flags): the core must be compiled with C++ exceptions that
//! unwind (`/EHsc`), as C++17, and to the object named. Only the command line is checked: this
//! host has no MSVC headers to compile against.
#![cfg(unix)]

#[path = "../build/sources.rs"]
#[allow(dead_code)]
mod sources;
#[path = "../build/toolchain.rs"]
#[allow(dead_code)]
mod toolchain;

use std::path::{Path, PathBuf};

/// clang-cl from PATH or from an LLVM installation.
fn clang_cl() -> Option<PathBuf> {
    let mut candidates: Vec<PathBuf> = std::env::var_os("PATH")
        .map(|p| {
            std::env::split_paths(&p)
                .map(|d| d.join("clang-cl"))
                .collect()
        })
        .unwrap_or_default();
    if let Ok(dirs) = std::fs::read_dir("/usr/lib") {
        let mut llvm: Vec<PathBuf> = dirs
            .filter_map(|e| e.ok().map(|e| e.path()))
            .filter(|p| {
                p.file_name()
                    .is_some_and(|n| n.to_string_lossy().starts_with("llvm-"))
            })
            .map(|p| p.join("bin/clang-cl"))
            .collect();
        llvm.sort();
        candidates.extend(llvm.into_iter().rev());
    }
    candidates.into_iter().find(|p| p.is_file())
}

#[test]
fn msvc_compiles_the_core_with_unwinding_exceptions() {
    let Some(clang_cl) = clang_cl() else {
        // scripts/prerequisites.txt installs it for the test command.
        eprintln!("no clang-cl on this machine: the MSVC command line is not checked");
        return;
    };
    let out = std::env::temp_dir().join(format!("zelvor-msvc-{}", std::process::id()));
    std::fs::create_dir_all(&out).unwrap();
    // This test binary is the only one in its process: the variables are the build script's.
    for (key, value) in [
        ("TARGET", "x86_64-pc-windows-msvc"),
        ("HOST", "x86_64-unknown-linux-gnu"),
        ("OPT_LEVEL", "0"),
        ("DEBUG", "false"),
        ("CARGO_CFG_TARGET_OS", "windows"),
        ("CARGO_CFG_TARGET_ENV", "msvc"),
        ("CARGO_CFG_TARGET_FEATURE", "sse2"),
    ] {
        std::env::set_var(key, value);
    }
    std::env::set_var("OUT_DIR", &out);
    std::env::set_var("CXX", &clang_cl);
    for key in ["CXXFLAGS", "CPPFLAGS", "CRATE_CC_NO_DEFAULTS", "CXXSTDLIB"] {
        std::env::remove_var(key);
    }
    let mut toolchain = toolchain::Toolchain::new(false, "0");
    toolchain.settle_runtime();
    assert!(toolchain.compiler().is_like_msvc());
    assert_eq!(toolchain.stdlib(), None, "MSVC links its runtime itself");
    assert_eq!(toolchain.object_extension(), "obj");
    let cmd = toolchain.compile_command(Path::new("core-0.cpp"), &out.join("core-0.obj"));
    let args: Vec<String> = cmd
        .get_args()
        .map(|a| a.to_string_lossy().into_owned())
        .collect();
    let has = |flag: &str| {
        args.iter()
            .any(|a| a == flag || a == &flag.replacen('-', "/", 1))
    };
    for flag in ["-EHsc", "-std:c++17", "-c", "-nologo", "-MD"] {
        assert!(has(flag), "{flag} missing from {args:?}");
    }
    assert!(
        args.iter()
            .any(|a| a.starts_with("-Fo") && a.ends_with("core-0.obj")),
        "{args:?}"
    );
    assert_eq!(args.last().map(String::as_str), Some("core-0.cpp"));
    let _ = std::fs::remove_dir_all(&out);
}
