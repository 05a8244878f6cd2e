//! Compiles the C++ generator core into the proc-macro.

use std::path::{Path, PathBuf};
use std::process::{Child, Command};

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
    // a debug profile, which makes each derive about ten times slower. -O1 expands within a tenth
    // of -O2's speed and compiles in three quarters of its time, on a clean build's critical
    // path. Debug info is of no use to the user and only slows the build.
    build.opt_level(1).debug(false);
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

    let objects = compile_in_parallel(&build, &sources);
    // With no sources of its own, `compile` only archives the objects and emits the link lines
    // (the archive and the C++ runtime).
    build.objects(&objects).compile("zelvor_core");
}

/// Compiles every source to an object with the compiler `build` describes, as many at a time as
/// cargo allows this build script.
///
/// This is `cc`'s parallel mode done here: that mode needs `cc`'s `parallel` feature, whose
/// dependencies (the jobserver client and `libc`) cost a clean build more time on its critical
/// path than the compile of the core itself saves.
fn compile_in_parallel(build: &cc::Build, sources: &[PathBuf]) -> Vec<PathBuf> {
    let compiler = build.get_compiler();
    let out = PathBuf::from(std::env::var_os("OUT_DIR").expect("OUT_DIR"));
    let jobs = std::env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .unwrap_or(1)
        .max(1);

    // The largest files take longest; started first, they do not finish last alone.
    let mut order: Vec<&PathBuf> = sources.iter().collect();
    order.sort_by_key(|s| std::cmp::Reverse(s.metadata().map(|m| m.len()).unwrap_or(0)));

    let object_of = |s: &Path| {
        out.join(s.file_name().expect("file name"))
            .with_extension("o")
    };

    let mut running: Vec<(Child, &PathBuf)> = Vec::new();
    let mut failed = Vec::new();
    let mut pending = order.into_iter();
    loop {
        while running.len() < jobs {
            let Some(source) = pending.next() else { break };
            let mut cmd: Command = compiler.to_command();
            let object = object_of(source);
            if compiler.is_like_msvc() {
                cmd.arg("/c")
                    .arg(source)
                    .arg(format!("/Fo{}", object.display()));
            } else {
                cmd.arg("-c").arg(source).arg("-o").arg(&object);
            }
            // The compiler's messages go straight to cargo's build log, which shows them on
            // failure; nothing is piped, so no child can block on a full pipe.
            let child = cmd.spawn().unwrap_or_else(|e| {
                panic!("cannot run the C++ compiler {:?}: {e}", compiler.path())
            });
            running.push((child, source));
        }
        if running.is_empty() {
            break;
        }
        let mut i = 0;
        let mut finished = false;
        while i < running.len() {
            match running[i].0.try_wait().expect("wait for the C++ compiler") {
                Some(status) => {
                    let (_, source) = running.swap_remove(i);
                    if !status.success() {
                        failed.push(format!("{} ({status})", source.display()));
                    }
                    finished = true;
                }
                None => i += 1,
            }
        }
        if !finished {
            std::thread::sleep(std::time::Duration::from_millis(2));
        }
    }
    if !failed.is_empty() {
        panic!("the C++ core did not compile: {}", failed.join(", "));
    }
    sources.iter().map(|s| object_of(s)).collect()
}
