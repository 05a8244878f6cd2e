// The command-line table: parsing in any order, flags with values, the usage line and the help's
// list, all from the rows.
#include "cli/options.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zelvor::cli {
namespace {

struct Opts {
  bool verbose = false;
  bool dry = false;
  std::optional<std::string> out;
};

constexpr Flag<Opts> kRows[] = {
    {"--verbose", "-v", "say more", &Opts::verbose},
    {"--dry-run", "", "change nothing", &Opts::dry},
    {"--out", "-o", "write to PATH", nullptr, &Opts::out, "PATH"},
};

const CommandLine<Opts> kLine("tool", kRows, "FILE...");

TEST(CliOptions, UsageAndHelpComeFromTheRows) {
  EXPECT_EQ(kLine.usage(), "usage: tool [--verbose] [--dry-run] [--out PATH] FILE...\n");
  // Names padded to 16 columns, or two blanks past a longer one; --help last.
  EXPECT_EQ(kLine.options_help(),
            "  --verbose, -v   say more\n"
            "  --dry-run       change nothing\n"
            "  --out PATH, -o  write to PATH\n"
            "  --help, -h      print this help\n");
}

TEST(CliOptions, ParsesInAnyOrder) {
  struct Case {
    std::vector<std::string> args;
    bool verbose;
    bool dry;
    std::optional<std::string> out;
    std::vector<std::string> operands;
    bool help;
  };
  const Case cases[] = {
      {{}, false, false, std::nullopt, {}, false},
      {{"a", "-v", "b", "--dry-run"}, true, true, std::nullopt, {"a", "b"}, false},
      {{"--out", "x.rs", "a"}, false, false, "x.rs", {"a"}, false},
      {{"a", "-o=", "--out=y"}, false, false, "y", {"a"}, false},
      // The value is taken as it stands, even when it looks like a flag.
      {{"-o", "--verbose"}, false, false, "--verbose", {}, false},
      // `--` ends the flags; a lone `-` is an operand.
      {{"-", "--", "-v", "--help"}, false, false, std::nullopt, {"-", "-v", "--help"}, false},
      {{"a", "--help", "b"}, false, false, std::nullopt, {"a", "b"}, true},
      {{"-h"}, false, false, std::nullopt, {}, true},
  };
  for (const Case& c : cases) {
    const Arguments<Opts> got = kLine.parse(c.args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(got.error, "") << what;
    EXPECT_EQ(got.options.verbose, c.verbose) << what;
    EXPECT_EQ(got.options.dry, c.dry) << what;
    EXPECT_EQ(got.options.out, c.out) << what;
    EXPECT_EQ(got.operands, c.operands) << what;
    EXPECT_EQ(got.help, c.help) << what;
  }
}

TEST(CliOptions, UsageErrors) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--verbos"}, "unknown option --verbos"},
      {{"a", "-x", "--help"}, "unknown option -x"},
      {{"--verbose=yes"}, "option --verbose takes no value"},
      {{"a", "--out"}, "option --out needs a value (PATH)"},
      {{"-o"}, "option -o needs a value (PATH)"},
  };
  for (const auto& [args, error] : cases) {
    EXPECT_EQ(kLine.parse(args).error, error) << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace zelvor::cli
