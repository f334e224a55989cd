#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atrtool/command_line.hpp"

namespace orbitrax::atrtool {
namespace {

using Args = std::vector<std::string>;

std::string joined(const Args& args) {
  std::string text;
  for (const auto& a : args) text += a + " ";
  return text;
}

TEST(CommandLine, Accepted) {
  struct Case {
    Args args;
    Action action;
    DumpFormat format;
    Args files;
  };
  const Case cases[] = {
      {{"--help"}, Action::Help, DumpFormat::Table, {}},
      {{"-h"}, Action::Help, DumpFormat::Table, {}},
      {{"--version"}, Action::Version, DumpFormat::Table, {}},
      {{"-V"}, Action::Version, DumpFormat::Table, {}},
      {{"--he"}, Action::Help, DumpFormat::Table, {}},       // unambiguous prefixes
      {{"--v"}, Action::Version, DumpFormat::Table, {}},
      {{"--version", "--help"}, Action::Version, DumpFormat::Table, {}},  // the first wins
      {{"dump", "--help"}, Action::Help, DumpFormat::Table, {}},
      {{"dump", "--format=csv", "-h"}, Action::Help, DumpFormat::Table, {}},
      {{"diff", "a", "--version"}, Action::Version, DumpFormat::Table, {}},
      {{"diff", "-qV", "a"}, Action::Version, DumpFormat::Table, {}},
      {{"dump", "AST.ATR"}, Action::Dump, DumpFormat::Table, {"AST.ATR"}},
      {{"dump", "--format", "csv", "AST.ATR"}, Action::Dump, DumpFormat::Csv, {"AST.ATR"}},
      {{"dump", "--format=jsonl", "AST.ATR"}, Action::Dump, DumpFormat::JsonLines, {"AST.ATR"}},
      {{"dump", "--format=json", "AST.ATR"}, Action::Dump, DumpFormat::Json, {"AST.ATR"}},
      {{"dump", "--format=tsv", "AST.ATR"}, Action::Dump, DumpFormat::Tsv, {"AST.ATR"}},
      {{"dump", "AST.ATR", "--format=csv"}, Action::Dump, DumpFormat::Csv, {"AST.ATR"}},
      {{"dump", "--form=csv", "--fo", "table", "AST.ATR"}, Action::Dump, DumpFormat::Table, {"AST.ATR"}},
      {{"dump", "--format=table", "AST.ATR"}, Action::Dump, DumpFormat::Table, {"AST.ATR"}},
      {{"dump", "--", "--help"}, Action::Dump, DumpFormat::Table, {"--help"}},  // a file named --help
      {{"dump", "-"}, Action::Dump, DumpFormat::Table, {"-"}},
      {{"dump", "--", "-"}, Action::Dump, DumpFormat::Table, {"-"}},
      {{"info", "AST.ATR"}, Action::Info, DumpFormat::Table, {"AST.ATR"}},
      {{"info", "-"}, Action::Info, DumpFormat::Table, {"-"}},
      {{"diff", "A.ATR", "B.ATR"}, Action::Diff, DumpFormat::Table, {"A.ATR", "B.ATR"}},
      {{"diff", "A.ATR", "--", "-x"}, Action::Diff, DumpFormat::Table, {"A.ATR", "-x"}},
      {{"diff", "-", "B.ATR"}, Action::Diff, DumpFormat::Table, {"-", "B.ATR"}},
      {{"check", "A.TXT", "-", "C.TXT"}, Action::Check, DumpFormat::Table, {"A.TXT", "-", "C.TXT"}},
  };
  for (const Case& c : cases) {
    const Invocation inv = parseCommandLine(c.args);
    EXPECT_EQ(inv.action, c.action) << joined(c.args);
    EXPECT_EQ(inv.dump.format, c.format) << joined(c.args);
    EXPECT_EQ(inv.files, c.files) << joined(c.args);
  }
}

// dump's options: the range, the columns, the encoding, the header.
TEST(CommandLine, DumpOptions) {
  const auto max = RecordRange{}.last;
  struct Case {
    Args args;
    RecordRange range;
  };
  const Case ranges[] = {
      {{"dump", "--records=7", "A"}, {7, 7}},
      {{"dump", "--records", "2-30", "A"}, {2, 30}},
      {{"dump", "--rec=12-", "A"}, {12, max}},
      {{"dump", "--records=5-5", "A"}, {5, 5}},
      {{"dump", "--records=1-2", "--records=3", "A"}, {3, 3}},
      {{"dump", "--records=18446744073709551615", "A"}, {max, max}},
  };
  for (const Case& c : ranges) {
    const Invocation inv = parseCommandLine(c.args);
    EXPECT_EQ(inv.dump.records.first, c.range.first) << joined(c.args);
    EXPECT_EQ(inv.dump.records.last, c.range.last) << joined(c.args);
  }
  Invocation inv = parseCommandLine({"dump", "--fields=name,record,name_hex", "A"});
  EXPECT_EQ(inv.dump.columns,
            (ColumnList{*dumpColumnNamed("name"), *dumpColumnNamed("record"), *dumpColumnNamed("name_hex")}));
  EXPECT_FALSE(inv.dump.narrowOnATerminal);
  inv = parseCommandLine({"dump", "--fields", "eccentricity", "--fields=all", "A"});
  EXPECT_FALSE(inv.dump.columns);
  EXPECT_FALSE(inv.dump.narrowOnATerminal);
  inv = parseCommandLine({"dump", "A"});
  EXPECT_FALSE(inv.dump.columns);
  EXPECT_TRUE(inv.dump.narrowOnATerminal);
  EXPECT_TRUE(inv.dump.header);
  EXPECT_FALSE(inv.dump.encoding);
  inv = parseCommandLine({"dump", "--no-header", "--encoding", "cp437", "A", "--enc=cp1252"});
  EXPECT_FALSE(inv.dump.header);
  EXPECT_EQ(inv.dump.encoding, NameEncoding::Cp1252);
  EXPECT_EQ(parseCommandLine({"dump", "--encoding=latin1", "A"}).dump.encoding, NameEncoding::Latin1);
  EXPECT_EQ(parseCommandLine({"dump", "--encoding=utf8", "A"}).dump.encoding, NameEncoding::Utf8);
}

// diff's and check's options.
TEST(CommandLine, DiffAndCheckOptions) {
  Invocation inv = parseCommandLine({"diff", "-q", "--max-ulps=4", "--max-count", "10", "A", "B"});
  EXPECT_TRUE(inv.diff.brief);
  EXPECT_EQ(inv.diff.maxUlps, 4u);
  EXPECT_EQ(inv.diff.maxCount, 10u);
  EXPECT_EQ(inv.color, ColorChoice::Auto);
  inv = parseCommandLine({"diff", "--brief", "--max-ulps=0", "A", "B"});
  EXPECT_TRUE(inv.diff.brief);
  EXPECT_FALSE(inv.diff.maxCount);
  EXPECT_FALSE(parseCommandLine({"diff", "A", "B"}).diff.brief);
  struct Case {
    Args args;
    ColorChoice color;
  };
  const Case colors[] = {
      {{"diff", "--color", "A", "B"}, ColorChoice::Always},
      {{"diff", "--color=never", "A", "B"}, ColorChoice::Never},
      {{"check", "--col=always", "A"}, ColorChoice::Always},
      {{"check", "--color=auto", "A"}, ColorChoice::Auto},
      {{"check", "--color=never", "--color", "A"}, ColorChoice::Always},
  };
  for (const Case& c : colors) EXPECT_EQ(parseCommandLine(c.args).color, c.color) << joined(c.args);
  // A bare --color takes no next word: "never" is a file.
  EXPECT_EQ(parseCommandLine({"check", "--color", "never"}).files, Args{"never"});
}

// check takes sources and --strict, anywhere after the command.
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
  const std::string fields =
      "(valid: record, isElliptic, name, perihelionDay, perihelionMonth, perihelionYear, kindCode, copiedDouble1, "
      "copiedDouble2, copiedDouble3, perihelionDistance, eccentricity, periodYears, referenceYear, copiedSingle1, "
      "copiedSingle2, name_hex, perihelion, or all)";
  const std::string ranges = "(N, N-M or N-, records counted from 1)";
  const Case cases[] = {
      {{}, "missing command"},
      {{"frob"}, "unknown command 'frob'"},
      {{"check"}, "missing file operand"},
      {{"check", "A.TXT", "-", "-"}, "'-' (standard input) given more than once"},
      {{"check", "--format=csv", "A.TXT"}, "unrecognized option '--format=csv'"},
      {{"check", "--strict=1", "A.TXT"}, "option '--strict' doesn't allow an argument"},
      {{"dump", "--strict", "A.ATR"}, "unrecognized option '--strict'"},
      {{"diff", "--strict", "A.ATR", "B.ATR"}, "unrecognized option '--strict'"},
      {{"--strict", "check", "A.TXT"}, "unrecognized option '--strict'"},  // before the command
      {{"DUMP", "A.ATR"}, "unknown command 'DUMP'"},
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"-x"}, "unrecognized option '-x'"},
      {{"-q"}, "unrecognized option '-q'"},  // diff's, and no command yet
      {{"dump", "-q", "A.ATR"}, "unrecognized option '-q'"},
      {{"diff", "-qx", "A.ATR", "B.ATR"}, "unrecognized option '-x'"},
      {{"--=csv"}, "unrecognized option '--=csv'"},
      {{"--format=csv", "dump", "A.ATR"}, "unrecognized option '--format=csv'"},  // before the command
      {{"dump"}, "missing file operand"},
      {{"dump", "--format=csv"}, "missing file operand"},
      {{"dump", "A.ATR", "B.ATR"}, "extra operand 'B.ATR'"},
      {{"dump", "--format"}, "option '--format' requires an argument"},
      {{"dump", "--format=xml", "A.ATR"}, "invalid argument 'xml' for '--format' (valid: table, csv, tsv, json, jsonl)"},
      {{"dump", "--format", "", "A.ATR"}, "invalid argument '' for '--format' (valid: table, csv, tsv, json, jsonl)"},
      {{"dump", "--formats=csv", "A.ATR"}, "unrecognized option '--formats=csv'"},
      {{"dump", "--f=csv", "A.ATR"}, "option '--f=csv' is ambiguous"},
      {{"dump", "-f", "csv", "A.ATR"}, "unrecognized option '-f'"},
      {{"dump", "--bogus", "--help"}, "unrecognized option '--bogus'"},  // left to right
      {{"dump", "--records=0", "A"}, "invalid argument '0' for '--records' " + ranges},
      {{"dump", "--records=3-2", "A"}, "invalid argument '3-2' for '--records' " + ranges},
      {{"dump", "--records=-5", "A"}, "invalid argument '-5' for '--records' " + ranges},
      {{"dump", "--records=1-2-3", "A"}, "invalid argument '1-2-3' for '--records' " + ranges},
      {{"dump", "--records=+1", "A"}, "invalid argument '+1' for '--records' " + ranges},
      {{"dump", "--records=18446744073709551616", "A"},
       "invalid argument '18446744073709551616' for '--records' " + ranges},
      {{"dump", "--fields=name,Name", "A"}, "invalid field 'Name' for '--fields' " + fields},
      {{"dump", "--fields=", "A"}, "invalid field '' for '--fields' " + fields},
      {{"dump", "--fields=name,,record", "A"}, "invalid field '' for '--fields' " + fields},
      {{"dump", "--fields=name,all", "A"}, "invalid field 'all' for '--fields' " + fields},
      {{"dump", "--fields=record,name,record", "A"}, "field 'record' given twice in '--fields'"},
      {{"dump", "--encoding=UTF-8", "A"},
       "invalid argument 'UTF-8' for '--encoding' (valid: utf8, latin1, cp437, cp1252)"},
      {{"dump", "--no-header=1", "A"}, "option '--no-header' doesn't allow an argument"},
      {{"info"}, "missing file operand"},
      {{"info", "A", "B"}, "extra operand 'B'"},
      {{"info", "--format=csv", "A"}, "unrecognized option '--format=csv'"},
      {{"diff"}, "missing file operand"},
      {{"diff", "A.ATR"}, "missing operand after 'A.ATR'"},
      {{"diff", "A.ATR", "B.ATR", "C.ATR"}, "extra operand 'C.ATR'"},
      {{"diff", "-", "-"}, "'-' (standard input) given more than once"},
      {{"diff", "--format=csv", "A.ATR", "B.ATR"}, "unrecognized option '--format=csv'"},
      {{"diff", "--max", "A", "B"}, "option '--max' is ambiguous"},
      {{"diff", "--max-ulps=-1", "A", "B"}, "invalid argument '-1' for '--max-ulps' (a whole number)"},
      {{"diff", "--max-ulps=1.5", "A", "B"}, "invalid argument '1.5' for '--max-ulps' (a whole number)"},
      {{"diff", "--max-count=0", "A", "B"}, "invalid argument '0' for '--max-count' (a whole number from 1)"},
      {{"diff", "--max-count", "A", "B"}, "invalid argument 'A' for '--max-count' (a whole number from 1)"},
      {{"diff", "--color=yes", "A", "B"}, "invalid argument 'yes' for '--color' (valid: auto, always, never)"},
      {{"dump", "--color", "A"}, "unrecognized option '--color'"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"dump", "--version=2", "A.ATR"}, "option '--version' doesn't allow an argument"},
  };
  for (const Case& c : cases) {
    try {
      parseCommandLine(c.args);
      ADD_FAILURE() << "accepted: " << joined(c.args);
    } catch (const UsageError& e) {
      EXPECT_EQ(e.message, c.message) << joined(c.args);
    }
  }
}

}  // namespace
}  // namespace orbitrax::atrtool
