//! The derive's messages as the README and the derive's documentation quote them are texts the
//! compile-fail snapshots pin, so a changed message cannot leave a stale quote behind: the stops
//! and compile errors the README lists, every warning quoted as the compiler or zelvor-expand
//! prints it, and every quoted note or suggestion of a warning. A `…` in a quote stands for
//! any text.

use std::fs;
use std::path::Path;

/// The text of every compile-fail snapshot, with the module paths of the warnings' items taken
/// out (`residue::_::PrimeFieldGenerator` as `_::PrimeFieldGenerator`), since they depend only
/// on where the quoted field lives.
fn snapshots(root: &Path) -> Vec<(String, String)> {
    let mut out = Vec::new();
    for entry in fs::read_dir(root.join("ui")).unwrap() {
        let path = entry.unwrap().path();
        if path.extension().is_some_and(|e| e == "stderr") {
            let text = fs::read_to_string(&path).unwrap();
            let name = path.file_name().unwrap().to_string_lossy().into_owned();
            out.push((name, strip_item_paths(&text)));
        }
    }
    out
}

fn strip_item_paths(text: &str) -> String {
    text.split('`')
        .map(|piece| match piece.find("_::Prime") {
            Some(at) => &piece[at..],
            None => piece,
        })
        .collect::<Vec<_>>()
        .join("`")
}

/// The code spans of Markdown text (``` `x` ``` or ``` ``x`` ```, across lines too), with the
/// lines of fenced blocks, each with whether it opens a bullet.
fn quotes(markdown: &str) -> Vec<(String, bool)> {
    let mut out = Vec::new();
    let mut prose = String::new();
    let mut fenced = false;
    for line in markdown.lines() {
        if line.trim_start().starts_with("```") {
            fenced = !fenced;
            continue;
        }
        if fenced {
            out.push((line.to_owned(), false));
        } else {
            prose.push_str(line);
            prose.push('\n');
        }
    }
    let bytes = prose.as_bytes();
    let mut i = 0;
    while i < bytes.len() {
        if bytes[i] != b'`' {
            i += 1;
            continue;
        }
        let run = bytes[i..].iter().take_while(|&&b| b == b'`').count();
        let start = i + run;
        let fence = "`".repeat(run);
        // The span ends at the next run of exactly as many backticks.
        let mut end = start;
        let close = loop {
            match prose[end..].find(&fence) {
                None => break None,
                Some(at) => {
                    let at = end + at;
                    let len = bytes[at..].iter().take_while(|&&b| b == b'`').count();
                    if len == run {
                        break Some(at);
                    }
                    end = at + len;
                }
            }
        };
        let Some(close) = close else {
            i = start;
            continue;
        };
        // Spaces as they render: a line break or a continuation's indent is one space.
        let text = prose[start..close]
            .split_whitespace()
            .collect::<Vec<_>>()
            .join(" ");
        let line_start = prose[..i].rfind('\n').map_or(0, |n| n + 1);
        let bullet = prose[line_start..i].trim() == "-";
        out.push((text, bullet));
        i = close + run;
    }
    out
}

/// The part of a quote that a snapshot must hold, if the quote is one of the derive's
/// messages: a warning as printed (after `warning: `), or a note or suggestion of one.
fn message(quote: &str) -> Option<&str> {
    if let Some(at) = quote.find("warning: ") {
        let rest = &quote[at + "warning: ".len()..];
        let printed = rest.starts_with("use of deprecated") || is_location(&quote[..at]);
        return printed.then_some(rest);
    }
    let starts = ["the generator ", "the modulus of ", "write `#[Prime"];
    (starts.iter().any(|s| quote.starts_with(s)) || quote.contains(" is given more than once"))
        .then_some(quote)
}

/// Whether `prefix` is a place in a Rust file as zelvor-expand prints it, `fields.rs:13:29: `.
fn is_location(prefix: &str) -> bool {
    let number = |s: &str| !s.is_empty() && s.bytes().all(|b| b.is_ascii_digit());
    let mut parts = prefix.strip_suffix(": ").unwrap_or("").rsplitn(3, ':');
    match (parts.next(), parts.next(), parts.next()) {
        (Some(col), Some(line), Some(file)) => number(col) && number(line) && file.ends_with(".rs"),
        _ => false,
    }
}

/// Whether the pieces of `quote` between its `…`s appear in `text` in order.
fn holds(text: &str, quote: &str) -> bool {
    let mut from = 0;
    quote
        .split('…')
        .all(|piece| match text[from..].find(piece) {
            Some(at) => {
                from += at + piece.len();
                true
            }
            None => false,
        })
}

/// The documentation of a Rust file: its `///` and `//!` lines, without the markers.
fn doc_text(source: &str) -> String {
    let mut out = String::new();
    for line in source.lines() {
        let line = line.trim_start();
        if let Some(doc) = line
            .strip_prefix("///")
            .or_else(|| line.strip_prefix("//!"))
        {
            out.push_str(doc.strip_prefix(' ').unwrap_or(doc));
            out.push('\n');
        }
    }
    out
}

#[test]
fn quoted_messages_are_pinned_by_snapshots() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR"));
    let snapshots = snapshots(root);
    let readme = fs::read_to_string(root.join("../README.md")).unwrap();
    // The derives' pages, and the doc comments of the shim's own code.
    let shim = root.join("../zelvor-derive");
    let derive_docs = ["docs/prime_field.md", "docs/prime_field_extras.md"]
        .iter()
        .map(|page| fs::read_to_string(shim.join(page)).unwrap())
        .chain(
            ["src/lib.rs", "src/wire.rs"]
                .iter()
                .map(|file| doc_text(&fs::read_to_string(shim.join(file)).unwrap())),
        )
        .collect::<String>();

    // The README's lists of stops and compile errors: the first quote of each bullet.
    let attributes = readme
        .split("\n## ")
        .find(|section| section.starts_with("The attributes"))
        .expect("the README has a section on the attributes");
    let listed: Vec<String> = quotes(attributes)
        .into_iter()
        .filter(|(_, bullet)| *bullet)
        .map(|(text, _)| strip_item_paths(&text))
        .collect();
    assert!(listed.len() >= 10, "the lists were not found: {listed:?}");

    let mut checked = listed;
    for (file, text) in [
        ("README.md", &readme),
        ("zelvor-derive's documentation", &derive_docs),
    ] {
        let found: Vec<String> = quotes(text)
            .iter()
            .filter_map(|(quote, _)| message(quote).map(strip_item_paths))
            .collect();
        assert!(found.len() >= 2, "{file}: no quoted warning found");
        checked.extend(found);
    }

    let stale: Vec<&String> = checked
        .iter()
        .filter(|quote| !snapshots.iter().any(|(_, text)| holds(text, quote)))
        .collect();
    assert!(
        stale.is_empty(),
        "quoted, but in no snapshot of tests/ui (quote what a snapshot pins):\n{}",
        stale.iter().map(|q| format!("  {q}\n")).collect::<String>()
    );
}
