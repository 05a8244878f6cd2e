//! Checks that turn what would otherwise surface as rustc's bare "can't find crate for
//! `zelvor_derive`" (a proc macro that does not load) into a build error naming the cause and
//! the fix, and a compiler without C++17 into one line instead of a thousand errors.

use std::path::Path;

use super::toolchain::Toolchain;

/// The lowest compilers the test command builds the core with.
pub const MINIMUM: &str = "g++ 11 or clang++ 14 (the lowest versions tested; MSVC and others \
     untested)";

/// After a failed compile: if the compiler does not take C++17 with these flags, stops with one
/// line saying so; otherwise returns, and the caller shows the compiler's errors.
pub fn explain_without_cxx17(toolchain: &Toolchain, out: &Path) {
    let probe = out.join("cxx17-probe.cpp");
    std::fs::write(
        &probe,
        "#include <optional>\n#include <string_view>\n\
         template <class T> constexpr int f(T t) { if constexpr (sizeof(T) > 1) return 1; \
         else return 0; }\n\
         inline constexpr std::string_view kName = \"x\";\n\
         int probe() { auto [a, b] = std::pair<int, int>(1, 2); \
         return f(a) + b + std::optional<int>(3).value_or(0) + int(kName.size()); }\n",
    )
    .expect("write the C++17 probe");
    let object = out.join(format!("cxx17-probe.{}", toolchain.object_extension()));
    let ok = toolchain
        .compile_command(&probe, &object)
        .output()
        .map(|o| o.status.success())
        .unwrap_or(false);
    if !ok {
        let compiler = toolchain.compiler();
        panic!(
            "the C++ compiler {} ({}) does not compile C++17 with these flags ({}): zelvor-derive \
             needs C++17, from {MINIMUM}; set CXX to a newer compiler, or drop the flag that \
             selects an older standard",
            compiler.path().display(),
            version(compiler),
            compiler
                .args()
                .iter()
                .map(|a| a.to_string_lossy())
                .collect::<Vec<_>>()
                .join(" "),
        );
    }
}

/// The compiler's first line of `--version`, or "version unknown".
fn version(compiler: &cc::Tool) -> String {
    if compiler.is_like_msvc() {
        return "MSVC".to_string();
    }
    let output = compiler.to_command().arg("--version").output();
    output
        .ok()
        .and_then(|o| {
            String::from_utf8_lossy(&o.stdout)
                .lines()
                .next()
                .map(str::to_string)
        })
        .unwrap_or_else(|| "version unknown".to_string())
}

/// The C functions the proc macro calls, read from the header that declares them.
fn entry_points() -> Vec<String> {
    let header = Path::new(super::sources::CORE).join("boundary/abi.hpp");
    let text = std::fs::read_to_string(&header)
        .unwrap_or_else(|e| panic!("cannot read {}: {e}", header.display()));
    let mut names: Vec<String> = text
        .split(|c: char| !(c.is_ascii_alphanumeric() || c == '_'))
        .filter(|w| w.starts_with("zelvor_core_"))
        .map(str::to_string)
        .collect();
    names.sort();
    names.dedup();
    names
}

/// Links `archive` into a small shared object the way rustc links the proc macro (the C
/// compiler as the linker driver, the runtime `cc` names, the entry points as the only
/// references) with every symbol resolved, then loads it into this process as rustc will load
/// the proc macro. Stops on failure with the cause and the fix. On ELF hosts only (Linux and the
/// BSDs): elsewhere nothing is checked.
pub fn check_links_and_loads(toolchain: &Toolchain, archive: &Path, out: &Path) {
    let os = std::env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    let elf = matches!(
        os.as_str(),
        "linux" | "freebsd" | "netbsd" | "openbsd" | "dragonfly"
    );
    let host = std::env::var("HOST").ok() == std::env::var("TARGET").ok();
    println!("cargo:rerun-if-env-changed=ZELVOR_SKIP_LOAD_CHECK");
    if std::env::var_os("ZELVOR_SKIP_LOAD_CHECK").is_some() {
        return;
    }
    let Some(linker) = toolchain.c_compiler().filter(|_| elf && host) else {
        return;
    };
    if linker.is_like_msvc() {
        return;
    }
    // A C object that takes the address of each entry point, as the proc macro's code does.
    let names = entry_points();
    let refs = out.join("load-check.c");
    let mut text: String = names
        .iter()
        .map(|n| format!("extern void {n}(void);\n"))
        .collect();
    text.push_str("void (*const zelvor_load_check[])(void) = {");
    text.push_str(&names.join(", "));
    text.push_str("};\n");
    std::fs::write(&refs, text).expect("write the load check");
    let object = out.join("load-check.so");
    let mut cmd = linker.to_command();
    // Without link-time optimisation, as rustc's linker reads the archive: objects of
    // compiler IR alone then leave the entry points undefined.
    cmd.args(["-w", "-fno-lto", "-shared", "-Wl,-z,defs", "-o"])
        .arg(&object)
        .arg(&refs)
        .arg(archive);
    if let Some(dir) = toolchain.static_stdlib_dir() {
        cmd.arg("-L").arg(dir);
    }
    match (toolchain.stdlib(), toolchain.static_stdlib_dir()) {
        (Some(lib), Some(_)) => {
            cmd.args(["-Wl,-Bstatic", &format!("-l{lib}"), "-Wl,-Bdynamic"]);
        }
        (Some(lib), None) => {
            cmd.arg(format!("-l{lib}"));
        }
        (None, _) => {}
    }
    // The C libraries rustc links into every Rust program on these systems (the maths library
    // among them, which the core uses).
    cmd.args(["-lm", "-lpthread", "-lc"]);
    let output = match cmd.output() {
        Ok(output) => output,
        // No C compiler to link with: rustc will say so itself.
        Err(_) => return,
    };
    if !output.status.success() {
        let said = String::from_utf8_lossy(&output.stderr);
        let missing: Vec<&str> = said
            .lines()
            .filter(|l| l.contains("undefined") || l.contains("not recognized"))
            .take(5)
            .collect();
        panic!(
            "the proc macro would not load: its C++ core does not link against the C++ runtime \
             `{}` ({} with {}). {}\n(ZELVOR_SKIP_LOAD_CHECK=1 skips this check.) The linker \
             said:\n{said}",
            toolchain.stdlib_setting(),
            version(toolchain.compiler()),
            flags(toolchain.compiler()),
            fix_for(&missing, toolchain),
        );
    }
    if let Err(e) = load(&object) {
        panic!(
            "the proc macro would not load: {e}. The C++ compiler ({}) is newer than the C++ \
             runtime this system loads, or that runtime is not on the loader's path. Fix: \
             CXXSTDLIB_STATIC=1 (links the compiler's own runtime into the proc macro), or \
             CXX set to the system's compiler, or that runtime's folder in LD_LIBRARY_PATH for \
             cargo and for your editor's rust-analyzer alike (ZELVOR_SKIP_LOAD_CHECK=1 skips \
             this check)",
            version(toolchain.compiler()),
        );
    }
}

fn flags(compiler: &cc::Tool) -> String {
    compiler
        .args()
        .iter()
        .map(|a| a.to_string_lossy())
        .collect::<Vec<_>>()
        .join(" ")
}

/// The fix for what the linker reports missing.
fn fix_for(missing: &[&str], toolchain: &Toolchain) -> String {
    let text = missing.join("\n");
    if text.contains("std::__1::") {
        "The core was compiled against libc++ (-stdlib=libc++): set CXXSTDLIB=c++.".to_string()
    } else if text.contains("std::__cxx11::") || text.contains("GLIBCXX") {
        "The core was compiled against libstdc++: set CXXSTDLIB=stdc++.".to_string()
    } else if text.contains("zelvor_core_") || text.contains("format not recognized") {
        "The core's objects hold no machine code rustc's linker can read, as after link-time \
         optimisation: compile them without -flto."
            .to_string()
    } else {
        format!(
            "Set CXXSTDLIB to the C++ runtime of {}.",
            toolchain.compiler().path().display()
        )
    }
}

/// Loads the shared object `path` with every symbol bound now, as rustc loads a proc macro.
#[cfg(unix)]
fn load(path: &Path) -> Result<(), String> {
    use std::ffi::{c_char, c_int, c_void, CStr, CString};
    use std::os::unix::ffi::OsStrExt;
    extern "C" {
        fn dlopen(filename: *const c_char, flags: c_int) -> *mut c_void;
        fn dlerror() -> *mut c_char;
        fn dlclose(handle: *mut c_void) -> c_int;
    }
    // RTLD_NOW on every ELF system this runs on.
    const RTLD_NOW: c_int = 2;
    let name = CString::new(path.as_os_str().as_bytes()).map_err(|e| e.to_string())?;
    // SAFETY: `name` is a valid C string; the object's initialisers are the core's, which has
    // no global state; the handle is closed once.
    unsafe {
        let handle = dlopen(name.as_ptr(), RTLD_NOW);
        if handle.is_null() {
            let error = dlerror();
            return Err(if error.is_null() {
                "dlopen failed".to_string()
            } else {
                CStr::from_ptr(error).to_string_lossy().into_owned()
            });
        }
        dlclose(handle);
    }
    Ok(())
}

#[cfg(not(unix))]
fn load(_path: &Path) -> Result<(), String> {
    Ok(())
}
