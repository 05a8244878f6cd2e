// Writes the seed corpora: make_corpus DIR fills DIR/{lex,entry,wire,abi,bigint}/ from the shapes
// the tests use. The seeds are committed; rerun this after changing the shapes, and keep the
// finding-* files beside them: inputs the targets found.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "boundary/wire.hpp"
#include "front/lexer.hpp"
#include "text/stop.hpp"
#include "text/tokens.hpp"

namespace {

using namespace zelvor;
namespace fs = std::filesystem;

// This is 2^255 - 19, so it leaves one bit free in four 64-bit limbs.
const char* const kP255 =
    "57896044618658097711785492504343953926634992332820282019728792003956564819949";
// A 255-bit prime, the same text that entry_fuzz.cpp falls back to when an input has no modulus
// piece.
const char* const kBls12Scalar =
    "52435875175126190479447740508185965837690552500527637822603658699938581184513";
// This is 2^256 - 2^32 - 977, which uses every bit of four limbs. The seed in texts() pairs it
// with an array of five, as it pairs the 64-bit 18446744073709551557 with an array of two.
const char* const kSecp256k1 =
    "115792089237316195423570985008687907853269984665640564039457584007908834671663";

// The values go between the quotes unescaped, so a quote or backslash in one would change how the
// attribute lexes. The trailing space lets callers append the item directly.
std::string attrs(const std::string& m, const std::string& g = "7",
                  const std::string& e = "little") {
  return "#[PrimeFieldModulus = \"" + m + "\"] #[PrimeFieldGenerator = \"" + g +
         "\"] #[PrimeFieldReprEndianness = \"" + e + "\"] ";
}

// Whole items and odd Rust text: the lexer's and the wire targets' seeds.
std::vector<std::string> texts() {
  // A seed's position here becomes its number in the lex corpus, so an entry inserted in the
  // middle renames all later ones. Texts that do not lex belong here too: the lexer target takes
  // them as they are, and wire_seeds() skips them.
  return {
      attrs(kP255) + "struct Fp([u64; 4]);",
      attrs(kBls12Scalar, "7", "big") + "pub struct Fr([u64; 4]);",
      attrs(kSecp256k1, "3") + "struct Fq([u64; 5]);",
      attrs("7", "3") + "struct F7([u64; 1]);",
      attrs("3", "2") + "struct F3([u64; 1]);",
      attrs("18446744073709551557", "2") + "struct F64([u64; 2]);",
      attrs("1_000_000_007", "+5") + "struct Fm([u64; 1]);",
      attrs("+0000097", "5") + "struct F97([u64; 1]);",
      "/// A field.\n#[derive(Debug)]\n" + attrs("65537", "3") +
          "#[repr(transparent)] pub(crate) struct r#Fp([u64; 1]);",
      "#[PrimeFieldModulus = r#\"7\"#] #[PrimeFieldGenerator = \"\\x33\"] "
      "#[PrimeFieldReprEndianness = \"lit\\u{74}le\"] struct Fp([u64; 1]);",
      attrs("7") + "struct Fp<'a, T: 'a + Fn() -> u8, const N: usize = 4>([u64; 1]) where T: Copy;",
      attrs("7") + "struct Fp<T> where T: Iterator<Item = u8>, { a: T }",
      attrs("7") + "struct Fp([u64; 0x1]);",
      attrs("7") + "struct Fp([u64; 1usize]);",
      attrs("7") + "struct Fp([u64; 2]);",
      attrs("7") + "struct Fp(pub [u64; 1]);",
      attrs("7") + "struct Fp([u32; 1]);",
      attrs("7") + "struct Fp { limbs: [u64; 1] }",
      attrs("7") + "enum Fp { A }",
      attrs("7") + "union Fp { a: u64 }",
      attrs("8") + "struct Fp([u64; 1]);",
      attrs("-7") + "struct Fp([u64; 1]);",
      attrs("") + "struct Fp([u64; 1]);",
      attrs("7", "2", "middle") + "struct Fp([u64; 1]);",
      "#[PrimeFieldModulus = 7] struct Fp([u64; 1]);",
      "#[PrimeFieldModulus(\"7\")] #[PrimeFieldGenerator] struct Fp([u64; 1]);",
      "#[::PrimeFieldModulus = \"7\"] #[a::PrimeFieldModulus = \"7\"] struct Fp;",
      "struct Fp(HashMap<u8, u16>, [u64; 4], fn(u8, u8) -> Vec<u8>, u8);",
      "struct Fp(<T as Tr<A, B>>::X, Box<dyn Fn(u8) -> u8>);",
      "pub(in crate::a) struct Fp(u8); crate struct Fq(u8);",
      "//! Inner.\n/** Block. */ /* /* nested */ */ /*! inner block */ fn f() {}",
      "let s = r##\"a \"# b\"##; let b = b'\\x7f'; let c = c\"x\"; let br = br#\"y\"#;",
      "1.0e-3f64 1..2 1.max(2) 0b1010_u8 0o777 0xDEAD_beefu64 1e10 2.5E+3 1_000i128",
      "'a' '\\'' '\\u{1F600}' 'é' &'a T &'static str r#match r#type",
      "a::b(c, &d) -> [u8; 4usize] { 'x' } #! [x] $y @ ~ ? a->b => <= >>= ...",
      "größe 数 ab\u00a0cd",
      "((((((((((((((((((((x))))))))))))))))))))",
      "struct Fp<<<<<<<<T>>>>>>>>([u64; 1]);",
      "\"unterminated",
      "r#\"unterminated",
      "/* unterminated",
      "( ] }",
      "'",
      "\xff\xfe invalid utf-8",
      "a \xc0\x80 \xed\xa0\x80 overlong and surrogate",
      // Nesting at the cap and one past it, with a doc comment's group one level down.
      std::string(512, '(') + std::string(512, ')'),
      std::string(513, '[') + std::string(513, ']'),
      std::string(512, '{') + "/// d\n" + std::string(512, '}'),
  };
}

// Entry seeds: NUL-separated pieces, flags first (see entry_fuzz.cpp).
std::vector<std::string> entry_seeds() {
  // Pieces are positional. An empty string in the middle still counts as given, so entry_fuzz.cpp
  // splices in nothing there; only pieces past the end of the input take its fallback values. That
  // is why the lists spell out empty generics to reach the field piece at index 7.
  auto pieces = [](std::vector<std::string> p) {
    std::string out;
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (i > 0) out += '\0';
      out += p[i];
    }
    return out;
  };
  const std::string f0(1, '\0');
  std::vector<std::string> seeds = {
      pieces({f0}),
      pieces({f0, kP255, "2", "little"}),
      pieces({f0, kSecp256k1, "3", "big"}),
      pieces({f0, "7", "3", "little", "", "", "", "[u64; 1]"}),
      pieces({f0, "3", "2"}),
      pieces({f0, "1_000_000_007", "+5"}),
      pieces({f0, "+00_7", "0"}),
      pieces({f0, "18446744073709551557", "2", "big"}),
      pieces({f0, "340282366920938463463374607431768211297", "3"}),
      pieces({f0, "7", "2", "little", "/// Doc.\n#[derive(Debug)]", "pub(crate)"}),
      pieces({f0, "7", "2", "little", "#[repr(C)]", "pub", "<'a, T: 'a, const N: usize>"}),
      pieces({f0, "7", "2", "little", "", "", "<T>", "[u64; 1]", " where T: Copy;"}),
      pieces({f0, "7", "2", "little", "", "", "", "pub [u64; 1]"}),
      pieces({f0, "7", "2", "little", "", "", "", "[u64; 0x1]"}),
      pieces({f0, "7", "2", "little", "", "", "", "[u64; 1usize]"}),
      pieces({f0, "7", "2", "little", "", "", "", "[u32; 1]"}),
      pieces({f0, "7", "2", "little", "", "", "", "[u64; 1], u8"}),
      pieces({f0, "7", "2", "little", "", "", "", "[::u64; 1]"}),
      pieces({f0, "8"}),
      pieces({f0, "-7"}),
      pieces({f0, ""}),
      pieces({f0, "0x73"}),
      pieces({f0, "7", "2", "middle"}),
      pieces({f0, "7", "99999999999999999999999999999999999999999999999999"}),
      // 2^4096 - 1 is odd: the largest modulus that is still accepted (a slow one).
      pieces({f0, std::string(1233, '9')}),
      pieces({f0, std::string(1300, '9')}),
      pieces({f0, "7", "2", "little", "", "", "", "", " {}"}),
  };
  // The same items with each invisible-group flag.
  for (unsigned flag = 1; flag < 256; flag <<= 1) {
    // The flag byte runs through 1, 2, 4 up to 128, one bit per seed. Where char is signed 128 is
    // stored as a negative value, but the target reads it back through unsigned char and gets 128
    // again.
    const std::string f(1, static_cast<char>(flag));
    // Both `#[a]` and `pub(crate)` lex to two top-level tokens, so the range flags have something
    // to wrap. With flag 128 the target skips 2 tokens before and 6 of the helper attributes, then
    // groups tokens 8 and 9.
    seeds.push_back(pieces({f, "7", "3", "little", "#[a]", "pub(crate)", "", "[u64; 1]"}));
  }
  // All eight flags at once. The list ends after `pub`, so the generics, the field and the tail
  // take the target's fallbacks, with the array length computed from this modulus.
  seeds.push_back(pieces({std::string(1, '\xff'), kP255, "2", "big", "#[a]", "pub"}));
  // The derive's warnings: a residue, zero and m - 1 generator of primes with the search for
  // one to suggest, a square and a product of two primes that pass the strong test to base 2,
  // a repeated helper attribute under a lint attribute, and repr hints.
  const std::string goldilocks = "18446744069414584321";
  for (const char* g : {"4", "0", "18446744069414584320"}) {
    seeds.push_back(pieces({f0, goldilocks, g, "little", "", "", "", "[u64; 2]"}));
  }
  seeds.push_back(pieces({f0, "1000000007", "1000000006", "little", "", "", "", "[u64; 1]"}));
  seeds.push_back(pieces({f0, "12327121", "2", "little", "", "", "", "[u64; 1]"}));
  seeds.push_back(pieces({f0, "25326001", "2", "little", "", "", "", "[u64; 1]"}));
  seeds.push_back(pieces({f0, "7", "3", "little", "#[allow(deprecated)]",
                          "#[PrimeFieldGenerator = \"5\"] #[PrimeFieldReprEndianness = \"big\"]",
                          "", "[u64; 1]"}));
  seeds.push_back(pieces({f0, "7", "3", "little", "#[repr(C, packed(2))]", "", "", "[u64; 1]"}));
  seeds.push_back(pieces({f0, "7", "3", "little", "#[repr(align(8))]", "", "", "[u64; 1]"}));
  return seeds;
}

// Wire seeds: the lexed texts, and token streams only macros make, with invisible groups.
std::vector<wire::Bytes> wire_seeds() {
  std::vector<wire::Bytes> seeds;
  for (const std::string& t : texts()) {
    // A text that does not lex or encode adds no seed, so the numbers in the wire corpus do not
    // line up with those in the lex corpus.
    try {
      SpanTable spans;
      // Lexing with a table gives the tokens span ids of their own, so the encoded seeds carry
      // varied spans.
      seeds.push_back(wire::encode_input(lex(t, &spans)));
    } catch (const Stop&) {
    }
  }
  auto none = [](Tokens t) { return Token::group(Delimiter::None, std::move(t)); };
  // None of the encodings from here on sit in a try block: a Stop from one of them would end the
  // program instead of dropping the seed.
  Tokens item = lex(attrs("7", "3") + "struct Fp([u64; 1]);");
  seeds.push_back(wire::encode_input({none(item)}));
  Tokens wrapped_attrs = item;
  // Only top-level brackets are visited, which are the contents of the three helper attributes.
  // The array's bracket lies inside the parentheses and stays as it was.
  for (Token& t : wrapped_attrs) {
    if (t.is_group(Delimiter::Bracket)) t.children = {none(std::move(t.children))};
  }
  seeds.push_back(wire::encode_input(wrapped_attrs));
  // The lexer reads `$vis` as two tokens, `$` and `vis`. They mark the places where the edits
  // below put the invisible groups a macro would leave.
  Tokens wrapped_len = lex(attrs("7", "3") + "$vis struct Fp([u64; $len]);");
  for (std::size_t i = 0; i < wrapped_len.size(); ++i) {
    if (wrapped_len[i].is_punct('$')) {
      // Erasing `$` moves `vis` into index i, so the next line overwrites the placeholder's name
      // and not the token after it.
      wrapped_len.erase(wrapped_len.begin() + static_cast<std::ptrdiff_t>(i));
      wrapped_len[i] = none(lex("pub(crate)"));
    }
  }
  // The item ends in the parenthesised field list and `;`, so the list is second from the end, at
  // index 9 of the 11 tokens left.
  Token& fields = wrapped_len[wrapped_len.size() - 2];
  Tokens& array = fields.children[0].children;
  // The array holds `u64`, `;`, `$` and `len`. This drops the `$`, and the next line replaces
  // `len` by a group around the literal 1.
  array.erase(array.end() - 2);
  array.back() = none({Token::literal("1")});
  seeds.push_back(wire::encode_input(wrapped_len));
  seeds.push_back(wire::encode_input({none({})}));
  Tokens deep{Token::ident("x")};
  // Builds the tree from the inside out: each round makes the previous tree the only child of a
  // new group, which ends as kMaxDepth groups around `x`.
  for (std::size_t k = 0; k < wire::kMaxDepth; ++k) deep = {none(std::move(deep))};
  seeds.push_back(wire::encode_input(deep));
  return seeds;
}

// Result seeds for the wire target: expansions with the item's name at its own span among
// call-site runs, which travel as texts, and a compile error.
std::vector<wire::Bytes> result_seeds() {
  auto name_at = [](Tokens tokens, SpanId span) {
    // A struct with a call operator, because the walk must call itself for the children of groups
    // and a plain lambda has no name to call.
    struct Mark {
      SpanId span;
      void operator()(Tokens& ts) const {
        for (Token& t : ts) {
          if (t.is_ident("Fp")) t.span = span;
          (*this)(t.children);
        }
      }
    };
    Mark{span}(tokens);
    return tokens;
  };
  // Both kinds of result are covered: expansions with and without notes, and stops with and
  // without an explicit span, so both branches of the wire target's result check have seeds.
  return {
      wire::encode_tokens_result(
          {name_at(
               lex("impl ::zelvor::Field for Fp { fn f(&self) -> Fp { Fp([0u64; 4usize]) } } "
                   "impl<'a> Fp { const R: &'a [u64] = &[1u64]; } #[doc = r\"d\"] type X = Fp;"),
               3),
           {{Note::Level::Warning, 3, "the generator 4 of Fp is a quadratic residue"}}}),
      wire::encode_tokens_result(
          {lex("fn f() -> u8 { 'a: loop { break 'a 1u8; } } x::y ..= -1"), {}}),
      wire::encode_tokens_result(
          {{Token::ident("compile_error", 2), Token::punct('!', Spacing::Alone, 2),
            Token::group(Delimiter::Brace, {Token::literal("\"no\"", 2)}, 2)},
           {{Note::Level::Error, 2, "no"}}}),
      wire::encode_stop_result("Please supply a PrimeFieldModulus attribute"),
      wire::encode_stop_result(
          "PrimeFieldModulus should be a number: invalid digit found in string", 1),
  };
}

// BigUint seeds: a shift byte, a split byte, then both operands' bytes (see bigint_fuzz.cpp).
std::vector<std::string> bigint_seeds() {
  // The target takes the split byte modulo size - 1, which is one more than both operands' bytes
  // together, so a length up to 255 comes back unchanged: with operands of 32 and 8 bytes, 32 % 41
  // is 32.
  auto seed = [](unsigned shift, const std::string& a, const std::string& b) {
    std::string out;
    out += static_cast<char>(shift);
    out += static_cast<char>(a.size());
    return out + a + b;
  };
  const std::string ones8(8, '\xff');
  const std::string ones32(32, '\xff');
  // Operands are least significant byte first, so 31 zero bytes and 0x80 make 2^255. Shifts of 63,
  // 64 and 65 straddle the limb width. The target tries exponentiation only for shifts up to 64,
  // and two empty operands take its division by zero branch.
  return {
      seed(0, "", ""),
      seed(1, "\x07", "\x03"),
      seed(63, ones8, "\x01"),
      seed(64, ones32, ones8),
      seed(65, ones32 + ones32, ones32),
      seed(7, std::string(31, '\0') + "\x80", std::string(15, '\0') + "\x80"),
      seed(128, ones32 + "\x01", std::string(8, '\0') + "\x01"),
      seed(3, std::string(64, '\x5a'), std::string(24, '\xa5')),
      seed(200, std::string(100, '\x01'), "\x02"),
  };
}

// Files of the same name are overwritten and others are left alone, so finding-* files survive a
// rerun, and so do higher-numbered seeds of a longer earlier list.
void write(const fs::path& dir, std::size_t n, const std::string& bytes) {
  fs::create_directories(dir);
  char name[32];
  std::snprintf(name, sizeof name, "seed-%02zu", n);
  // Binary mode keeps newline bytes untranslated, and streaming a std::string writes its full
  // length, NUL bytes included.
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  std::size_t n = 0;
  for (const std::string& t : texts()) write(root / "lex", n++, t);
  n = 0;
  for (const std::string& s : entry_seeds()) write(root / "entry", n++, s);
  n = 0;
  for (const std::string& s : bigint_seeds()) write(root / "bigint", n++, s);
  n = 0;
  // Each encoded input goes to both corpora under one number, so n advances only at the second
  // write.
  for (const wire::Bytes& b : wire_seeds()) {
    const std::string s(b.begin(), b.end());
    write(root / "wire", n, s);
    write(root / "abi", n++, s);
  }
  // n is not reset here: the results continue the numbering of the wire corpus, where starting
  // from 0 would overwrite the inputs. They stay out of abi, whose target passes its bytes to the
  // core as an input.
  for (const wire::Bytes& b : result_seeds())
    write(root / "wire", n++, std::string(b.begin(), b.end()));
  return 0;
}
