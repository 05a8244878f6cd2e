//! Compiles the C++ generator core into the proc macro, and with the `cli` feature the
//! `zelvor-expand` command's C++ code as well, which the `zelvor-expand` package links.
//!
//! The build follows the conventions of the `cc` crate, so a build environment set up for
//! other crates applies here too: `CXX` (which may carry a wrapper), `CPPFLAGS` and
//! `CXXFLAGS` after the fixed flags so that a user's flags win, `AR`, `CXXSTDLIB`, and the
//! optimisation level of cargo's profile. The compilers run in parallel, never more at once
//! than cargo's jobserver grants.
//!
//! On Unix hosts this script runs the compiler itself and reads cargo's jobserver with its own
//! client (`build/jobs.rs`): a clean build is faster without building the `cc`, `jobserver`
//! and `libc` crates first. Other hosts use `cc`, which knows how to find and drive MSVC, and
//! the `jobserver` crate.

use std::path::{Path, PathBuf};
use std::process::Child;

#[cfg(unix)]
#[path = "build/jobs.rs"]
mod jobs;

/// The generator's folders, one per stage; the core is every source in them. The tests, fuzzers,
/// benchmarks and the command (`cli/`) live beside them and are not part of the proc macro.
const STAGES: [&str; 5] = ["text", "front", "num", "emit", "boundary"];

fn main() {
    // First, before this process opens a file: the jobserver's descriptors are checked by
    // number.
    let jobs = jobs::Jobs::from_env();
    let core = Path::new("core");
    let core_sources: Vec<PathBuf> = STAGES
        .iter()
        .flat_map(|stage| sources_in(&core.join(stage)))
        .collect();
    let cli = std::env::var_os("CARGO_FEATURE_CLI").is_some();
    // The command runs rustfmt and writes temporary files through POSIX calls.
    assert!(
        !cli || std::env::var_os("CARGO_CFG_UNIX").is_some(),
        "zelvor-expand builds on Unix hosts only"
    );
    let cli_sources = if cli {
        sources_in(&core.join("cli"))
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
    let toolchain = toolchain::Toolchain::new(core, werror, &opt_level);
    let all: Vec<PathBuf> = core_sources.iter().chain(&cli_sources).cloned().collect();
    let objects = compile_in_parallel(&jobs, &toolchain, &all, &out);
    // Every token back, and the reading thread stopped, before this script goes on.
    drop(jobs);
    let (core_objects, cli_objects) = objects.split_at(core_sources.len());
    toolchain.archive(core_objects, &out, "zelvor_core");
    toolchain.link(&out, "zelvor_core");
    if cli {
        // Linked by the zelvor-expand package, not into the proc macro. Its build script reads
        // these as DEP_ZELVOR_CORE_<version>_LIB_DIR and .._CXXSTDLIB (the `links` name).
        toolchain.archive(cli_objects, &out, "zelvor_cli");
        println!("cargo:lib_dir={}", out.display());
        println!("cargo:cxxstdlib={}", toolchain.stdlib());
    }
}

/// The `.cpp` files directly in `dir`, each registered with cargo, and its `.hpp` files
/// registered too. Only these: touching the tests, fuzzers and benchmarks must not rebuild the
/// proc macro. A source added beside the others is compiled without being named anywhere; a
/// removed one reruns this script, since cargo treats a missing path as changed.
fn sources_in(dir: &Path) -> Vec<PathBuf> {
    let mut files: Vec<PathBuf> = std::fs::read_dir(dir)
        .unwrap_or_else(|e| panic!("cannot read {}: {e}", dir.display()))
        .filter_map(|e| e.ok().map(|e| e.path()))
        .filter(|p| p.is_file())
        .collect();
    files.sort();
    let mut sources = Vec::new();
    for f in files {
        match f.extension().and_then(|x| x.to_str()) {
            Some("cpp") => {
                println!("cargo:rerun-if-changed={}", f.display());
                sources.push(f);
            }
            Some("hpp") => println!("cargo:rerun-if-changed={}", f.display()),
            _ => {}
        }
    }
    sources
}

/// Compiles every source to an object in `out`: one compiler on the job slot this script
/// holds, one more for each token the jobserver grants, the largest sources first so that none
/// finishes last alone.
fn compile_in_parallel(
    jobs: &jobs::Jobs,
    toolchain: &toolchain::Toolchain,
    sources: &[PathBuf],
    out: &Path,
) -> Vec<PathBuf> {
    let object_of = |s: &Path| {
        // Sources of different directories may share a file name.
        let dir = s.parent().and_then(Path::file_name).unwrap_or_default();
        out.join(format!(
            "{}-{}.o",
            dir.to_string_lossy(),
            s.file_stem().expect("file name").to_string_lossy()
        ))
    };
    let mut order: Vec<&PathBuf> = sources.iter().collect();
    order.sort_by_key(|s| std::cmp::Reverse(s.metadata().map(|m| m.len()).unwrap_or(0)));

    let mut running: Vec<Compiler> = Vec::new();
    let mut failed = Vec::new();
    let mut pending = order.into_iter().peekable();
    loop {
        while let Some(&source) = pending.peek() {
            let token = if running.is_empty() {
                None
            } else {
                match jobs.try_acquire() {
                    Some(token) => Some(token),
                    // None free now: wait for one, or for a compiler to finish.
                    None => break,
                }
            };
            pending.next();
            // The compiler's messages go straight to cargo's build log, which shows them on
            // failure; nothing is piped, so no child can block on a full pipe.
            let mut cmd = toolchain.compile_command(source, &object_of(source));
            let child = cmd.spawn().unwrap_or_else(|e| cannot_run(&cmd, &e));
            running.push(Compiler {
                child,
                source,
                _token: token,
            });
        }
        // While compilers run, one token for each source still waiting; none once all started.
        jobs.want(pending.len());
        if running.is_empty() {
            break;
        }
        let mut finished = false;
        let mut i = 0;
        while i < running.len() {
            match running[i]
                .child
                .try_wait()
                .expect("wait for the C++ compiler")
            {
                Some(status) => {
                    let compiler = running.swap_remove(i);
                    if !status.success() {
                        failed.push(format!("{} ({status})", compiler.source.display()));
                    }
                    finished = true;
                }
                None => i += 1,
            }
        }
        if !finished {
            jobs.wait(std::time::Duration::from_millis(2));
        }
    }
    if !failed.is_empty() {
        panic!("the C++ core did not compile: {}", failed.join(", "));
    }
    sources.iter().map(|s| object_of(s)).collect()
}

/// A running compiler and the token it runs on (None: the slot this script holds).
struct Compiler<'a> {
    child: Child,
    source: &'a Path,
    _token: Option<jobs::Token>,
}

impl Drop for Compiler<'_> {
    /// On a panic with compilers still running, each ends before its token goes back.
    fn drop(&mut self) {
        if let Ok(None) = self.child.try_wait() {
            let _ = self.child.kill();
            let _ = self.child.wait();
        }
    }
}

/// What to install when there is no C++ compiler.
const NO_COMPILER: &str = "zelvor-derive compiles its generator from C++17 sources and needs a \
     C++ compiler: install one (g++ or clang++; on Debian or Ubuntu `apt-get install g++`, on \
     macOS `xcode-select --install`, on Windows the Visual Studio Build Tools with the C++ \
     workload), or set CXX to the compiler to use";

fn cannot_run(cmd: &std::process::Command, e: &std::io::Error) -> ! {
    if e.kind() == std::io::ErrorKind::NotFound {
        panic!("{NO_COMPILER} ({:?} not found)", cmd.get_program());
    }
    panic!("cannot run the C++ compiler {cmd:?}: {e}");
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

    /// A setting as `cc` reads it: the target-specific variable first, then `HOST_`, then
    /// the plain one.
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

    /// The optimisation and debug-information flags, as `cc` derives them from cargo's
    /// profile. A dependency's proc macro is built by the build-override profile: opt-level 0
    /// without debug information unless the user's profile says otherwise.
    fn profile_flags(opt_level: &str) -> Vec<OsString> {
        let mut flags = vec![OsString::from(match opt_level {
            "s" | "z" => "-Os".to_string(),
            level => format!("-O{level}"),
        })];
        let debug = std::env::var("DEBUG").unwrap_or_default();
        if !matches!(debug.as_str(), "" | "false" | "0" | "none") {
            flags.push("-g".into());
        }
        flags
    }

    impl Toolchain {
        pub fn new(include: &Path, werror: bool, opt_level: &str) -> Self {
            // `CXX` may carry a wrapper and flags, e.g. "ccache g++ -m32".
            let mut compiler = setting("CXX").map(|v| words(&v)).unwrap_or_default();
            if compiler.is_empty() {
                compiler.push("c++".into());
            }
            compiler.push("-std=c++17".into());
            compiler.extend(profile_flags(opt_level));
            for flag in ["-fPIC", "-ffunction-sections", "-fdata-sections"] {
                compiler.push(flag.into());
            }
            if werror {
                compiler.extend(["-Wall", "-Wextra", "-Werror"].map(OsString::from));
            } else {
                compiler.push("-w".into());
            }
            compiler.push("-I".into());
            compiler.push(include.into());
            // The environment's flags last, as `cc` puts them, so that they override ours.
            for name in ["CPPFLAGS", "CXXFLAGS"] {
                compiler.extend(setting(name).map(|v| words(&v)).unwrap_or_default());
            }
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

        pub fn archive(&self, objects: &[PathBuf], out: &Path, name: &str) {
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
        }

        /// Links the archive `name` and the C++ runtime into this package.
        pub fn link(&self, out: &Path, name: &str) {
            println!("cargo:rustc-link-search=native={}", out.display());
            println!("cargo:rustc-link-lib=static={name}");
            let stdlib = self.stdlib();
            if !stdlib.is_empty() {
                println!("cargo:rustc-link-lib={stdlib}");
            }
        }

        /// The C++ runtime: `CXXSTDLIB` when set, libc++ where it is the system's, libstdc++
        /// elsewhere.
        pub fn stdlib(&self) -> String {
            match setting("CXXSTDLIB") {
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
            }
        }
    }
}

/// Other hosts keep the `jobserver` crate, which speaks to Windows' jobserver semaphore.
#[cfg(not(unix))]
mod jobs {
    pub struct Jobs(jobserver::Client);

    pub struct Token(#[allow(dead_code)] jobserver::Acquired);

    impl Jobs {
        pub fn from_env() -> Jobs {
            // SAFETY: called first in `main`, before this process opens any handle of its
            // own, so the jobserver named in the environment is the one cargo passed down.
            if let Some(client) = unsafe { jobserver::Client::from_env() } {
                return Jobs(client);
            }
            let jobs = std::env::var("NUM_JOBS")
                .ok()
                .and_then(|n| n.parse::<usize>().ok())
                .unwrap_or(1)
                .max(1);
            Jobs(jobserver::Client::new(jobs).expect("create a jobserver"))
        }

        pub fn want(&self, _n: usize) {}

        pub fn try_acquire(&self) -> Option<Token> {
            self.0.try_acquire().ok().flatten().map(Token)
        }

        pub fn wait(&self, timeout: std::time::Duration) {
            std::thread::sleep(timeout);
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
        pub fn new(include: &Path, werror: bool, opt_level: &str) -> Self {
            let mut build = cc::Build::new();
            // `cc` puts the environment's flags last.
            build
                .cpp(true)
                .std("c++17")
                .include(include)
                .opt_level_str(opt_level);
            if werror {
                build
                    .flag_if_supported("-Wall")
                    .flag_if_supported("-Wextra")
                    .warnings_into_errors(true);
            } else {
                build.warnings(false);
            }
            let compiler = build
                .try_get_compiler()
                .unwrap_or_else(|e| panic!("{} ({e})", super::NO_COMPILER));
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

        pub fn archive(&self, objects: &[PathBuf], _out: &Path, name: &str) {
            // With no sources of its own, `compile` only archives the objects (and emits the
            // link lines, which `link` wants anyway for the core).
            self.build
                .clone()
                .objects(objects)
                .cargo_metadata(name == "zelvor_core")
                .compile(name);
        }

        pub fn link(&self, _out: &Path, _name: &str) {}

        pub fn stdlib(&self) -> String {
            if self.compiler.is_like_msvc() {
                String::new()
            } else {
                std::env::var("CXXSTDLIB").unwrap_or_else(|_| "stdc++".into())
            }
        }
    }
}
