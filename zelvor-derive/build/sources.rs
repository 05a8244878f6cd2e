//! Which C++ sources the build compiles, and how they are grouped into translation units.

use std::path::{Path, PathBuf};

/// The generator's folders, one per stage; the core is every source in them. The tests, fuzzers,
/// benchmarks and the command (`cli/`) live beside them and are not part of the proc macro.
pub const STAGES: [&str; 5] = ["text", "front", "num", "emit", "boundary"];

/// The folder every source includes its headers from (`#include "num/bigint.hpp"`).
pub const CORE: &str = "core";

/// The core's sources, stage by stage.
pub fn core_sources() -> Vec<PathBuf> {
    STAGES
        .iter()
        .flat_map(|stage| sources_in(&Path::new(CORE).join(stage)))
        .collect()
}

/// The command's sources (the `cli` feature).
pub fn cli_sources() -> Vec<PathBuf> {
    sources_in(&Path::new(CORE).join("cli"))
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

/// Writes `sources` as `chunks` unity files named `{name}-{i}.cpp` in `out`, each including
/// its share of the sources by their path under `core/`, and returns them largest first.
///
/// Parsing the standard headers is about half of each source's compile time, so a few large
/// translation units build much faster than one per source (the figures are in build.rs). The
/// sources are dealt out by size, largest first, to the chunk with the least so far, and each
/// chunk includes its sources in path order, so one set of sources and one chunk count always
/// give the same files. Names with internal linkage must therefore be unique across the core,
/// which scripts/build-config-check checks by compiling it as one unit.
pub fn unity_chunks(sources: &[PathBuf], chunks: usize, out: &Path, name: &str) -> Vec<PathBuf> {
    let size = |s: &PathBuf| s.metadata().map(|m| m.len()).unwrap_or(0);
    let mut order: Vec<&PathBuf> = sources.iter().collect();
    order.sort_by_key(|s| std::cmp::Reverse(size(s)));
    let chunks = chunks.clamp(1, sources.len().max(1));
    let mut groups: Vec<(u64, Vec<&PathBuf>)> = vec![(0, Vec::new()); chunks];
    for source in order {
        let lightest = groups.iter_mut().min_by_key(|g| g.0).expect("a chunk");
        lightest.0 += size(source);
        lightest.1.push(source);
    }
    groups.sort_by_key(|g| std::cmp::Reverse(g.0));
    let mut files = Vec::new();
    for (i, (_, mut group)) in groups.into_iter().enumerate() {
        group.sort();
        let text: String = group
            .iter()
            .map(|s| {
                let under_core = s.strip_prefix(CORE).unwrap_or(s);
                // Forward slashes: a backslash in an include's name is not portable.
                let path = under_core.to_string_lossy().replace('\\', "/");
                format!("#include \"{path}\"\n")
            })
            .collect();
        let file = out.join(format!("{name}-{i}.cpp"));
        // Rewritten only when it changes, so that a compiler cache sees the same file.
        if std::fs::read_to_string(&file).ok().as_deref() != Some(text.as_str()) {
            std::fs::write(&file, text)
                .unwrap_or_else(|e| panic!("cannot write {}: {e}", file.display()));
        }
        files.push(file);
    }
    files
}
