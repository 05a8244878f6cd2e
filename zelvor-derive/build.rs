//! Compiles the C++ generator core into the proc macro, and with the `cli` feature the
//! `zelvor-expand` command's C++ code as well, which the `zelvor-expand` package links.
//!
//! The compiler, its flags, the archiver and the C++ runtime come from the `cc` crate
//! (`build/toolchain.rs`), so every setting a build environment makes for other crates
//! applies here too. This script adds its own choices on top:
//!
//! - Unity builds (`build/sources.rs`): the core's sources are compiled as at most four
//!   translation units, as many as cargo's `-j` allows, dealt out by size: parsing the standard
//!   headers is most of each source's compile time. With g++ 12 at -Og, the 26 sources take
//!   6.2 s of CPU time one by one (6.1 s at -O0), 2.4 s as one unit, 3.6 s as four units that
//!   finish in 1.0 s on four cores.
//! - At cargo's opt-level 0 the core is built with -Og: with g++ 12, as three units, 2.9 s of
//!   CPU time against 2.8 s at -O0 and 4.5 s at -O1, and the core expands a 6-limb field in
//!   1.1 ms against 5.4 ms at -O0 (0.54 ms at -O1). Clang's -Og is its -O1 (5.2 s; -O0 1.4 s).
//! - The compilers run in parallel on the job slots cargo's jobserver grants, read with a client
//!   of its own on Unix (`build/jobs.rs`), rather than through `cc`'s `parallel` feature: that
//!   needs the `jobserver` and `libc` crates, which put 0.8 s more before this script can start
//!   on two cores (`cc` alone built in 0.75 s, with `parallel` in 1.55 s). A clean dev build of a
//!   crate with five fields it uses took 4.2 s with this driver against 5.5 s with `cc`'s
//!   `parallel` compile at `-j2` (3.4 s against 3.8 s at `-j8`; busy machine, best of three).
//! - The C++ runtime is the one whose headers the compiler used, and on Linux with glibc it is
//!   linked from the compiler's static libstdc++ unless `CXXSTDLIB`, `CXXSTDLIB_STATIC` or
//!   `ZELVOR_SHARED_CXXSTDLIB` say otherwise: the proc macro (6.29 MB against 6.20 MB) then
//!   loads whatever libstdc++ the system has, and its link takes no longer.
//! - `build/checks.rs` stops the build, naming cause and fix, where the proc macro would not
//!   load or the compiler lacks C++17.

#[cfg(unix)]
#[path = "build/jobs.rs"]
mod jobs;
#[cfg(not(unix))]
#[path = "build/jobs_other.rs"]
mod jobs;

#[path = "build/checks.rs"]
mod checks;
#[path = "build/drive.rs"]
mod drive;
#[path = "build/sources.rs"]
mod sources;
#[path = "build/toolchain.rs"]
mod toolchain;

use std::path::{Path, PathBuf};

/// The most translation units the core is compiled as.
const MAX_CHUNKS: usize = 4;

fn main() {
    // First, before this process opens a file: the jobserver's descriptors are checked by
    // number.
    let jobs = jobs::Jobs::from_env();
    let cli = std::env::var_os("CARGO_FEATURE_CLI").is_some();
    // The command runs rustfmt and writes temporary files through POSIX calls.
    assert!(
        !cli || std::env::var_os("CARGO_CFG_UNIX").is_some(),
        "zelvor-expand builds on Unix hosts only"
    );
    let core_sources = sources::core_sources();
    let cli_sources = if cli {
        sources::cli_sources()
    } else {
        Vec::new()
    };
    println!("cargo:rerun-if-env-changed=ZELVOR_WERROR");
    // Warnings are errors in our own CI only, never in a user's build.
    let werror = std::env::var_os("ZELVOR_WERROR").is_some();

    let out = PathBuf::from(std::env::var_os("OUT_DIR").expect("OUT_DIR"));
    // The command is a program people run, not a step of their build: it is optimised even
    // where cargo builds proc macros and their build scripts without optimisation (its
    // `--explain` factors numbers), as `cargo install` users expect of a release build.
    let opt_level = match std::env::var("OPT_LEVEL").as_deref() {
        Ok("0") | Err(_) if cli => "2".to_string(),
        Ok(level) => level.to_string(),
        Err(_) => "0".to_string(),
    };
    let mut toolchain = toolchain::Toolchain::new(werror, &opt_level);

    let slots = std::env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .unwrap_or(1);
    let core_units = sources::unity_chunks(&core_sources, slots.min(MAX_CHUNKS), &out, "core");
    let cli_units = if cli {
        sources::unity_chunks(&cli_sources, 1, &out, "cli")
    } else {
        Vec::new()
    };
    let core_objects = compile(&jobs, &toolchain, &core_units, &cli_units, &out);
    // Every token back, and the reading thread stopped, before this script goes on.
    drop(jobs);
    toolchain.settle_runtime();
    let (core_objects, cli_objects) = core_objects.split_at(core_units.len());
    let core = toolchain.archive(core_objects, "zelvor_core");
    checks::check_links_and_loads(&toolchain, &core, &out);
    toolchain.link(&core);
    if cli {
        // Linked by the zelvor-expand package, not into the proc macro. Its build script reads
        // these as DEP_ZELVOR_CORE_<version>_LIB_DIR and .._CXXSTDLIB (the `links` name).
        toolchain.archive(cli_objects, "zelvor_cli");
        println!("cargo:lib_dir={}", out.display());
        println!("cargo:cxxstdlib={}", toolchain.stdlib_setting());
    }
}

/// Compiles the units (the core's, then the command's) to objects in `out`, largest first so
/// that none finishes last alone, and returns the objects in the units' order. On failure,
/// explains a compiler without C++17 in one line, or shows the compiler's errors.
fn compile(
    jobs: &jobs::Jobs,
    toolchain: &toolchain::Toolchain,
    core: &[PathBuf],
    cli: &[PathBuf],
    out: &Path,
) -> Vec<PathBuf> {
    let units: Vec<&PathBuf> = core.iter().chain(cli).collect();
    let object_of = |unit: &Path| unit.with_extension(toolchain.object_extension());
    let order = units
        .iter()
        .map(|unit| drive::Job {
            command: toolchain.compile_command(unit, &object_of(unit)),
            source: unit.to_path_buf(),
            log: unit.with_extension("log"),
        })
        .collect();
    let failed = drive::run_all(jobs, order);
    if !failed.is_empty() {
        checks::explain_without_cxx17(toolchain, out);
        for failure in &failed {
            drive::print_log(&failure.log);
        }
        let names: Vec<String> = failed
            .iter()
            .map(|f| format!("{} ({})", f.source.display(), f.status))
            .collect();
        panic!("the C++ core did not compile: {}", names.join(", "));
    }
    units.iter().map(|unit| object_of(unit)).collect()
}
