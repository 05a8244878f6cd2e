//! The wire format between the shim and the core, which `core/boundary/wire.hpp` describes
//! (the constants below are kept in step with it): the item's tokens encoded with the spans
//! recorded, and the core's result read back strictly, its tokens rebuilt with those spans.
//!
//! The codec is written against `proc-macro2` so that the whole road can be tested outside
//! the compiler; inside it, `proc-macro2` wraps the compiler's own tokens.

use std::collections::HashMap;

use proc_macro2::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

pub const MAGIC: &[u8; 4] = b"ZLVR";
pub const VERSION: u32 = 3;
pub const MAX_DEPTH: usize = 512;

pub const KIND_IDENT: u8 = 0;
pub const KIND_PUNCT: u8 = 1;
pub const KIND_LITERAL: u8 = 2;
pub const KIND_GROUP: u8 = 3;
/// Results only: source text standing for call-site tokens.
pub const KIND_TEXT: u8 = 4;

pub const DELIM_PAREN: u8 = 0;
pub const DELIM_BRACE: u8 = 1;
pub const DELIM_BRACKET: u8 = 2;
pub const DELIM_NONE: u8 = 3;

pub const SPACING_ALONE: u8 = 0;
pub const SPACING_JOINT: u8 = 1;

pub const STATUS_TOKENS: u8 = 0;
pub const STATUS_STOP: u8 = 1;

/// The levels of the notes after an expansion's tokens, which the shim passes over.
pub const NOTE_ERROR: u8 = 0;
pub const NOTE_WARNING: u8 = 1;

/// Span id of the derive's call site; id i + 1 is the i-th recorded span.
pub const CALL_SITE: u32 = 0;

/// The input buffer: header and the item's tokens; every token's span is pushed to `spans`.
pub(crate) fn encode(input: TokenStream, spans: &mut Vec<Span>) -> Vec<u8> {
    let mut out = Vec::with_capacity(1024);
    out.extend_from_slice(MAGIC);
    out.extend_from_slice(&VERSION.to_le_bytes());
    encode_stream(input, spans, &mut out, 0);
    out
}

fn encode_stream(stream: TokenStream, spans: &mut Vec<Span>, out: &mut Vec<u8>, depth: usize) {
    // Deeper than the core accepts: the walk stops at an empty stream, which the core refuses
    // with its message about the item, so that the text has one source.
    if depth > MAX_DEPTH {
        out.extend_from_slice(&0u32.to_le_bytes());
        return;
    }
    // The count is patched in once the stream has been walked.
    let count_at = out.len();
    out.extend_from_slice(&[0; 4]);
    let mut count = 0u32;
    for tree in stream {
        count += 1;
        spans.push(tree.span());
        let id = u32::try_from(spans.len()).expect("fewer than 2^32 tokens");
        match tree {
            TokenTree::Ident(ident) => {
                out.push(KIND_IDENT);
                out.extend_from_slice(&id.to_le_bytes());
                let text = ident.to_string();
                let (raw, name) = match text.strip_prefix("r#") {
                    Some(name) => (1, name),
                    None => (0, text.as_str()),
                };
                out.push(raw);
                push_text(out, name);
            }
            TokenTree::Punct(punct) => {
                out.push(KIND_PUNCT);
                out.extend_from_slice(&id.to_le_bytes());
                out.push(punct.as_char() as u8);
                out.push(match punct.spacing() {
                    Spacing::Alone => SPACING_ALONE,
                    Spacing::Joint => SPACING_JOINT,
                });
            }
            TokenTree::Literal(literal) => {
                out.push(KIND_LITERAL);
                out.extend_from_slice(&id.to_le_bytes());
                push_text(out, &literal.to_string());
            }
            TokenTree::Group(group) => {
                out.push(KIND_GROUP);
                out.extend_from_slice(&id.to_le_bytes());
                out.push(match group.delimiter() {
                    Delimiter::Parenthesis => DELIM_PAREN,
                    Delimiter::Brace => DELIM_BRACE,
                    Delimiter::Bracket => DELIM_BRACKET,
                    Delimiter::None => DELIM_NONE,
                });
                encode_stream(group.stream(), spans, out, depth + 1);
            }
        }
    }
    out[count_at..count_at + 4].copy_from_slice(&count.to_le_bytes());
}

pub(crate) fn push_text(out: &mut Vec<u8>, text: &str) {
    let len = u32::try_from(text.len()).expect("token text shorter than 4 GiB");
    out.extend_from_slice(&len.to_le_bytes());
    out.extend_from_slice(text.as_bytes());
}

pub(crate) enum Outcome {
    Tokens(TokenStream),
    Stop(String),
}

/// Reads a result buffer strictly, mapping span ids back through `spans`.
pub(crate) fn decode_result(bytes: &[u8], spans: &[Span]) -> Result<Outcome, String> {
    let mut r = Reader {
        bytes,
        pos: 0,
        spans,
        literals: HashMap::new(),
    };
    if r.take(4, "magic")? != MAGIC {
        return Err("bad magic".to_owned());
    }
    let version = r.u32("version")?;
    if version != VERSION {
        return Err(format!(
            "unsupported version {version} (expected {})",
            VERSION
        ));
    }
    let outcome = match r.u8("status")? {
        STATUS_TOKENS => {
            let tokens = r.stream(0)?;
            r.notes()?;
            Outcome::Tokens(tokens)
        }
        STATUS_STOP => {
            // Where the stop is matters to tools only; the compiler shows a derive's panic at
            // the derive.
            r.span()?;
            Outcome::Stop(r.text("stop message")?.to_owned())
        }
        status => return Err(format!("status {status}")),
    };
    if r.pos != bytes.len() {
        return Err(format!(
            "{} unexpected bytes after the end",
            bytes.len() - r.pos
        ));
    }
    Ok(outcome)
}

struct Reader<'a> {
    bytes: &'a [u8],
    pos: usize,
    spans: &'a [Span],
    /// Generated code repeats a few literals (`0usize`, `0u64`, ...) thousands of times; each
    /// text is parsed once.
    literals: HashMap<&'a str, Literal>,
}

impl<'a> Reader<'a> {
    fn take(&mut self, n: usize, what: &str) -> Result<&'a [u8], String> {
        if self.bytes.len() - self.pos < n {
            return Err(format!("truncated at byte {}: {what} expected", self.pos));
        }
        let slice = &self.bytes[self.pos..self.pos + n];
        self.pos += n;
        Ok(slice)
    }

    fn u8(&mut self, what: &str) -> Result<u8, String> {
        Ok(self.take(1, what)?[0])
    }

    fn u32(&mut self, what: &str) -> Result<u32, String> {
        let b = self.take(4, what)?;
        Ok(u32::from_le_bytes([b[0], b[1], b[2], b[3]]))
    }

    fn text(&mut self, what: &str) -> Result<&'a str, String> {
        let len = self.u32(what)? as usize;
        let at = self.pos;
        let bytes = self.take(len, what)?;
        std::str::from_utf8(bytes).map_err(|_| format!("{what} at byte {at} is not valid UTF-8"))
    }

    fn span(&mut self) -> Result<Span, String> {
        match self.u32("span id")? {
            CALL_SITE => Ok(Span::call_site()),
            id => self
                .spans
                .get(id as usize - 1)
                .copied()
                .ok_or_else(|| format!("span id {id} out of range")),
        }
    }

    /// Checks the notes that follow an expansion's tokens. They repeat for tools what the tokens
    /// report to the compiler (a compile error, the warning items), so nothing is kept.
    fn notes(&mut self) -> Result<(), String> {
        let count = self.u32("note count")?;
        for _ in 0..count {
            let at = self.pos;
            match self.u8("note level")? {
                NOTE_ERROR | NOTE_WARNING => {}
                level => return Err(format!("note level {level} at byte {at}")),
            }
            self.span()?;
            self.text("note")?;
        }
        Ok(())
    }

    fn stream(&mut self, depth: usize) -> Result<TokenStream, String> {
        if depth > MAX_DEPTH {
            return Err(format!("groups nested deeper than {}", MAX_DEPTH));
        }
        let count = self.u32("token count")? as usize;
        // The smallest entry (a text of one byte) takes six bytes.
        if count > (self.bytes.len() - self.pos) / 6 {
            return Err(format!("token count {count} exceeds the bytes left"));
        }
        // Trees built one by one are gathered between texts; the pieces are joined once.
        let mut trees = Vec::with_capacity(count);
        let mut pieces = Vec::new();
        for _ in 0..count {
            if self.bytes.get(self.pos) != Some(&KIND_TEXT) {
                trees.push(self.tree(depth)?);
                continue;
            }
            if !trees.is_empty() {
                pieces.push(std::mem::take(&mut trees).into_iter().collect());
            }
            pieces.push(self.text_entry()?);
        }
        if pieces.is_empty() {
            return Ok(trees.into_iter().collect());
        }
        if !trees.is_empty() {
            pieces.push(trees.into_iter().collect());
        }
        Ok(pieces.into_iter().collect())
    }

    /// A text's tokens. Out of line, so the frames of the recursion through groups stay small.
    #[inline(never)]
    fn text_entry(&mut self) -> Result<TokenStream, String> {
        let at = self.pos;
        self.pos += 1;
        let text = self.text("text")?;
        if text.trim().is_empty() {
            return Err(format!("empty text at byte {at}"));
        }
        parse_text(text).ok_or_else(|| format!("text at byte {at} does not lex"))
    }

    fn tree(&mut self, depth: usize) -> Result<TokenTree, String> {
        let at = self.pos;
        let kind = self.u8("token kind")?;
        let span = self.span()?;
        Ok(match kind {
            KIND_IDENT => {
                let raw = self.u8("raw flag")?;
                let name = self.text("identifier")?;
                if !is_ident(name) {
                    return Err(format!("`{name}` at byte {at} is not an identifier"));
                }
                match raw {
                    0 => Ident::new(name, span).into(),
                    1 if !matches!(name, "_" | "self" | "Self" | "super" | "crate") => {
                        Ident::new_raw(name, span).into()
                    }
                    _ => return Err(format!("bad raw identifier at byte {at}")),
                }
            }
            KIND_PUNCT => {
                let c = self.u8("punctuation")? as char;
                if !"=<>!~+-*/%^&|@.,;:#$?'".contains(c) || c == '\0' {
                    return Err(format!("{c:?} at byte {at} is not punctuation"));
                }
                let spacing = match self.u8("spacing")? {
                    SPACING_ALONE => Spacing::Alone,
                    SPACING_JOINT => Spacing::Joint,
                    s => return Err(format!("spacing {s} at byte {at}")),
                };
                let mut punct = Punct::new(c, spacing);
                punct.set_span(span);
                punct.into()
            }
            KIND_LITERAL => {
                let text = self.text("literal")?;
                let mut literal = match self.literals.get(text) {
                    Some(literal) => literal.clone(),
                    None => {
                        let literal: Literal = text
                            .parse()
                            .map_err(|_| format!("`{text}` at byte {at} is not a literal"))?;
                        self.literals.insert(text, literal.clone());
                        literal
                    }
                };
                literal.set_span(span);
                literal.into()
            }
            KIND_GROUP => {
                let delimiter = match self.u8("delimiter")? {
                    DELIM_PAREN => Delimiter::Parenthesis,
                    DELIM_BRACE => Delimiter::Brace,
                    DELIM_BRACKET => Delimiter::Bracket,
                    DELIM_NONE => Delimiter::None,
                    d => return Err(format!("delimiter {d} at byte {at}")),
                };
                let mut group = Group::new(delimiter, self.stream(depth + 1)?);
                group.set_span(span);
                group.into()
            }
            kind => return Err(format!("token kind {kind} at byte {at}")),
        })
    }
}

/// A text's tokens, all at the call site. Inside the compiler the text goes straight to its
/// lexer: `proc_macro2` would first lex it a second time, in the unoptimised code of a debug
/// build, to validate what the core's printer already guarantees. Outside, `proc_macro2` lexes.
fn parse_text(text: &str) -> Option<TokenStream> {
    if proc_macro::is_available() {
        text.parse::<proc_macro::TokenStream>()
            .ok()
            .map(TokenStream::from)
    } else {
        text.parse().ok()
    }
}

/// ASCII characters must be identifier characters; the rest is left to `Ident::new`.
fn is_ident(name: &str) -> bool {
    !name.is_empty()
        && !name.starts_with(|c: char| c.is_ascii_digit())
        && name
            .chars()
            .all(|c| !c.is_ascii() || c.is_ascii_alphanumeric() || c == '_')
}
