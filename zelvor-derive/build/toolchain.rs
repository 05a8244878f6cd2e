//! The C++ compiler, its flags and the archiver as the `cc` crate finds them: `CXX` (a path,
//! with spaces or not, or a wrapper such as `ccache c++`, and `RUSTC_WRAPPER`),
//! `CXXFLAGS_<target>`, `HOST_CXXFLAGS` and `CXXFLAGS` concatenated after the fixed flags so
//! that a user's flags win, `CPPFLAGS`, `CC_SHELL_ESCAPED_FLAGS`, `CRATE_CC_NO_DEFAULTS`, target
//! and architecture flags, `AR` and `ARFLAGS`, MSVC through the registry or a developer prompt.
//! The C++ runtime is `CXXSTDLIB` (and `CXXSTDLIB_STATIC`) as `cc` reads them; unset, it is not
//! `cc`'s guess from the target but the library whose headers the compiler used, linked
//! statically on Linux with glibc. `cc` emits the link lines. This module adds only what the
//! core needs beyond `cc`'s defaults.

use std::ffi::OsString;
use std::path::{Path, PathBuf};
use std::process::Command;

pub struct Toolchain {
    build: cc::Build,
    compiler: cc::Tool,
    /// `-fno-lto` follows the user's flags.
    no_lto: bool,
    /// The C++ runtime, asked of the compiler while the core compiles.
    runtime: Option<std::thread::JoinHandle<Runtime>>,
    /// The library linked for the C++ runtime (`stdc++`, `c++`...), None for MSVC's.
    stdlib: Option<String>,
    /// Linked from its static archive, found in this folder.
    static_stdlib: Option<PathBuf>,
}

/// The C++ runtime to link, and the folder of its static archive when linked from that.
struct Runtime {
    stdlib: Option<String>,
    static_dir: Option<PathBuf>,
}

/// What to install when there is no C++ compiler.
pub const NO_COMPILER: &str = "zelvor-derive compiles its generator from C++17 sources and needs \
     a C++ compiler: install one (g++ or clang++; on Debian or Ubuntu `apt-get install g++`, on \
     macOS `xcode-select --install`, on Windows the Visual Studio Build Tools with the C++ \
     workload), or set CXX to the compiler to use";

impl Toolchain {
    /// `opt_level` is cargo's; `werror` turns warnings into errors (our CI only).
    pub fn new(werror: bool, opt_level: &str) -> Toolchain {
        let mut build = cc::Build::new();
        build.cpp(true).std("c++17").include(super::sources::CORE);
        if werror {
            build
                .warnings(true)
                .extra_warnings(true)
                .warnings_into_errors(true);
        } else {
            build.warnings(false);
        }
        let compiler = build
            .try_get_compiler()
            .unwrap_or_else(|e| panic!("{NO_COMPILER} ({e})"));
        build.opt_level_str(core_opt_level(opt_level, &compiler));
        if compiler.is_like_msvc() {
            // C++ exceptions with unwinding: the core throws its diagnostics and relies on
            // destructors between the throw and the catch. clang-cl takes the same flag.
            build.flag("/EHsc");
        }
        let compiler = build
            .try_get_compiler()
            .unwrap_or_else(|e| panic!("{NO_COMPILER} ({e})"));
        // Link-time optimisation of the core, asked for by flags meant for the user's own
        // binaries, gains a proc macro nothing, and rustc's linker cannot read GCC's IR (slim
        // objects would leave the proc macro without the core): it is turned off again after
        // the user's flags.
        let no_lto = !compiler.is_like_msvc() && asks_for_lto(compiler.args());
        let runtime = {
            let compiler = compiler.clone();
            std::thread::spawn(move || {
                let stdlib = stdlib_of(&compiler);
                let static_dir = stdlib
                    .as_deref()
                    .and_then(|lib| static_archive_dir(&compiler, lib));
                Runtime { stdlib, static_dir }
            })
        };
        Toolchain {
            build,
            compiler,
            no_lto,
            runtime: Some(runtime),
            stdlib: None,
            static_stdlib: None,
        }
    }

    /// Waits for the C++ runtime the compiler was asked for, and links it from now on.
    pub fn settle_runtime(&mut self) {
        let Some(pending) = self.runtime.take() else {
            return;
        };
        let runtime = pending
            .join()
            .expect("ask the compiler for its C++ runtime");
        if runtime.static_dir.is_some() {
            self.build.cpp_link_stdlib_static(true);
        }
        if setting("CXXSTDLIB").is_none() {
            self.build.cpp_link_stdlib(runtime.stdlib.as_deref());
        }
        self.stdlib = runtime.stdlib;
        self.static_stdlib = runtime.static_dir;
    }

    pub fn compiler(&self) -> &cc::Tool {
        &self.compiler
    }

    /// The command that compiles `source` to `object`.
    pub fn compile_command(&self, source: &Path, object: &Path) -> Command {
        let mut cmd = self.compiler.to_command();
        if self.no_lto {
            cmd.arg("-fno-lto");
        }
        if self.compiler.is_like_msvc() {
            let mut out = OsString::from("-Fo");
            out.push(object);
            cmd.arg(out).arg("-c").arg(source);
        } else {
            cmd.arg("-c").arg(source).arg("-o").arg(object);
        }
        cmd
    }

    /// The object file's extension.
    pub fn object_extension(&self) -> &'static str {
        if self.compiler.is_like_msvc() {
            "obj"
        } else {
            "o"
        }
    }

    /// Archives `objects` as the library `name` with `cc`'s archiver and returns its path.
    pub fn archive(&self, objects: &[PathBuf], name: &str) -> PathBuf {
        self.build.create_archive(name, objects)
    }

    /// Links `library` and the C++ runtime into this package, as `cc` would after compiling.
    pub fn link(&self, library: &Path) {
        if let Some(dir) = &self.static_stdlib {
            println!("cargo:rustc-link-search=native={}", dir.display());
        }
        cc::emit_link_directives(&self.build, library);
    }

    /// The C++ runtime as `CXXSTDLIB` would name it; empty for MSVC's.
    pub fn stdlib_setting(&self) -> String {
        match (&self.stdlib, &self.static_stdlib) {
            (Some(lib), Some(_)) => format!("static:-bundle={lib}"),
            (Some(lib), None) => lib.clone(),
            (None, _) => String::new(),
        }
    }

    /// The static archive's folder, when the runtime is linked from it.
    pub fn static_stdlib_dir(&self) -> Option<&Path> {
        self.static_stdlib.as_deref()
    }

    /// The runtime library's name, None for MSVC's.
    pub fn stdlib(&self) -> Option<&str> {
        self.stdlib.as_deref()
    }

    /// A C compiler for the same target, which links as rustc's default linker does.
    pub fn c_compiler(&self) -> Option<cc::Tool> {
        let mut build = cc::Build::new();
        build.cargo_metadata(false).warnings(false);
        build.try_get_compiler().ok()
    }
}

/// The optimisation level of the core. At cargo's level 0 (every dev build's proc macros, and
/// release builds' too unless a profile says otherwise) GCC and Clang build it with -Og: with
/// GCC about as fast to compile as -O0 and expansions five times faster (figures in build.rs).
/// MSVC, unmeasured, keeps cargo's level.
fn core_opt_level(cargo: &str, compiler: &cc::Tool) -> &'static str {
    match cargo {
        "0" if compiler.is_like_msvc() => "0",
        "0" => "g",
        "1" => "1",
        "2" => "2",
        "3" => "3",
        "s" => "s",
        "z" => "z",
        _ => "g",
    }
}

/// Whether the last of `args` that says anything about link-time optimisation turns it on.
fn asks_for_lto(args: &[OsString]) -> bool {
    args.iter()
        .map(|a| a.to_string_lossy())
        .rfind(|a| a.starts_with("-flto") || a == "-fno-lto")
        .is_some_and(|a| a != "-fno-lto")
}

/// The first of the variables `cc` reads for the setting `name`, each registered with cargo.
fn setting(name: &str) -> Option<OsString> {
    let target = std::env::var("TARGET").unwrap_or_default();
    let keys = [
        format!("{name}_{target}"),
        format!("{name}_{}", target.replace(['-', '.'], "_")),
        format!("HOST_{name}"),
        format!("TARGET_{name}"),
        name.to_string(),
    ];
    for k in &keys {
        println!("cargo:rerun-if-env-changed={k}");
    }
    keys.iter().find_map(std::env::var_os)
}

/// The C++ runtime to link: `CXXSTDLIB` when set (as `cc` reads it), otherwise the library whose
/// headers the compiler uses with these flags, asked of the preprocessor. That is the library
/// the core's objects need, whatever the target's usual one (a GCC on FreeBSD, a Clang with
/// `-stdlib=libc++` on Linux).
fn stdlib_of(compiler: &cc::Tool) -> Option<String> {
    if compiler.is_like_msvc() {
        return None;
    }
    if let Some(value) = setting("CXXSTDLIB") {
        let value = value.to_string_lossy().into_owned();
        return (!value.is_empty()).then_some(value);
    }
    let os = std::env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    Some(
        match header_library(compiler) {
            Some(HeaderLibrary::Libcxx) if os == "android" => "c++_shared",
            Some(HeaderLibrary::Libcxx) => "c++",
            Some(HeaderLibrary::Libstdcxx) => "stdc++",
            // Headers of neither: the target's usual runtime.
            None if matches!(os.as_str(), "macos" | "ios" | "freebsd" | "openbsd") => "c++",
            None => "stdc++",
        }
        .to_string(),
    )
}

enum HeaderLibrary {
    Libcxx,
    Libstdcxx,
}

/// Which standard library's headers the compiler includes with these flags.
fn header_library(compiler: &cc::Tool) -> Option<HeaderLibrary> {
    let out = std::env::var_os("OUT_DIR")?;
    let probe = Path::new(&out).join("stdlib-probe.cpp");
    std::fs::write(
        &probe,
        "#include <cstddef>\n#if defined(_LIBCPP_VERSION)\nzelvor_libcxx\n#elif \
         defined(__GLIBCXX__)\nzelvor_libstdcxx\n#endif\n",
    )
    .ok()?;
    let output = compiler.to_command().arg("-E").arg(&probe).output().ok()?;
    let text = String::from_utf8_lossy(&output.stdout);
    if text.lines().any(|l| l.trim() == "zelvor_libcxx") {
        Some(HeaderLibrary::Libcxx)
    } else if text.lines().any(|l| l.trim() == "zelvor_libstdcxx") {
        Some(HeaderLibrary::Libstdcxx)
    } else {
        None
    }
}

/// The folder of the compiler's own static `lib{lib}.a`, where the runtime is linked
/// statically by default: on Linux with glibc, with libstdc++, unless `CXXSTDLIB` or
/// `CXXSTDLIB_STATIC` says otherwise. The proc macro then carries the runtime it was compiled
/// against and loads into any rustc, whatever libstdc++ the system has (build.rs has the
/// figures).
fn static_archive_dir(compiler: &cc::Tool, lib: &str) -> Option<PathBuf> {
    let os = std::env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    let env = std::env::var("CARGO_CFG_TARGET_ENV").unwrap_or_default();
    println!("cargo:rerun-if-env-changed=ZELVOR_SHARED_CXXSTDLIB");
    if os != "linux"
        || env != "gnu"
        || lib != "stdc++"
        || setting("CXXSTDLIB").is_some()
        || setting("CXXSTDLIB_STATIC").is_some()
        || std::env::var_os("ZELVOR_SHARED_CXXSTDLIB").is_some()
    {
        return None;
    }
    let output = compiler
        .to_command()
        .arg(format!("-print-file-name=lib{lib}.a"))
        .output()
        .ok()?;
    let path = PathBuf::from(String::from_utf8_lossy(&output.stdout).trim());
    // A compiler that does not know the file prints its name back, without a folder.
    (path.is_absolute() && path.is_file()).then(|| path.parent().map(Path::to_path_buf))?
}
