// Runs the built zelvor-expand binary on small files and checks its outputs and exit status.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/entry.hpp"
#include "front/lexer.hpp"
#include "text/tokens.hpp"

#ifndef ZELVOR_EXPAND_PATH
#error "the build passes the path of the zelvor-expand binary as ZELVOR_EXPAND_PATH"
#endif
#ifndef ZELVOR_UI_DIR
#error "the build passes the directory of the compile-fail tests as ZELVOR_UI_DIR"
#endif

namespace zelvor {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zelvor-cli-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
    rmdir(dir_.c_str());
  }

  std::string write(const std::string& name, const std::string& text) {
    const std::string path = track(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // `env` is put before the command, e.g. "PATH=/nonexistent".
  std::string dir() const { return dir_; }

  Outcome run(const std::string& args, const std::string& env = "") {
    const std::string out = track("stdout");
    const std::string err = track("stderr");
    const std::string cmd =
        env + " " + std::string(ZELVOR_EXPAND_PATH) + " " + args + " >" + out + " 2>" + err;
    const int raw = std::system(cmd.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
  }

 private:
  std::string track(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    files_.push_back(path);
    return path;
  }

  std::string dir_;
  std::vector<std::string> files_;
};

constexpr const char* kAttrs =
    "#[PrimeFieldModulus = \"7\"]\n"
    "#[PrimeFieldGenerator = \"3\"]\n"
    "#[PrimeFieldReprEndianness = \"little\"]\n";

TEST_F(CliTest, ErrorsAndExitStatus) {
  struct Case {
    const char* name;
    std::string source;
    int status;
    std::string err;  // `FILE` stands for the file's path
  };
  const std::vector<Case> cases = {
      {"no derive", "fn main() {}\n#[derive(Clone)]\nstruct A;\n", 0,
       "no #[derive(PrimeField)] item in FILE\n"},
      {"other derives only", "#[derive(PrimeFieldX, NotPrimeField)]\nstruct A;\n", 0,
       "no #[derive(PrimeField)] item in FILE\n"},
      // A stop points at the literal of the attribute it is about, or at the derive when that
      // is missing (every stop: StopsWhereTheCoreSays).
      {"stop", "#[derive(PrimeField)]\nstruct Fp([u64; 1]);\n", 1,
       "FILE:1:10: error: Please supply a PrimeFieldModulus attribute\n"},
      {"stop on an attribute",
       "#[derive(PrimeField)]\n#[PrimeFieldModulus = \"7\"]\n#[PrimeFieldGenerator = \"3\"]\n"
       "#[PrimeFieldReprEndianness = \"middle\"]\nstruct Fp([u64; 1]);\n",
       1, "FILE:4:30: error: PrimeFieldReprEndianness should be 'big' or 'little': ()\n"},
      // The first readable attribute of the name is the one read; an unreadable one before
      // it is skipped.
      {"stop on the attribute read",
       "#[derive(PrimeField)]\n#[PrimeFieldModulus = 7 8]\n#[PrimeFieldModulus = 7]\n"
       "struct Fp([u64; 1]);\n",
       1, "FILE:3:23: error: attribute PrimeFieldModulus should be a string\n"},
      // The derive attribute is not handed over, so the item begins at the next attribute.
      {"compile error on the item",
       "#[derive(PrimeField)]\n" + std::string(kAttrs) + "enum Fp { A }\n", 1,
       "FILE:2:1: error: PrimeField derive only works for structs.\n"},
      {"compile error on a field",
       std::string(kAttrs) + "  #[derive(Debug, zelvor::PrimeField)]\nstruct Fp(u64);\n", 1,
       "FILE:5:11: error: The inner field must be an array of limbs. Change this to `[u64; 1]`\n"},
      {"every item is reported",
       "mod a {\n  #[derive(PrimeField)]\n  struct Fp([u64; 1]);\n}\n"
       "fn f() {\n  #[derive(::zelvor::PrimeField)]\n" +
           std::string(kAttrs) + "  union U { x: u64 }\n}\n",
       1,
       "FILE:2:12: error: Please supply a PrimeFieldModulus attribute\n"
       "FILE:7:1: error: PrimeField derive only works for structs.\n"},
      {"does not lex", "fn main() { \"unterminated }\n", 2, "FILE: error: cannot lex"},
      // What the core's item parser says, at the derive.
      {"derive on a function", "#[derive(PrimeField)]\nfn f() {}\n", 2,
       "FILE:1:10: error: called `Result::unwrap()` on an `Err` value: expected one of: "
       "`struct`, `enum`, `union`\n"},
      {"unterminated item", "#[derive(PrimeField)]\nstruct Fp([u64; 1])\n", 2,
       "FILE:1:10: error: called `Result::unwrap()` on an `Err` value: expected one of: "
       "`where`, `;`\n"},
      // The companion reports what is its own; what the main derive reports, it does not repeat.
      {"companion's own error",
       "#[derive(PrimeField, PrimeFieldExtras)]\n" + std::string(kAttrs) +
           "#[PrimeFieldExtrasSkip = \"Hash, Debug\"]\nstruct Fp([u64; 1]);\n",
       1, "FILE:5:26: error: PrimeFieldExtrasSkip has no item `Debug`"},
      {"companion's list of crates",
       "#[derive(PrimeField, PrimeFieldExtras)]\n" + std::string(kAttrs) +
           "#[PrimeFieldExtrasWith(serde)]\nstruct Fp([u64; 1]);\n",
       1, "FILE:5:23: error: attribute PrimeFieldExtrasWith should be a string\n"},
      {"companion's own stop",
       "#[derive(PrimeFieldExtras)]\n" + std::string(kAttrs) +
           "#[PrimeFieldExtrasSkip(Hash)]\nstruct Fp([u64; 1]);\n",
       1, "FILE:5:23: error: attribute PrimeFieldExtrasSkip should be a string\n"},
      {"main derive's error once",
       "#[derive(PrimeFieldExtras, PrimeField)]\n" + std::string(kAttrs) + "enum Fp { A }\n", 1,
       "FILE:2:1: error: PrimeField derive only works for structs.\n"},
      // Braces in generics do not end the item.
      {"const generic default",
       "#[derive(PrimeField)]\nstruct Fp<const N: usize = { 1 }>([u64; N]);\n", 1,
       "FILE:1:10: error: Please supply a PrimeFieldModulus attribute\n"},
  };
  int k = 0;
  for (const Case& c : cases) {
    const std::string path = write("case" + std::to_string(k++) + ".rs", c.source);
    const Outcome r = run(path);
    std::string err = c.err;
    for (std::size_t at; (at = err.find("FILE")) != std::string::npos;) err.replace(at, 4, path);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    EXPECT_EQ(r.err.substr(0, err.size()), err) << c.name;
    if (c.status != 0) {
      EXPECT_EQ(r.out, "") << c.name;
    }
  }
}

// Every stop of reading the parameters, at the line and column of the span the core returns
// with it: the literal of the attribute it is about (or the list or name standing where the
// literal belongs), or the derive for a missing attribute. `«` marks the place.
TEST_F(CliTest, StopsWhereTheCoreSays) {
  const std::string kModulus = "#[PrimeFieldModulus = \"7\"]\n";
  const std::string kGenerator = "#[PrimeFieldGenerator = \"3\"]\n";
  const std::string kEndianness = "#[PrimeFieldReprEndianness = \"little\"]\n";
  const std::string kStruct = "struct Fp([u64; 1]);\n";
  struct Case {
    std::string item;  // after `#[derive(`
    std::string message;
  };
  const std::vector<Case> cases = {
      {"«PrimeField)]\n" + kStruct, "Please supply a PrimeFieldModulus attribute"},
      {"::zelvor::«PrimeField)]\n" + kModulus + kStruct,
       "Please supply a PrimeFieldGenerator attribute"},
      {"Clone, «PrimeField)]\n" + kModulus + kGenerator + kStruct,
       "Please supply a PrimeFieldReprEndianness attribute"},
      {"PrimeField)]\n#[PrimeFieldModulus = «7]\n" + kStruct,
       "attribute PrimeFieldModulus should be a string"},
      {"PrimeField)]\n" + kModulus + "#[PrimeFieldGenerator«(\"3\")]\n" + kStruct,
       "attribute PrimeFieldGenerator should be a string"},
      {"PrimeField)]\n" + kModulus + kGenerator + "#[«PrimeFieldReprEndianness]\n" + kStruct,
       "attribute PrimeFieldReprEndianness should be a string"},
      {"PrimeField)]\n#[PrimeFieldModulus = «\"0x7\"]\n" + kStruct,
       "PrimeFieldModulus should be a number: invalid digit found in string"},
      {"PrimeField)]\n" + kModulus + "  #[PrimeFieldGenerator = «\"\"]\n" + kStruct,
       "PrimeFieldGenerator should be a number: cannot parse integer from empty string"},
      {"PrimeField)]\n#[PrimeFieldModulus =\n  «\"1" + std::string(640, '0') + "\"]\n" + kStruct,
       "PrimeFieldModulus is too large: at most 2111 bits are supported"},
      {"PrimeField)]\n" + kModulus + "#[PrimeFieldGenerator = «\"1" + std::string(1300, '0') +
           "\"]\n" + kStruct,
       "PrimeFieldGenerator is too large: at most 4096 bits are supported"},
      {"PrimeField)]\n" + kModulus + kGenerator + "#[PrimeFieldReprEndianness = «\"Little\"]\n" +
           kStruct,
       "PrimeFieldReprEndianness should be 'big' or 'little': ()"},
      {"PrimeField)]\n" + kEndianness + "#[PrimeFieldModulus = «r\"8\"]\n" + kGenerator + kStruct,
       "PrimeFieldModulus must be an odd number greater than 2"},
      // The companion's own attribute.
      {"PrimeFieldExtras)]\n" + kModulus + kGenerator + kEndianness +
           "#[PrimeFieldExtrasSkip = «7]\n" + kStruct,
       "attribute PrimeFieldExtrasSkip should be a string"},
  };
  std::string source;
  std::string want;
  std::string explained;  // --explain leaves the companion alone
  for (const Case& c : cases) {
    std::string item = "#[derive(" + c.item;
    const std::size_t mark = item.find("«");
    item.erase(mark, std::string("«").size());
    const std::string before = source + item.substr(0, mark);
    const std::size_t line = 1 + std::count(before.begin(), before.end(), '\n');
    const std::size_t column = before.size() - (before.rfind('\n') + 1) + 1;
    const std::string error =
        "FILE:" + std::to_string(line) + ":" + std::to_string(column) + ": error: " + c.message;
    want += error + "\n";
    if (item.find("PrimeFieldExtras)") == std::string::npos) explained += error + "\n";
    source += item + "\n";
  }
  const std::string path = write("stops.rs", source);
  const Outcome r = run(path);
  for (std::string* text : {&want, &explained}) {
    for (std::size_t at; (at = text->find("FILE")) != std::string::npos;)
      text->replace(at, 4, path);
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, want);
  EXPECT_EQ(r.out, "");
  // --explain reports them alike.
  EXPECT_EQ(run("--explain " + path).err, explained);
}

TEST_F(CliTest, UsageErrors) {
  EXPECT_EQ(run("").status, 2);
  EXPECT_EQ(run("").err, "usage: zelvor-expand [--explain] FILE...\n");
  EXPECT_EQ(run("--explain").status, 2);
  const std::string path = write("a.rs", "struct A;\n");
  // A directory or a path that cannot be read stops the run before any file is expanded.
  for (const std::string& args :
       {path + " " + dir(), dir() + "/", path + " " + path + ".missing"}) {
    const Outcome bad = run(args);
    EXPECT_EQ(bad.status, 2) << args;
    EXPECT_EQ(bad.out, "") << args;
    EXPECT_EQ(bad.err.find("no #[derive"), std::string::npos) << args;
  }
  EXPECT_EQ(run(dir()).err, "error: " + dir() + " is a directory: name the Rust files to expand\n");
  const Outcome missing = run(path + ".missing");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "error: cannot read " + path + ".missing\n");
  const Outcome unknown = run("--explian " + path);
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err,
            "error: unknown option --explian\nusage: zelvor-expand [--explain] FILE...\n");
  // `--` ends the options, so a file may be named like one.
  const std::string dashed = write("-x.rs", "struct A;\n");
  EXPECT_EQ(run("--explain -- " + dashed).status, 0);
  // Help wins wherever it stands, with or without a file.
  for (const std::string& args :
       std::vector<std::string>{"--help", "-h", path + " --explain --help"}) {
    const Outcome help = run(args);
    EXPECT_EQ(help.status, 0) << args;
    EXPECT_EQ(help.out.rfind("usage: zelvor-expand [--explain] FILE...\n", 0), 0u) << args;
    EXPECT_NE(help.out.find("  --explain       "), std::string::npos) << args;
  }
}

// Several files are expanded in turn, each item at its own file's positions; the exit status
// is the worst of theirs.
TEST_F(CliTest, ExpandsSeveralFiles) {
  const std::string item = std::string(kAttrs) + "struct Fp([u64; 1]);\n";
  const std::string one = write("one.rs", "#[derive(PrimeField)]\n" + item);
  const std::string none = write("none.rs", "struct A;\n");
  const std::string two = write("two.rs", "\n#[derive(PrimeField)]\n" + item);
  const Outcome r = run(one + " " + none + " " + two, "PATH=/nonexistent");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string body = print(prime_field(lex(item)).tokens) + "\n";
  EXPECT_EQ(r.out, "// #[derive(PrimeField)] on Fp at " + one + ":5:8\n" + body +
                       "// #[derive(PrimeField)] on Fp at " + two + ":6:8\n" + body);
  EXPECT_EQ(r.err, "no #[derive(PrimeField)] item in " + none + "\n");
  const std::string stops = write("stops.rs", "#[derive(PrimeField)]\nstruct Fp([u64; 1]);\n");
  const std::string lexless = write("lexless.rs", "fn f() { \"\n");
  EXPECT_EQ(run(one + " " + stops).status, 1);
  EXPECT_EQ(run(stops + " " + lexless + " " + one).status, 2);
  EXPECT_EQ(run("--explain " + one + " " + two).status, 0);
}

// A second `#[derive(PrimeField)]` in the scope of another (the file, a module, a block) is
// warned about at its derive, naming the first and the fix; fields in modules of their own are
// not. The expansions are printed all the same, and the exit status is 1, as the compiler
// rejects such a file.
TEST_F(CliTest, WarnsOfFieldsSharingAModule) {
  const std::string field = std::string(kAttrs) + "pub struct ";
  // Lines 1-5, 6-12 (the module) and 13-17.
  const std::string source = "#[derive(PrimeField)]\n" + field + "F7([u64; 1]);\n" +
                             "mod inner {\n#[derive(PrimeField)]\n" + field + "G7([u64; 1]);\n}\n" +
                             "#[derive(zelvor::PrimeField, PrimeFieldExtras)]\n" + field +
                             "H7([u64; 1]);\n";
  const std::string path = write("shared.rs", source);
  const std::string warning =
      path +
      ":13:18: warning: #[derive(PrimeField)] on H7 emits the module-level constants "
      "(REPR_BYTES, MODULUS, R, S, ...) that the one on F7 at " +
      path +
      ":1:10 already defines in this module, and the compiler rejects both; give each field a "
      "module of its own and re-export it (`mod h7 { ... } pub use h7::H7;`)\n";
  for (const std::string& flags : {std::string(""), std::string("--explain ")}) {
    const Outcome r = run(flags + path, "PATH=/nonexistent");
    EXPECT_EQ(r.status, 1) << flags;
    EXPECT_EQ(r.err, warning) << flags;
    EXPECT_NE(r.out.find("H7 at " + path + ":17:12"), std::string::npos) << flags;
  }
  const std::string apart =
      write("apart.rs", "mod a {\n#[derive(PrimeField)]\n" + field +
                            "F7([u64; 1]);\n}\nmod b {\n#[derive(PrimeField)]\n" + field +
                            "F7([u64; 1]);\n}\n");
  const Outcome r = run(apart, "PATH=/nonexistent");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

// The printed expansion is what the entry returns for the item without its derive; without
// rustfmt on the PATH it is printed as is.
TEST_F(CliTest, PrintsTheExpansion) {
  const std::string item = std::string(kAttrs) + "pub(crate) struct Fp([u64; 1]);";
  const std::string path =
      write("nested.rs",
            "mod m {\n    fn f() {\n        #[derive(Clone, ::zelvor::PrimeField, Debug)]\n" +
                item + "\n    }\n}\n");
  const Outcome r = run(path, "PATH=/nonexistent");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string header = "// #[derive(PrimeField)] on Fp at " + path + ":7:19\n";
  ASSERT_EQ(r.out.substr(0, header.size()), header);
  const std::string body = r.out.substr(header.size());
  EXPECT_EQ(body, print(prime_field(lex(item)).tokens) + "\n");
}

// The companion's expansion follows the main derive's, whichever comes first in the list; on
// its own it is printed alone.
TEST_F(CliTest, PrintsTheCompanionsExpansion) {
  const std::string item = std::string(kAttrs) + "struct Fp([u64; 1]);";
  const std::string path =
      write("both.rs", "#[derive(zelvor::PrimeFieldExtras, zelvor::PrimeField)]\n" + item + "\n");
  const Outcome r = run(path, "PATH=/nonexistent");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string main = "// #[derive(PrimeField)] on Fp at " + path + ":5:8\n" +
                           print(prime_field(lex(item)).tokens) + "\n";
  const std::string extras = "// #[derive(PrimeFieldExtras)] on Fp at " + path + ":5:8\n" +
                             print(prime_field_extras(lex(item)).tokens) + "\n";
  EXPECT_EQ(r.out, main + extras);

  const std::string alone = write("alone.rs", "#[derive(PrimeFieldExtras)]\n" + item + "\n");
  const Outcome a = run(alone, "PATH=/nonexistent");
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, "// #[derive(PrimeFieldExtras)] on Fp at " + alone + ":5:8\n" +
                       print(prime_field_extras(lex(item)).tokens) + "\n");
}

// The report of every field, its warnings on stderr, and the error of an item that does not
// expand; both make the exit status 1.
TEST_F(CliTest, ExplainsEachField) {
  const std::string fixture =
      "// Two fields: one sound, one with a generator that is a square.\n"
      "#[derive(PrimeField)]\n"
      "#[PrimeFieldModulus = \"18446744069414584321\"]\n"
      "#[PrimeFieldGenerator = \"7\"]\n"
      "#[PrimeFieldReprEndianness = \"little\"]\n"
      "struct Goldilocks([u64; 2]);\n"
      "\n"
      "mod small { #[derive(PrimeField)]\n"
      "#[PrimeFieldModulus = \"1_000_000_007\"]\n"
      "#[PrimeFieldGenerator = \"4\"]\n"
      "#[PrimeFieldReprEndianness = \"big\"]\n"
      "pub struct Small([u64; 1]); }\n";
  const std::string path = write("fields.rs", fixture);
  const std::string report =
      "Goldilocks at FILE:6:8\n"
      "  modulus m        18446744069414584321\n"
      "  bit length       64\n"
      "  limbs            2\n"
      "  REPR_SHAVE_BITS  64\n"
      "  S                32 (m - 1 = 2^S * t, t odd)\n"
      "  t                0xffffffff (32 bits)\n"
      "  sqrt             fixed-count Tonelli-Shanks, since m = 1 (mod 4); w = self^((t - 1) / "
      "2)\n"
      "  inversion chain  self^(m - 2): 63 squarings, 10 multiplications\n"
      "  sqrt chain       self^((t - 1) / 2): 30 squarings, 8 multiplications; the 32 rounds add "
      "529 squarings, 67 multiplications\n"
      "  modulus          probable prime (Baillie-PSW)\n"
      "  generator g      7: a quadratic non-residue\n"
      "  m - 1            2^32 * 3 * 5 * 17 * 257 * 65537\n"
      "  group            g generates the whole multiplicative group; the smallest generator is "
      "7\n"
      "Small at FILE:12:12\n"
      "  modulus m        1000000007\n"
      "  bit length       30\n"
      "  limbs            1\n"
      "  REPR_SHAVE_BITS  34\n"
      "  S                1 (m - 1 = 2^S * t, t odd)\n"
      "  t                0x1dcd6503 (29 bits)\n"
      "  sqrt             fixed power self^((m + 1) / 4), since m = 3 (mod 4)\n"
      "  inversion chain  self^(m - 2): 25 squarings, 16 multiplications\n"
      "  sqrt chain       self^((m + 1) / 4): 23 squarings, 14 multiplications; the check adds 1 "
      "multiplication\n"
      "  modulus          probable prime (Baillie-PSW)\n"
      "  generator g      4: a quadratic residue\n"
      "  m - 1            2 * 500000003\n"
      "  group            g does not generate the whole multiplicative group (g^((m - 1) / q) = 1 "
      "for q = 2); the smallest generator is 5\n";
  // The derive's warning covers the group check's finding too.
  const std::string warnings =
      "FILE:10:25: warning: the generator 4 of Small is a quadratic residue: ROOT_OF_UNITY does "
      "not have order 2^S; write `#[PrimeFieldGenerator = \"5\"]`, the smallest generator\n";
  auto with_path = [&](std::string text) {
    for (std::size_t at; (at = text.find("FILE")) != std::string::npos;) {
      text.replace(at, 4, path);
    }
    return text;
  };
  // Options in any order; a warning makes the status 1.
  const Outcome r = run(path + " --explain");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, with_path(report));
  EXPECT_EQ(r.err, with_path(warnings));

  // A composite modulus is explained and warned about, since the derive accepts it; an item
  // that stops is reported as in a plain expansion.
  const std::string bad = write("bad.rs",
                                "#[derive(PrimeField)]\n"
                                "#[PrimeFieldModulus = \"561\"]\n"
                                "#[PrimeFieldGenerator = \"2\"]\n"
                                "#[PrimeFieldReprEndianness = \"big\"]\n"
                                "struct Carmichael([u64; 1]);\n"
                                "#[derive(PrimeField)]\n"
                                "#[PrimeFieldModulus = \"562\"]\n"
                                "#[PrimeFieldGenerator = \"2\"]\n"
                                "#[PrimeFieldReprEndianness = \"big\"]\n"
                                "struct Even([u64; 1]);\n");
  const Outcome b = run("--explain " + bad);
  EXPECT_EQ(b.status, 1);
  EXPECT_NE(b.out.find("  modulus          composite: divisible by 3\n"), std::string::npos);
  EXPECT_EQ(b.err, bad +
                       ":2:23: warning: the modulus of Carmichael is not prime (it is divisible "
                       "by 3): Carmichael is not a field, and its inverses and square roots are "
                       "wrong; write a prime modulus\n" +
                       bad +
                       ":7:23: error: PrimeFieldModulus must be an odd number greater than 2\n");
}

// The derive's warnings, at the literals rustc points at, in both modes: a plain expansion
// still exits 0, as the derive accepts the items; --explain adds what only its full checks
// find, marked as such, and exits 1.
TEST_F(CliTest, PrintsTheDerivesWarnings) {
  const std::string twice =
      "#[PrimeFieldModulus = \"13\"]\n"
      "  #[PrimeFieldGenerator = \"30\"]\n"
      "#[PrimeFieldReprEndianness = \"big\"]\n"
      "#[PrimeFieldReprEndianness = \"little\"]\n"
      "struct Twice([u64; 1]);\n";
  const std::string minus =
      "#[PrimeFieldModulus = \"1000000007\"]\n"
      "#[PrimeFieldGenerator = \"1000000006\"]\n"
      "#[PrimeFieldReprEndianness = \"big\"]\n"
      "struct Minus([u64; 1]);\n";
  const std::string path =
      write("warned.rs", "#[derive(PrimeField)]\n" + twice + "mod minus { #[derive(PrimeField)]\n" +
                             minus + "}\n");
  const std::string derive =
      path +
      ":3:27: warning: the generator 30 of Twice is not below the modulus: the field uses 4; "
      "write `#[PrimeFieldGenerator = \"4\"]`\n" +
      path +
      ":3:27: warning: the generator 30 of Twice is a quadratic residue: ROOT_OF_UNITY does not "
      "have order 2^S and sqrt misses roots; write `#[PrimeFieldGenerator = \"2\"]`, the "
      "smallest generator\n" +
      path +
      ":5:30: warning: PrimeFieldReprEndianness is given more than once: the derive uses the "
      "first one, \"big\", and ignores this one; remove it\n";
  const Outcome plain = run(path, "PATH=/nonexistent");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, derive);
  EXPECT_EQ(plain.out, "// #[derive(PrimeField)] on Twice at " + path + ":6:8\n" +
                           print(prime_field(lex(twice)).tokens) +
                           "\n// #[derive(PrimeField)] on Minus at " + path + ":11:8\n" +
                           print(prime_field(lex(minus)).tokens) + "\n");

  const Outcome explained = run("--explain " + path);
  EXPECT_EQ(explained.status, 1);
  EXPECT_EQ(explained.err,
            derive + path +
                ":9:25: warning: --explain's full check: the generator 1000000006 of Minus does "
                "not generate the multiplicative group (g^((m - 1) / q) = 1 for q = 500000003), "
                "so MULTIPLICATIVE_GENERATOR is not one; write `#[PrimeFieldGenerator = \"5\"]`, "
                "the smallest generator\n");
}

// What --explain's factoring of m - 1 settles and what it leaves open. m - 1 = 2 * 29 * r with r
// a 100-bit prime: a generator g = 5^r misses the subgroup of order r, which only the full
// check finds (exit 1). m - 1 = 2 * 69 * p1 * p2 with p1, p2 safe primes of 150 bits: no bounded
// search splits p1 * p2, and a note (no warning, exit 0) says what is left unchecked. For
// P-256's field the full check proves the smallest generator, and the derive's warning then
// suggests it as such.
TEST_F(CliTest, ExplainsWhatTheFactoringSettles) {
  const std::string missing =
      write("missing.rs",
            "#[derive(PrimeField)]\n"
            "#[PrimeFieldModulus = \"36761867406619368692780664564503\"]\n"
            "#[PrimeFieldGenerator = \"23077017039276069147755350916365\"]\n"
            "#[PrimeFieldReprEndianness = \"little\"]\n"
            "struct Missing([u64; 2]);\n");
  const Outcome a = run("--explain " + missing);
  EXPECT_EQ(a.status, 1);
  EXPECT_NE(a.out.find("  m - 1            2 * 29 * 633825300114127046427252837319\n"),
            std::string::npos)
      << a.out;
  EXPECT_EQ(a.err, missing +
                       ":3:25: warning: --explain's full check: the generator "
                       "23077017039276069147755350916365 of Missing does not generate the "
                       "multiplicative group (g^((m - 1) / q) = 1 for q = "
                       "633825300114127046427252837319), so MULTIPLICATIVE_GENERATOR is not one; "
                       "write `#[PrimeFieldGenerator = \"5\"]`, the smallest generator\n");

  const std::string open = write(
      "open.rs",
      "#[derive(PrimeField)]\n"
      "#[PrimeFieldModulus = "
      "\"70277741183539769976261400760723725863408103008470674470950686194815558845428774969958343"
      "227\"]\n"
      "#[PrimeFieldGenerator = \"2\"]\n"
      "#[PrimeFieldReprEndianness = \"little\"]\n"
      "struct Open([u64; 5]);\n");
  const Outcome b = run("--explain " + open);
  EXPECT_EQ(b.status, 0);
  EXPECT_NE(b.out.find("  group            g is in no proper subgroup of the primes found; the "
                       "299-bit composite part of m - 1 is not checked\n"),
            std::string::npos)
      << b.out;
  EXPECT_EQ(b.err, open +
                       ":3:25: note: m - 1 keeps a composite factor of 299 bits that --explain "
                       "could not split: the generator was checked against every prime of m - 1 "
                       "found, but not against that part\n");

  const std::string p256 =
      write("p256.rs",
            "#[derive(PrimeField)]\n"
            "#[PrimeFieldModulus = "
            "\"115792089210356248762697446949407573530086143415290314195533631308867097853951\"]\n"
            "#[PrimeFieldGenerator = \"3\"]\n"
            "#[PrimeFieldReprEndianness = \"big\"]\n"
            "struct Fp([u64; 5]);\n");
  const Outcome plain = run(p256, "PATH=/nonexistent");
  EXPECT_NE(plain.err.find("(the derive factors m - 1 only in part)"), std::string::npos)
      << plain.err;
  const Outcome explained = run("--explain " + p256);
  EXPECT_EQ(explained.status, 1);
  EXPECT_NE(explained.out.find("the smallest generator is 6\n"), std::string::npos);
  EXPECT_EQ(explained.err.find("only in part"), std::string::npos) << explained.err;
  EXPECT_NE(explained.err.find("write `#[PrimeFieldGenerator = \"6\"]`, the smallest generator\n"),
            std::string::npos)
      << explained.err;
}

// The warnings of the derive's compile-fail test, as the compiler reports them there (its
// snapshot says where and what), are the command's, line for line.
TEST_F(CliTest, WarnsAsTheCompilerDoes) {
  const std::string ui = std::string(ZELVOR_UI_DIR) + "/";
  std::ifstream snapshot(ui + "warnings_denied.stderr");
  ASSERT_TRUE(snapshot) << ui;
  const std::string head = "error: use of deprecated unit struct `";
  std::string want;
  std::string text;
  for (std::string line; std::getline(snapshot, line);) {
    if (line.rfind(head, 0) == 0) {
      text = line.substr(line.find("`: ", head.size()) + 3);
    } else if (const std::size_t at = line.find("--> ui/");
               at != std::string::npos && !text.empty()) {
      want += ui + line.substr(at + 7) + ": warning: " + text + "\n";
      text.clear();
    }
  }
  ASSERT_NE(want, "");
  const Outcome r = run(ui + "warnings_denied.rs", "PATH=/nonexistent");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, want);
}

// The plain expansion goes through the first `rustfmt` on the PATH; when it fails, or there is
// none, the text is printed as the core returns it.
TEST_F(CliTest, FormatsWithRustfmt) {
  const std::string item = std::string(kAttrs) + "struct Fp([u64; 1]);\n";
  const std::string path = write("fp.rs", "#[derive(PrimeField)]\n" + item);
  const std::string plain = "// #[derive(PrimeField)] on Fp at " + path + ":5:8\n" +
                            print(prime_field(lex(item)).tokens) + "\n";
  const Outcome none = run(path, "PATH=/nonexistent");
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, plain);

  // Stand-ins for rustfmt: one shows its arguments and input, one fails after some output.
  const std::string good = dir() + "/good";
  const std::string failing = dir() + "/failing";
  ASSERT_EQ(mkdir(good.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(failing.c_str(), 0700), 0);
  const std::string good_fmt =
      write("good/rustfmt", "#!/bin/sh\necho \"formatted with $*\"\ncat\n");
  const std::string failing_fmt = write("failing/rustfmt", "#!/bin/sh\necho partial\nexit 1\n");
  ASSERT_EQ(chmod(good_fmt.c_str(), 0700), 0);
  ASSERT_EQ(chmod(failing_fmt.c_str(), 0700), 0);

  const Outcome formatted = run(path, "PATH=" + good + ":/usr/bin:/bin");
  ASSERT_EQ(formatted.status, 0) << formatted.err;
  EXPECT_EQ(formatted.out, "formatted with --edition 2021 --emit stdout\n" + plain);
  const Outcome failed = run(path, "PATH=" + failing + ":" + good + ":/usr/bin:/bin");
  ASSERT_EQ(failed.status, 0) << failed.err;
  EXPECT_EQ(failed.out, plain);
  std::remove(good_fmt.c_str());
  std::remove(failing_fmt.c_str());
  rmdir(good.c_str());
  rmdir(failing.c_str());

  // --explain never formats.
  const Outcome explained = run("--explain " + path, "PATH=" + good + ":/usr/bin:/bin");
  EXPECT_EQ(explained.out.rfind("Fp at " + path + ":5:8\n", 0), 0u);
}

}  // namespace
}  // namespace zelvor
