//! The shim's road outside the compiler: codec checks, and the same items expanded by the
//! pipeline and by the `zelvor-expand` CLI, which must agree.

use super::wire::push_text;
use super::*;
use proc_macro2::{Delimiter, Group, Spacing, Span, TokenTree};
use std::path::{Path, PathBuf};
use std::process::Command;
use std::str::FromStr;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::OnceLock;

fn tokens(text: &str) -> TokenStream {
    TokenStream::from_str(text).expect("test text lexes")
}

/// Re-lexes both sides so that only the tokens, not the printer's spacing, are compared.
fn normalized(text: &str) -> String {
    tokens(text).to_string()
}

/// Every token's start position, depth first, groups before their children.
fn positions(stream: &TokenStream, out: &mut Vec<(String, usize, usize)>) {
    for tree in stream.clone() {
        let start = tree.span().start();
        let label = match &tree {
            TokenTree::Group(g) => format!("{:?}", g.delimiter()),
            other => other.to_string(),
        };
        out.push((label, start.line, start.column));
        if let TokenTree::Group(g) = &tree {
            positions(&g.stream(), out);
        }
    }
}

/// A result buffer holding the input's own tokens and no notes: what an identity generator
/// would return.
fn echo_result(input: &[u8]) -> Vec<u8> {
    let mut out = input[..8].to_vec();
    out.push(wire::STATUS_TOKENS);
    out.extend_from_slice(&input[8..]);
    out.extend_from_slice(&0u32.to_le_bytes());
    out
}

#[test]
fn codec_round_trip_keeps_tokens_and_spans() {
    let cases = [
        "struct Fp([u64; 4]);",
        "#[PrimeFieldModulus = \"7\"] pub(crate) struct r#Fp<'a, T: 'a> where T: Copy { x: &'a T }",
        "a :: b += 'c' b\"\\x00\" r#\"raw\"# 1.5e3f64 0xffu64 -1 $ ? @ ~ # !",
        "{ [ ( ) ] } ( { } ) [ [ ] ]",
        "größe _ r#match",
    ];
    for case in cases {
        let input = tokens(case);
        let mut spans = Vec::new();
        let bytes = encode(input.clone(), &mut spans);
        let rebuilt = match decode_result(&echo_result(&bytes), &spans) {
            Ok(Outcome::Tokens(t)) => t,
            Ok(Outcome::Stop(m)) => panic!("{case}: unexpected stop {m}"),
            Err(e) => panic!("{case}: {e}"),
        };
        assert_eq!(rebuilt.to_string(), input.to_string(), "{case}");
        let (mut want, mut got) = (Vec::new(), Vec::new());
        positions(&input, &mut want);
        positions(&rebuilt, &mut got);
        assert_eq!(got, want, "{case}");
    }
}

#[test]
fn codec_keeps_none_delimited_groups() {
    let inner = Group::new(Delimiter::None, tokens("u64"));
    let input: TokenStream = [TokenTree::from(inner)].into_iter().collect();
    let mut spans = Vec::new();
    let bytes = encode(input, &mut spans);
    let Ok(Outcome::Tokens(rebuilt)) = decode_result(&echo_result(&bytes), &spans) else {
        panic!("round trip failed");
    };
    let trees: Vec<_> = rebuilt.into_iter().collect();
    assert!(
        matches!(&trees[..], [TokenTree::Group(g)] if g.delimiter() == Delimiter::None
        && g.stream().to_string() == "u64")
    );
}

#[test]
fn codec_rejects_malformed_results() {
    let mut header = wire::MAGIC.to_vec();
    header.extend_from_slice(&wire::VERSION.to_le_bytes());
    let with = |body: &[u8]| [header.as_slice(), body].concat();
    let cases: Vec<(&str, Vec<u8>, &str)> = vec![
        ("empty", vec![], "truncated"),
        (
            "bad magic",
            b"ZLVX\x01\0\0\0\0\0\0\0\0".to_vec(),
            "bad magic",
        ),
        (
            "version 1",
            [&b"ZLVR"[..], &1u32.to_le_bytes(), &[0, 0, 0, 0, 0]].concat(),
            "version 1",
        ),
        (
            "version 2",
            [&b"ZLVR"[..], &2u32.to_le_bytes(), &[0, 0, 0, 0, 0]].concat(),
            "version 2",
        ),
        (
            "version 4",
            [&b"ZLVR"[..], &4u32.to_le_bytes(), &[0, 0, 0, 0, 0]].concat(),
            "version 4",
        ),
        ("bad status", with(&[7]), "status 7"),
        (
            "absurd count",
            with(&[0, 0xff, 0xff, 0xff, 0xff]),
            "exceeds",
        ),
        (
            "bad kind",
            with(&[0, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0]),
            "token kind 9",
        ),
        (
            "span out of range",
            with(&[0, 1, 0, 0, 0, 1, 5, 0, 0, 0, b',', 0]),
            "span id 5",
        ),
        (
            "bad punct",
            with(&[0, 1, 0, 0, 0, 1, 0, 0, 0, 0, b'a', 0]),
            "not punctuation",
        ),
        (
            "bad spacing",
            with(&[0, 1, 0, 0, 0, 1, 0, 0, 0, 0, b',', 3]),
            "spacing 3",
        ),
        (
            "bad delimiter",
            with(&[0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0]),
            "delimiter 4",
        ),
        (
            "bad ident",
            with(&[0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, b'-']),
            "identifier",
        ),
        (
            "raw self",
            with(&[
                0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 0, 0, 0, b's', b'e', b'l', b'f',
            ]),
            "raw",
        ),
        (
            "not utf-8",
            with(&[1, 0, 0, 0, 0, 1, 0, 0, 0, 0xff]),
            "UTF-8",
        ),
        (
            "bad literal",
            with(&[0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, b'"']),
            "not a literal",
        ),
        (
            "truncated message",
            with(&[1, 0, 0, 0, 0, 9, 0, 0, 0, b'a']),
            "truncated",
        ),
        ("stop without a span", with(&[1, 0, 0]), "truncated"),
        (
            "stop span out of range",
            with(&[1, 2, 0, 0, 0, 1, 0, 0, 0, b'a']),
            "span id 2",
        ),
        ("no notes", with(&[0, 0, 0, 0, 0]), "note count"),
        (
            "bad note level",
            with(&[0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0]),
            "note level 2",
        ),
        (
            "note span out of range",
            with(&[0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 3, 0, 0, 0, 0, 0, 0, 0]),
            "span id 3",
        ),
        (
            "cut note",
            with(&[0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 4, 0, 0, 0, b'a']),
            "truncated",
        ),
        (
            "trailing",
            with(&[0, 0, 0, 0, 0, 0, 0, 0, 0, 0]),
            "unexpected bytes",
        ),
        (
            "text not utf-8",
            with(&[0, 1, 0, 0, 0, 4, 2, 0, 0, 0, b'a', 0xff]),
            "UTF-8",
        ),
        (
            "empty text",
            with(&[0, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0]),
            "empty text",
        ),
        (
            "blank text",
            with(&[0, 1, 0, 0, 0, 4, 1, 0, 0, 0, b' ']),
            "empty text",
        ),
        (
            "text that does not lex",
            with(&[0, 1, 0, 0, 0, 4, 2, 0, 0, 0, b'(', b']']),
            "does not lex",
        ),
        (
            "cut text",
            with(&[0, 1, 0, 0, 0, 4, 5, 0, 0, 0, b'a']),
            "truncated",
        ),
    ];
    for (name, bytes, part) in cases {
        match decode_result(&bytes, &[]) {
            Err(e) => assert!(e.contains(part), "{name}: {e}"),
            Ok(_) => panic!("{name}: decoded"),
        }
    }
    let mut deep = with(&[0]);
    for _ in 0..=wire::MAX_DEPTH {
        deep.extend_from_slice(&[1, 0, 0, 0, wire::KIND_GROUP, 0, 0, 0, 0, wire::DELIM_NONE]);
    }
    deep.extend_from_slice(&[0, 0, 0, 0]);
    assert!(matches!(decode_result(&deep, &[]), Err(e) if e.contains("nested deeper")));
}

/// The bytes of a result holding `entries`, each a structural token or a text.
fn result_of(entries: &[&[u8]]) -> Vec<u8> {
    let mut out = wire::MAGIC.to_vec();
    out.extend_from_slice(&wire::VERSION.to_le_bytes());
    out.push(wire::STATUS_TOKENS);
    out.extend_from_slice(&(entries.len() as u32).to_le_bytes());
    for entry in entries {
        out.extend_from_slice(entry);
    }
    // No notes.
    out.extend_from_slice(&0u32.to_le_bytes());
    out
}

fn text_entry(text: &str) -> Vec<u8> {
    let mut out = vec![wire::KIND_TEXT];
    push_text(&mut out, text);
    out
}

/// `bytes(lo..hi)`: the identity of a fallback span.
fn span_id(span: Span) -> String {
    format!("{span:?}")
}

/// Whether `span` points into the text `input` was lexed from (the fallback's source map puts
/// every lexed text, and the call site, apart).
fn in_input(span: Span, input: &TokenStream) -> bool {
    let first = input.clone().into_iter().next().expect("a token").span();
    span.join(first).is_some()
}

/// Every token tree, depth first, with its span; groups before their children.
fn all_trees(stream: &TokenStream, out: &mut Vec<TokenTree>) {
    for tree in stream.clone() {
        out.push(tree.clone());
        if let TokenTree::Group(g) = &tree {
            all_trees(&g.stream(), out);
        }
    }
}

#[test]
fn texts_join_the_trees_around_them() {
    // `impl Tr for Fp { fn f() -> Fp { 1u8 } }` with `Fp` at span 1: texts around the name,
    // at the top and inside a group.
    let name = tokens("Fp");
    let spans: Vec<Span> = name.clone().into_iter().map(|t| t.span()).collect();
    let ident = [wire::KIND_IDENT, 1, 0, 0, 0, 0, 2, 0, 0, 0, b'F', b'p'];
    let mut body = vec![wire::KIND_GROUP, 0, 0, 0, 0, wire::DELIM_BRACE, 3, 0, 0, 0];
    body.extend_from_slice(&text_entry("fn f() ->"));
    body.extend_from_slice(&ident);
    body.extend_from_slice(&text_entry("{ 1u8 }"));
    let bytes = result_of(&[&text_entry("impl Tr for"), &ident, &body]);
    let Ok(Outcome::Tokens(rebuilt)) = decode_result(&bytes, &spans) else {
        panic!("decodes");
    };
    assert_eq!(
        rebuilt.to_string(),
        tokens("impl Tr for Fp { fn f() -> Fp { 1u8 } }").to_string()
    );
    let mut trees = Vec::new();
    all_trees(&rebuilt, &mut trees);
    for tree in &trees {
        let named = matches!(tree, TokenTree::Ident(i) if i == "Fp");
        assert_eq!(in_input(tree.span(), &name), named, "{tree}");
        if named {
            assert_eq!(span_id(tree.span()), span_id(spans[0]));
        }
    }
    // `->` keeps its joint `-` inside the text.
    let arrow: Vec<_> = trees
        .iter()
        .filter_map(|t| match t {
            TokenTree::Punct(p) if p.as_char() == '-' => Some(p.spacing()),
            _ => None,
        })
        .collect();
    assert_eq!(arrow, [Spacing::Joint]);
}

#[test]
fn expansion_spans_point_at_the_item_only_for_its_name() {
    let fields = [
        (
            "Fp",
            "52435875175126190479447740508185965837690552500527637822603658699938581184513",
            4,
        ),
        ("Goldilocks", "18446744069414584321", 2),
    ];
    for (name, modulus, limbs) in fields {
        let source = format!(
            "#[PrimeFieldModulus = \"{modulus}\"] #[PrimeFieldGenerator = \"7\"] \
             #[PrimeFieldReprEndianness = \"little\"] pub struct {name}([u64; {limbs}]);"
        );
        let input = tokens(&source);
        let name_span = input
            .clone()
            .into_iter()
            .find(|t| matches!(t, TokenTree::Ident(i) if i == name))
            .expect("the name")
            .span();
        let output = expand(input.clone()).expect("expands");
        let mut trees = Vec::new();
        all_trees(&output, &mut trees);
        let mut occurrences = 0;
        for tree in &trees {
            if matches!(tree, TokenTree::Ident(i) if i == name) {
                occurrences += 1;
                assert_eq!(span_id(tree.span()), span_id(name_span), "{name}");
            } else {
                assert!(
                    !in_input(tree.span(), &input),
                    "{name}: `{tree}` has an input span"
                );
            }
        }
        assert!(occurrences > 20, "{name}: {occurrences} occurrences");
    }
}

#[test]
fn compile_error_tokens_keep_their_input_spans() {
    // Too few limbs for the modulus: an error at the item, not a stop.
    let source = "#[PrimeFieldModulus = \"340282366920938463463374607431768211297\"] \
                  #[PrimeFieldGenerator = \"3\"] #[PrimeFieldReprEndianness = \"little\"] \
                  struct Fp([u64; 1]);";
    let input = tokens(source);
    let output = expand(input.clone()).expect("a compile error, not a stop");
    let mut trees = Vec::new();
    all_trees(&output, &mut trees);
    assert!(
        matches!(&trees[..], [TokenTree::Ident(i), TokenTree::Punct(_), TokenTree::Group(_),
            TokenTree::Literal(_)] if i == "compile_error"),
        "{output}"
    );
    let first = span_id(trees[0].span());
    for tree in &trees {
        assert!(in_input(tree.span(), &input), "`{tree}` is not at the item");
        assert_eq!(span_id(tree.span()), first, "`{tree}`");
    }
}

/// What a run of the CLI and of the pipeline produced for one item.
#[derive(Debug, PartialEq)]
enum Expansion {
    /// The tokens, normalized.
    Code(String),
    /// A compile error: its message and the 1-based line and column of its identifier.
    CompileError(String, usize, usize),
    /// A stop and its message.
    Stop(String),
}

fn via_pipeline(source: &str, derive: &str) -> Expansion {
    via_pipeline_with(source, derive, ffi::zelvor_core_prime_field)
}

fn via_pipeline_with(source: &str, derive: &str, entry: Entry) -> Expansion {
    // The compiler hands over the item without the derive attribute; blanking it out keeps
    // every other token where the CLI sees it.
    let item = source.replacen(derive, &" ".repeat(derive.len()), 1);
    match expand_with(tokens(&item), entry) {
        Err(message) => Expansion::Stop(message),
        Ok(output) => {
            let trees: Vec<_> = output.clone().into_iter().collect();
            match &trees[..] {
                [TokenTree::Ident(i), TokenTree::Punct(p), TokenTree::Group(g)]
                    if i == "compile_error" && p.as_char() == '!' =>
                {
                    let text = g.stream().to_string();
                    let message = text
                        .strip_prefix('"')
                        .and_then(|t| t.strip_suffix('"'))
                        .filter(|t| !t.contains('\\'))
                        .unwrap_or_else(|| panic!("plain string literal: {text}"));
                    let start = i.span().start();
                    Expansion::CompileError(message.to_owned(), start.line, start.column + 1)
                }
                _ => Expansion::Code(normalized(&output.to_string())),
            }
        }
    }
}

/// The `zelvor-expand` binary: `ZELVOR_EXPAND` when it is set (CI points it at the CMake
/// build), otherwise built once per run from the CLI's sources and the core archive this
/// crate's build script made, so that a plain `cargo test` runs these tests too.
fn cli_path() -> PathBuf {
    static CLI: OnceLock<PathBuf> = OnceLock::new();
    CLI.get_or_init(|| match std::env::var_os("ZELVOR_EXPAND") {
        Some(path) => PathBuf::from(path),
        None => build_cli(),
    })
    .clone()
}

#[cfg(unix)]
fn build_cli() -> PathBuf {
    let out = Path::new(env!("OUT_DIR"));
    let core = Path::new(env!("CARGO_MANIFEST_DIR")).join("core");
    let mut sources: Vec<PathBuf> = std::fs::read_dir(core.join("cli"))
        .expect("core/cli")
        .filter_map(|e| e.ok().map(|e| e.path()))
        .filter(|p| p.extension().is_some_and(|x| x == "cpp"))
        .collect();
    sources.sort();
    // Built under a name of this run's own and renamed into place, so that runs side by side
    // neither share a half-written binary nor leave one each behind.
    let exe = out.join("zelvor-expand-tests");
    let built = out.join(format!("zelvor-expand-tests-{}", std::process::id()));
    // `CXX` may carry a wrapper and flags, as for the build script.
    let cxx = std::env::var("CXX").unwrap_or_else(|_| "c++".to_owned());
    let mut words = cxx.split_whitespace();
    let status = Command::new(words.next().expect("a C++ compiler"))
        .args(words)
        .args(["-std=c++17", "-O1", "-I"])
        .arg(&core)
        .args(&sources)
        .arg(out.join("libzelvor_core.a"))
        .arg("-o")
        .arg(&built)
        .status()
        .expect("run the C++ compiler");
    assert!(
        status.success(),
        "building zelvor-expand for the tests failed: {status}"
    );
    std::fs::rename(&built, &exe).expect("move the built zelvor-expand into place");
    exe
}

#[cfg(not(unix))]
fn build_cli() -> PathBuf {
    panic!(
        "set ZELVOR_EXPAND to the zelvor-expand binary, e.g. `cmake --preset dev && \
         cmake --build --preset dev && ZELVOR_EXPAND=$PWD/build/dev/zelvor-expand \
         cargo test -p zelvor-derive`"
    )
}

/// A directory of this call's own under the system's temporary one, removed when dropped, so
/// that no run leaves it behind, not even one whose assertion fails.
struct ScratchDir(PathBuf);

impl ScratchDir {
    fn new() -> ScratchDir {
        // Tests run on threads of one process: the count keeps their directories apart.
        static NEXT: AtomicUsize = AtomicUsize::new(0);
        let dir = std::env::temp_dir().join(format!(
            "zelvor-pipeline-{}-{}",
            std::process::id(),
            NEXT.fetch_add(1, Ordering::Relaxed)
        ));
        std::fs::create_dir_all(&dir).unwrap();
        ScratchDir(dir)
    }
}

impl Drop for ScratchDir {
    fn drop(&mut self) {
        let _ = std::fs::remove_dir_all(&self.0);
    }
}

fn via_cli(name: &str, source: &str) -> Expansion {
    let dir = ScratchDir::new();
    let file = dir.0.join(format!("{name}.rs"));
    std::fs::write(&file, source).unwrap();
    // Without PATH the CLI finds no rustfmt and prints the core's tokens as they are.
    let out = Command::new(cli_path())
        .arg(&file)
        .env_remove("PATH")
        .output()
        .expect("zelvor-expand runs");
    let stdout = String::from_utf8(out.stdout).unwrap();
    let stderr = String::from_utf8(out.stderr).unwrap();
    let code = out.status.code();
    if code == Some(0) {
        return Expansion::Code(normalized(&stdout));
    }
    assert_eq!(code, Some(1), "{name}: stderr {stderr}");
    assert_eq!(stdout, "", "{name}");
    let line = stderr
        .strip_suffix('\n')
        .unwrap_or_else(|| panic!("{name}: {stderr:?}"));
    // Stops and compile errors both come with a location; `pipeline_and_cli_agree` tells them
    // apart by the pipeline's answer.
    let rest = line
        .strip_prefix(&format!("{}:", file.display()))
        .unwrap_or_else(|| panic!("{name}: {stderr:?}"));
    let (position, message) = rest.split_once(": error: ").unwrap();
    let (l, c) = position.split_once(':').unwrap();
    Expansion::CompileError(message.to_owned(), l.parse().unwrap(), c.parse().unwrap())
}

#[test]
fn pipeline_and_cli_agree() {
    const P255: &str =
        "52435875175126190479447740508185965837690552500527637822603658699938581184513";
    const P256: &str =
        "115792089237316195423570985008687907853269984665640564039457584007908834671663";
    let cases: Vec<(&str, String)> = vec![
        (
            "no_attributes",
            "#[derive(PrimeField)]\nstruct Fp([u64; 4]);\n".into(),
        ),
        (
            "hex_modulus",
            "#[derive(PrimeField)]\n#[PrimeFieldModulus = \"0x73\"]\nstruct Fp([u64; 1]);\n".into(),
        ),
        (
            "bad_endianness",
            "#[derive(Clone, ::zelvor::PrimeField)]\n#[PrimeFieldModulus = \"7\"]\n\
             #[PrimeFieldGenerator = \"3\"]\n#[PrimeFieldReprEndianness = \"Big\"]\n\
             struct Fp([u64; 1]);\n"
                .into(),
        ),
        (
            "enum",
            "#[derive(zelvor::PrimeField)]\n#[PrimeFieldModulus = \"7\"]\n\
             #[PrimeFieldGenerator = \"3\"]\n#[PrimeFieldReprEndianness = \"little\"]\n\
             enum Fp { A }\n"
                .into(),
        ),
        (
            "too_few_limbs",
            format!(
                "#[derive(PrimeField)]\n#[PrimeFieldModulus = \"{P256}\"]\n\
                 #[PrimeFieldGenerator = \"3\"]\n#[PrimeFieldReprEndianness = \"big\"]\n\
                 pub struct Fq([u64; 4]);\n"
            ),
        ),
        (
            "full_expansion",
            format!(
                "#[derive(PrimeField)]\n#[PrimeFieldModulus = \"{P255}\"]\n\
                 #[PrimeFieldGenerator = \"7\"]\n#[PrimeFieldReprEndianness = \"little\"]\n\
                 pub struct Fp([u64; 4]);\n"
            ),
        ),
    ];
    for (name, source) in &cases {
        let derive = source.lines().next().unwrap();
        let pipeline = via_pipeline(source, derive);
        let cli = via_cli(name, source);
        if let (Expansion::Code(a), Expansion::Code(b)) = (&cli, &pipeline) {
            // Expansions run to thousands of tokens: show where they part.
            let at = a.bytes().zip(b.bytes()).take_while(|(x, y)| x == y).count();
            let from = a[..at].char_indices().rev().nth(80).map_or(0, |(i, _)| i);
            let window = |s: &str| s[from..].chars().take(200).collect::<String>();
            assert!(
                a == b,
                "{name}: CLI and pipeline differ at byte {at}\n  cli:      {}\n  pipeline: {}",
                window(a),
                window(b)
            );
        } else if let (Expansion::Stop(stop), Expansion::CompileError(message, _, _)) =
            (&pipeline, &cli)
        {
            // Where the CLI locates a stop is its own business, checked by its tests.
            assert_eq!(message, stop, "{name}");
        } else {
            assert_eq!(cli, pipeline, "{name}");
        }
    }
}

/// The panic of an item nested past the cap is the core's text: the shim stops walking there.
#[test]
fn pipeline_and_cli_agree_on_the_companion() {
    let attrs = "#[PrimeFieldModulus = \"18446744069414584321\"]\n#[PrimeFieldGenerator = \"7\"]\n\
                 #[PrimeFieldReprEndianness = \"big\"]\n";
    let cases = [
        (
            "companion",
            format!("#[derive(PrimeFieldExtras)]\n{attrs}pub struct Goldilocks([u64; 2]);\n"),
        ),
        (
            "companion_skip",
            format!(
                "#[derive(zelvor::PrimeFieldExtras)]\n{attrs}#[PrimeFieldExtrasSkip = \"Hash, \
                 From\"]\nstruct Fp([u64; 2]);\n"
            ),
        ),
        (
            "companion_unknown_skip",
            format!(
                "#[derive(PrimeFieldExtras)]\n{attrs}#[PrimeFieldExtrasSkip = \"Hash, Debug\"]\n\
                 struct Fp([u64; 2]);\n"
            ),
        ),
    ];
    for (name, source) in &cases {
        let derive = source.lines().next().unwrap();
        let pipeline = via_pipeline_with(source, derive, ffi::zelvor_core_prime_field_extras);
        assert_eq!(via_cli(name, source), pipeline, "{name}");
        if *name != "companion_unknown_skip" {
            assert!(matches!(pipeline, Expansion::Code(_)), "{name}");
        }
    }
}

#[test]
fn items_nested_past_the_cap_are_refused_with_a_message_about_the_item() {
    let nested = |depth: usize| {
        let mut stream = tokens("u64");
        for _ in 0..depth {
            let group = Group::new(Delimiter::Parenthesis, stream);
            stream = [TokenTree::from(group)].into_iter().collect();
        }
        let mut item = tokens("struct Fp");
        item.extend([TokenTree::from(Group::new(Delimiter::Parenthesis, stream))]);
        item.extend(tokens(";"));
        item
    };
    // One level for the field list: the innermost group is at the cap.
    assert_eq!(
        expand(nested(wire::MAX_DEPTH - 1)).unwrap_err(),
        "Please supply a PrimeFieldModulus attribute"
    );
    for depth in [wire::MAX_DEPTH, 2 * wire::MAX_DEPTH] {
        assert_eq!(
            expand(nested(depth)).unwrap_err(),
            "PrimeField derive: the item nests groups more than 512 levels deep"
        );
    }
}
