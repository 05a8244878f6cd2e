// A command line declared as a table of flags. The parser, the usage line and the help's list of
// options all come from the table, so a new flag is one row; `--help` (and `-h`) comes with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvor::cli {

// One flag of a tool whose options are an `Options` struct. A switch sets a bool member; a flag
// with a value (`--name VALUE` or `--name=VALUE`) stores it in a string member.
template <typename Options>
struct Flag {
  std::string_view name;   // `--explain`
  std::string_view alias;  // `-e`; empty when there is none
  std::string_view help;
  bool Options::*set = nullptr;                          // a switch
  std::optional<std::string> Options::*store = nullptr;  // a flag with a value
  std::string_view value = "";                           // the value's name in the usage (`PATH`)
};

// What the command line asked for: the options, `--help`, and the operands in order; or a usage
// error, when `error` is not empty.
template <typename Options>
struct Arguments {
  Options options;
  bool help = false;
  std::vector<std::string> operands;
  std::string error;
};

template <typename Options>
class CommandLine {
 public:
  // `operands` is how the usage line names them (`FILE`).
  template <std::size_t N>
  CommandLine(std::string_view program, const Flag<Options> (&flags)[N], std::string_view operands)
      : program_(program), flags_(flags, flags + N), operands_(operands) {}

  // `usage: PROGRAM [--flag] [--name VALUE] OPERANDS`, and a newline.
  std::string usage() const {
    std::string out = "usage: " + std::string(program_);
    for (const Flag<Options>& f : flags_) out += " [" + spelled(f) + "]";
    return out + " " + std::string(operands_) + "\n";
  }

  // One line a flag, `--help` last: its names, then its help from the 19th column on.
  std::string options_help() const {
    std::string out;
    auto line = [&](std::string names, std::string_view help) {
      names.resize(std::max<std::size_t>(names.size() + 2, kHelpColumn), ' ');
      out += "  " + names + std::string(help) + "\n";
    };
    for (const Flag<Options>& f : flags_) {
      line(spelled(f) + (f.alias.empty() ? "" : ", " + std::string(f.alias)), f.help);
    }
    line("--help, -h", "print this help");
    return out;
  }

  // Flags in any order around the operands; `--` ends the flags, so that an operand may start
  // with `-` (a lone `-` is an operand anyway).
  Arguments<Options> parse(const std::vector<std::string>& args) const {
    Arguments<Options> out;
    bool flags_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& arg = args[i];
      if (flags_done || arg.size() < 2 || arg[0] != '-') {
        out.operands.push_back(arg);
        continue;
      }
      if (arg == "--") {
        flags_done = true;
        continue;
      }
      if (arg == "--help" || arg == "-h") {
        out.help = true;
        continue;
      }
      const std::size_t eq = arg.find('=');
      const std::string_view name = std::string_view(arg).substr(0, eq);
      const Flag<Options>* flag = find(name);
      if (flag == nullptr) {
        out.error = "unknown option " + arg;
        return out;
      }
      if (flag->set != nullptr) {
        if (eq != std::string::npos) {
          out.error = "option " + std::string(name) + " takes no value";
          return out;
        }
        out.options.*(flag->set) = true;
      } else if (eq != std::string::npos) {
        out.options.*(flag->store) = arg.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        out.options.*(flag->store) = args[++i];
      } else {
        out.error =
            "option " + std::string(name) + " needs a value (" + std::string(flag->value) + ")";
        return out;
      }
    }
    return out;
  }

 private:
  static constexpr std::size_t kHelpColumn = 16;

  static std::string spelled(const Flag<Options>& f) {
    return std::string(f.name) + (f.store != nullptr ? " " + std::string(f.value) : "");
  }

  const Flag<Options>* find(std::string_view name) const {
    for (const Flag<Options>& f : flags_) {
      if (name == f.name || (!f.alias.empty() && name == f.alias)) return &f;
    }
    return nullptr;
  }

  std::string_view program_;
  std::vector<Flag<Options>> flags_;
  std::string_view operands_;
};

}  // namespace zelvor::cli
