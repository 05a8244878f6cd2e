//! The README's block with both derives is the one the companion derive's page runs as a
//! doctest, so the README shows code that is compiled and run.

use std::path::Path;

/// The lines of the first fenced block after `after` in `text`, each with `prefix` and the
/// blank after it removed.
fn block(text: &str, after: &str, prefix: &str) -> Vec<String> {
    let start = text
        .find(after)
        .unwrap_or_else(|| panic!("{after:?} not found"));
    let mut lines = text[start..].lines().map(|l| {
        let l = l.strip_prefix(prefix).unwrap_or(l);
        l.strip_prefix(' ')
            .filter(|_| !prefix.is_empty())
            .unwrap_or(l)
            .to_owned()
    });
    lines
        .find(|l| l.starts_with("```"))
        .expect("a fenced block");
    lines.take_while(|l| !l.starts_with("```")).collect()
}

#[test]
fn the_readme_block_is_the_companion_derives_doctest() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR")).join("..");
    let readme = std::fs::read_to_string(root.join("README.md")).unwrap();
    let page =
        std::fs::read_to_string(root.join("zelvor-derive/docs/prime_field_extras.md")).unwrap();
    let shown = block(&readme, "## What is generated", "");
    let tested = block(&page, "Derive the companion items", "");
    assert!(shown.len() > 20, "{shown:?}");
    assert_eq!(shown, tested);
}
