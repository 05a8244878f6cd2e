// Runs the built zelvor-expand binary on small files and checks its outputs and exit status.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entry.hpp"
#include "tokens.hpp"

#ifndef ZELVOR_EXPAND_PATH
#error "the build passes the path of the zelvor-expand binary as ZELVOR_EXPAND_PATH"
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

  Outcome run(const std::string& args) {
    const std::string out = track("stdout");
    const std::string err = track("stderr");
    const std::string cmd = std::string(ZELVOR_EXPAND_PATH) + " " + args + " >" + out + " 2>" + err;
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
      {"stop", "#[derive(PrimeField)]\nstruct Fp([u64; 1]);\n", 1,
       "error: Please supply a PrimeFieldModulus attribute\n"},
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
       "error: Please supply a PrimeFieldModulus attribute\n"
       "FILE:7:1: error: PrimeField derive only works for structs.\n"},
      {"does not lex", "fn main() { \"unterminated }\n", 2, "FILE: error: cannot lex"},
      {"derive on a function", "#[derive(PrimeField)]\nfn f() {}\n", 2,
       "FILE:1:10: error: `derive` may only be applied to `struct`s, `enum`s and `union`s\n"},
      {"unterminated item", "#[derive(PrimeField)]\nstruct Fp([u64; 1])\n", 2,
       "FILE:2:8: error: cannot find the end of `Fp`\n"},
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

TEST_F(CliTest, UsageErrors) {
  EXPECT_EQ(run("").status, 2);
  EXPECT_EQ(run("").err, "usage: zelvor-expand FILE\n");
  const std::string path = write("a.rs", "struct A;\n");
  EXPECT_EQ(run(path + " " + path).status, 2);
  const Outcome missing = run(path + ".missing");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "error: cannot read " + path + ".missing\n");
  const Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: zelvor-expand FILE\n", 0), 0u);
}

// The printed expansion is what the entry returns for the item without its derive.
TEST_F(CliTest, PrintsTheExpansion) {
  const std::string item = std::string(kAttrs) + "pub(crate) struct Fp([u64; 1]);";
  const std::string path =
      write("nested.rs",
            "mod m {\n    fn f() {\n        #[derive(Clone, ::zelvor::PrimeField, Debug)]\n" +
                item + "\n    }\n}\n");
  const Outcome r = run(path);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string header = "// #[derive(PrimeField)] on Fp at " + path + ":7:19\n";
  ASSERT_EQ(r.out.substr(0, header.size()), header);
  const std::string body = r.out.substr(header.size());
  EXPECT_EQ(body, print(prime_field(lex(item))) + "\n");
}

}  // namespace
}  // namespace zelvor
