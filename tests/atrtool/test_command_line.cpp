#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atrtool/command_line.hpp"

namespace orbitrax::atrtool {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, Accepted) {
  struct Case {
    Args args;
    Action action;
    DumpFormat format;
    Args files;
  };
  const Case cases[] = {
      {{"--help"}, Action::Help, DumpFormat::Table, {}},
      {{"--version"}, Action::Version, DumpFormat::Table, {}},
      {{"--he"}, Action::Help, DumpFormat::Table, {}},       // unambiguous prefixes
      {{"--v"}, Action::Version, DumpFormat::Table, {}},
      {{"--version", "--help"}, Action::Version, DumpFormat::Table, {}},  // the first wins
      {{"dump", "--help"}, Action::Help, DumpFormat::Table, {}},
      {{"diff", "a", "--version"}, Action::Version, DumpFormat::Table, {}},
      {{"dump", "AST.ATR"}, Action::Dump, DumpFormat::Table, {"AST.ATR"}},
      {{"dump", "--format", "csv", "AST.ATR"}, Action::Dump, DumpFormat::Csv, {"AST.ATR"}},
      {{"dump", "--format=jsonl", "AST.ATR"}, Action::Dump, DumpFormat::JsonLines, {"AST.ATR"}},
      {{"dump", "AST.ATR", "--format=csv"}, Action::Dump, DumpFormat::Csv, {"AST.ATR"}},
      {{"dump", "--form=csv", "--fo", "table", "AST.ATR"}, Action::Dump, DumpFormat::Table, {"AST.ATR"}},
      {{"dump", "--format=table", "AST.ATR"}, Action::Dump, DumpFormat::Table, {"AST.ATR"}},
      {{"dump", "--", "--help"}, Action::Dump, DumpFormat::Table, {"--help"}},  // a file named --help
      {{"dump", "-"}, Action::Dump, DumpFormat::Table, {"-"}},
      {{"diff", "A.ATR", "B.ATR"}, Action::Diff, DumpFormat::Table, {"A.ATR", "B.ATR"}},
      {{"diff", "A.ATR", "--", "-x"}, Action::Diff, DumpFormat::Table, {"A.ATR", "-x"}},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    const Invocation inv = parseCommandLine(c.args);
    EXPECT_EQ(inv.action, c.action) << joined;
    EXPECT_EQ(inv.format, c.format) << joined;
    EXPECT_EQ(inv.files, c.files) << joined;
  }
}

// check takes one source and --strict, anywhere after the command.
TEST(CommandLine, CheckAndItsStrictOption) {
  struct Case {
    Args args;
    bool strict;
  };
  const Case cases[] = {
      {{"check", "AST.TXT"}, false},
      {{"check", "--strict", "AST.TXT"}, true},
      {{"check", "AST.TXT", "--st"}, true},
      {{"check", "--", "AST.TXT"}, false},
  };
  for (const Case& c : cases) {
    const Invocation inv = parseCommandLine(c.args);
    EXPECT_EQ(inv.action, Action::Check);
    EXPECT_EQ(inv.strict, c.strict);
    EXPECT_EQ(inv.files, Args{"AST.TXT"});
  }
  EXPECT_EQ(parseCommandLine({"check", "--", "--strict"}).files, Args{"--strict"});
}

TEST(CommandLine, UsageErrors) {
  struct Case {
    Args args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "missing command"},
      {{"frob"}, "unknown command 'frob'"},
      {{"check"}, "missing file operand"},
      {{"check", "A.TXT", "B.TXT"}, "extra operand 'B.TXT'"},
      {{"check", "--format=csv", "A.TXT"}, "unrecognized option '--format=csv'"},
      {{"check", "--strict=1", "A.TXT"}, "option '--strict' doesn't allow an argument"},
      {{"dump", "--strict", "A.ATR"}, "unrecognized option '--strict'"},
      {{"diff", "--strict", "A.ATR", "B.ATR"}, "unrecognized option '--strict'"},
      {{"--strict", "check", "A.TXT"}, "unrecognized option '--strict'"},  // before the command
      {{"DUMP", "A.ATR"}, "unknown command 'DUMP'"},
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"-h"}, "unrecognized option '-h'"},
      {{"--=csv"}, "unrecognized option '--=csv'"},
      {{"--format=csv", "dump", "A.ATR"}, "unrecognized option '--format=csv'"},  // before the command
      {{"dump"}, "missing file operand"},
      {{"dump", "--format=csv"}, "missing file operand"},
      {{"dump", "A.ATR", "B.ATR"}, "extra operand 'B.ATR'"},
      {{"dump", "--format"}, "option '--format' requires an argument"},
      {{"dump", "--format=xml", "A.ATR"}, "invalid argument 'xml' for '--format' (valid: table, csv, jsonl)"},
      {{"dump", "--format", "", "A.ATR"}, "invalid argument '' for '--format' (valid: table, csv, jsonl)"},
      {{"dump", "--formats=csv", "A.ATR"}, "unrecognized option '--formats=csv'"},
      {{"dump", "-f", "csv", "A.ATR"}, "unrecognized option '-f'"},
      {{"dump", "--bogus", "--help"}, "unrecognized option '--bogus'"},  // left to right
      {{"diff"}, "missing file operand"},
      {{"diff", "A.ATR"}, "missing operand after 'A.ATR'"},
      {{"diff", "A.ATR", "B.ATR", "C.ATR"}, "extra operand 'C.ATR'"},
      {{"diff", "--format=csv", "A.ATR", "B.ATR"}, "unrecognized option '--format=csv'"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"dump", "--version=2", "A.ATR"}, "option '--version' doesn't allow an argument"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    try {
      parseCommandLine(c.args);
      ADD_FAILURE() << "accepted: " << joined;
    } catch (const UsageError& e) {
      EXPECT_EQ(e.message, c.message) << joined;
    }
  }
}

}  // namespace
}  // namespace orbitrax::atrtool
