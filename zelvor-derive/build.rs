//! Compiles the C++ generator core into the proc-macro.
//!
//! On Unix hosts the compiler is run directly, one process per source, as many at a time as
//! cargo allows: the `cc` crate is the largest part of a clean build's critical path before the
//! core can start compiling, and a host build of standard C++ needs little of it. Other hosts
//! use `cc`, which knows how to find and drive MSVC.

use std::path::{Path, PathBuf};
use std::process::Child;

fn main() {
    let core = Path::new("core");
    let mut sources: Vec<_> = std::fs::read_dir(core)
        .expect("core directory")
        .filter_map(|e| e.ok().map(|e| e.path()))
        .filter(|p| p.extension().is_some_and(|x| x == "cpp"))
        .collect();
    sources.sort();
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
    // Warnings are errors in our own CI only, never in a user's build.
    let werror = std::env::var_os("ZELVOR_WERROR").is_some();

    let out = PathBuf::from(std::env::var_os("OUT_DIR").expect("OUT_DIR"));
    let toolchain = toolchain::Toolchain::new(core, werror);
    let objects = compile_in_parallel(&toolchain, &sources, &out);
    toolchain.archive_and_link(&objects, &out, "zelvor_core");
}

/// Compiles every source to an object in `out`, as many at a time as cargo allows this build
/// script, the largest first so that it does not finish last alone.
fn compile_in_parallel(
    toolchain: &toolchain::Toolchain,
    sources: &[PathBuf],
    out: &Path,
) -> Vec<PathBuf> {
    let jobs = std::env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .unwrap_or(1)
        .max(1);
    let object_of = |s: &Path| {
        out.join(s.file_name().expect("file name"))
            .with_extension("o")
    };
    let mut order: Vec<&PathBuf> = sources.iter().collect();
    order.sort_by_key(|s| std::cmp::Reverse(s.metadata().map(|m| m.len()).unwrap_or(0)));

    let mut running: Vec<(Child, &PathBuf)> = Vec::new();
    let mut failed = Vec::new();
    let mut pending = order.into_iter();
    loop {
        while running.len() < jobs {
            let Some(source) = pending.next() else { break };
            // The compiler's messages go straight to cargo's build log, which shows them on
            // failure; nothing is piped, so no child can block on a full pipe.
            let mut cmd = toolchain.compile_command(source, &object_of(source));
            let child = cmd
                .spawn()
                .unwrap_or_else(|e| panic!("cannot run the C++ compiler {cmd:?}: {e}"));
            running.push((child, source));
        }
        if running.is_empty() {
            break;
        }
        let mut finished = false;
        let mut i = 0;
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

#[cfg(unix)]
mod toolchain {
    use std::ffi::OsString;
    use std::path::{Path, PathBuf};
    use std::process::Command;

    pub struct Toolchain {
        /// The compiler and every flag before the source and object.
        compiler: Vec<OsString>,
    }

    /// A tool setting as `cc` reads it, so a build environment set up for `cc` applies here
    /// too: the host-specific variable first, then `HOST_`, then the plain one.
    fn setting(name: &str) -> Option<OsString> {
        let target = std::env::var("TARGET").unwrap_or_default();
        let keys = [
            format!("{name}_{target}"),
            format!("{name}_{}", target.replace('-', "_")),
            format!("HOST_{name}"),
            name.to_string(),
        ];
        keys.iter().find_map(|k| {
            println!("cargo:rerun-if-env-changed={k}");
            std::env::var_os(k).filter(|v| !v.is_empty())
        })
    }

    fn words(v: &OsString) -> Vec<OsString> {
        v.to_string_lossy()
            .split_whitespace()
            .map(OsString::from)
            .collect()
    }

    impl Toolchain {
        pub fn new(include: &Path, werror: bool) -> Self {
            // `CXX` may carry a wrapper and flags, e.g. "ccache g++ -m32".
            let mut compiler = setting("CXX").map(|v| words(&v)).unwrap_or_default();
            if compiler.is_empty() {
                compiler.push("c++".into());
            }
            compiler.extend(setting("CXXFLAGS").map(|v| words(&v)).unwrap_or_default());
            for flag in [
                "-std=c++17",
                "-O1",
                "-fPIC",
                "-ffunction-sections",
                "-fdata-sections",
            ] {
                compiler.push(flag.into());
            }
            if werror {
                compiler.extend(["-Wall", "-Wextra", "-Werror"].map(OsString::from));
            } else {
                compiler.push("-w".into());
            }
            compiler.push("-I".into());
            compiler.push(include.into());
            Toolchain { compiler }
        }

        pub fn compile_command(&self, source: &Path, object: &Path) -> Command {
            let mut cmd = Command::new(&self.compiler[0]);
            cmd.args(&self.compiler[1..])
                .arg("-c")
                .arg(source)
                .arg("-o")
                .arg(object);
            cmd
        }

        pub fn archive_and_link(&self, objects: &[PathBuf], out: &Path, name: &str) {
            let archive = out.join(format!("lib{name}.a"));
            // `ar` adds to an existing archive; a stale member must not survive a rebuild.
            let _ = std::fs::remove_file(&archive);
            let ar = setting("AR").unwrap_or_else(|| "ar".into());
            let ar = words(&ar);
            let status = Command::new(&ar[0])
                .args(&ar[1..])
                .arg("crs")
                .arg(&archive)
                .args(objects)
                .status()
                .unwrap_or_else(|e| panic!("cannot run the archiver {ar:?}: {e}"));
            assert!(status.success(), "the archiver {ar:?} failed: {status}");
            println!("cargo:rustc-link-search=native={}", out.display());
            println!("cargo:rustc-link-lib=static={name}");
            // The C++ runtime: libc++ where it is the system's, libstdc++ elsewhere.
            let stdlib = match setting("CXXSTDLIB") {
                Some(v) => v.to_string_lossy().into_owned(),
                None => {
                    let os = std::env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
                    let libcxx = ["macos", "ios", "freebsd", "openbsd", "netbsd", "dragonfly"];
                    if libcxx.contains(&os.as_str()) {
                        "c++"
                    } else {
                        "stdc++"
                    }
                    .to_string()
                }
            };
            if !stdlib.is_empty() {
                println!("cargo:rustc-link-lib={stdlib}");
            }
        }
    }
}

#[cfg(not(unix))]
mod toolchain {
    use std::path::{Path, PathBuf};
    use std::process::Command;

    pub struct Toolchain {
        build: cc::Build,
        compiler: cc::Tool,
    }

    impl Toolchain {
        pub fn new(include: &Path, werror: bool) -> Self {
            let mut build = cc::Build::new();
            build.cpp(true).std("c++17").include(include);
            // As on Unix: optimised in every profile, at the level that compiles fastest for
            // nearly the speed of -O2.
            build.opt_level(1).debug(false);
            if werror {
                build
                    .flag_if_supported("-Wall")
                    .flag_if_supported("-Wextra")
                    .warnings_into_errors(true);
            } else {
                build.warnings(false);
            }
            let compiler = build.get_compiler();
            Toolchain { build, compiler }
        }

        pub fn compile_command(&self, source: &Path, object: &Path) -> Command {
            let mut cmd = self.compiler.to_command();
            if self.compiler.is_like_msvc() {
                cmd.arg("/c")
                    .arg(source)
                    .arg(format!("/Fo{}", object.display()));
            } else {
                cmd.arg("-c").arg(source).arg("-o").arg(object);
            }
            cmd
        }

        pub fn archive_and_link(&self, objects: &[PathBuf], _out: &Path, name: &str) {
            // With no sources of its own, `compile` only archives the objects and emits the
            // link lines (the archive and the C++ runtime).
            self.build.clone().objects(objects).compile(name);
        }
    }
}
