// End to end: what atrtool reads (standard input, a file that is standard
// output's own, names in other encodings, files that are no .atr file) and
// where it writes (a terminal, with or without colour), on the built
// program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "atrtool_runner.hpp"
#include "check_lists.hpp"
#include "dump_records.hpp"
#include "support/asteroid_lines.hpp"
#include "support/files.hpp"

#ifndef ORBITRAX_BINARY
#error "ORBITRAX_BINARY must name the orbitrax executable"
#endif

namespace orbitrax::atrtool {
namespace {

using support::ProgramRun;
using tests::expectRun;
using tests::runAtrtool;

const std::string kShippedList = support::fixturePath("asteroids.atr");

ProgramRun run(const std::string& cwd, std::vector<std::string> args,
               void (*set)(support::ProgramOptions&, const std::string&) = nullptr, const std::string& value = "") {
  support::ProgramOptions options;
  options.args = std::move(args);
  options.cwd = cwd;
  if (set != nullptr) set(options, value);
  return support::runProgram(ATRTOOL_BINARY, options);
}

void stdinFrom(support::ProgramOptions& o, const std::string& path) { o.stdinPath = path; }
void stdinPiped(support::ProgramOptions& o, const std::string& bytes) { o.stdinBytes = bytes; }

std::string firstRecords(std::size_t n) { return support::readFileBytes(kShippedList).substr(0, n * kOrbitRecordSize); }

// "-" reads standard input, a file or a pipe, for every command that reads
// .atr files; the output is that of the file by name, the input named
// "(standard input)".
TEST(AtrtoolInputs, StandardInput) {
  support::TempDir dir;
  const std::string five = firstRecords(5);
  dir.write("FIVE.ATR", five);
  dir.write("CUT.ATR", five + "abc");
  const ProgramRun byName = runAtrtool({"dump", "--format=csv", "FIVE.ATR"}, dir.path());
  ASSERT_EQ(byName.exitStatus, 0);
  for (const auto set : {stdinFrom, stdinPiped}) {
    const std::string value = set == stdinFrom ? dir.file("FIVE.ATR") : five;
    expectRun(run(dir.path(), {"dump", "--format=csv", "-"}, set, value), 0, byName.stdoutBytes, "");
    expectRun(run(dir.path(), {"info", "-"}, set, value), 0,
              "(standard input): 5 records, 505 bytes, no trailing bytes\n"
              "(standard input): every record plausible (kindCode \"T\", referenceYear 2000, a month, isElliptic 0 or "
              "1, finite numbers)\n",
              "");
    expectRun(run(dir.path(), {"diff", "-", "CUT.ATR"}, set, value), 1,
              "trailing bytes: (standard input): none; CUT.ATR: 3 at offset 505\n"
              "summary: 0 of 5 records differ; trailing bytes differ\n",
              "");
    expectRun(run(dir.path(), {"diff", "FIVE.ATR", "-"}, set, value), 0, "summary: identical, 5 records\n", "");
  }
  const ProgramRun cut = run(dir.path(), {"dump", "--format=jsonl", "-"}, stdinPiped, five + "abc");
  EXPECT_EQ(cut.exitStatus, 1);
  EXPECT_EQ(cut.stderrBytes, "atrtool: (standard input): 3 trailing bytes at offset 505 (not a whole record)\n");
  expectRun(run(dir.path(), {"dump", "-"}, stdinFrom, dir.path()), 1, "",
            "atrtool: (standard input): cannot read: Is a directory\n");
}

// Standard output into a file that the command reads (>>, or the same file
// through a link): refused before anything is written, the file as it
// was, the trouble status. A device on both sides (/dev/null) is no such
// file.
TEST(AtrtoolInputs, StandardOutputIntoAFileItReads) {
  support::TempDir dir;
  const std::string three = firstRecords(3);
  dir.write("A.ATR", three);
  dir.write("B.ATR", three);
  ASSERT_EQ(::link(dir.file("A.ATR").c_str(), dir.file("LINK.ATR").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    std::string name;
    int status;
  };
  const Case cases[] = {
      {{"dump", "A.ATR"}, "A.ATR", 1},
      {{"dump", "--format=jsonl", "LINK.ATR"}, "LINK.ATR", 1},
      {{"info", "A.ATR"}, "A.ATR", 1},
      {{"diff", "B.ATR", "A.ATR"}, "A.ATR", 2},
      {{"dump", "-"}, "(standard input)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    support::ProgramOptions o;
    o.args = c.args;
    o.cwd = dir.path();
    o.stdoutPath = dir.file("A.ATR");
    o.stdoutAppend = true;
    o.stdinPath = dir.file("A.ATR");
    const ProgramRun r = support::runProgram(ATRTOOL_BINARY, o);
    expectRun(r, c.status, "", "atrtool: " + c.name + ": input file is output file\n");
    EXPECT_EQ(dir.read("A.ATR"), three);
  }
  support::ProgramOptions o;
  o.args = {"dump", "-"};
  o.stdinPath = "/dev/null";
  o.stdoutPath = "/dev/null";
  EXPECT_EQ(support::runProgram(ATRTOOL_BINARY, o).exitStatus, 0);
}

// A list with names in UTF-8, converted by orbitrax: the dump decodes them
// for people and programs alike; name_hex keeps the bytes, cut character
// and all.
TEST(AtrtoolInputs, NamesInUtf8AndLatin1) {
  support::TempDir dir;
  auto lines = support::fixtureLines(3);
  const std::string mueller = "1234 M\xC3\xBCller (A801 AA)";  // 22 bytes, 21 characters
  lines[0].replace(0, 28, mueller + std::string(28 - mueller.size(), ' '));
  lines[1].replace(0, 28, std::string(27, 'x') + "\xC3");  // a character cut by the 28-byte name
  dir.write("U.TXT", support::joinedLines(lines));
  support::ProgramOptions o;
  o.cwd = dir.path();
  o.args = {"U.TXT", "U.ATR"};
  ASSERT_EQ(support::runProgram(ORBITRAX_BINARY, o).exitStatus, 0);

  expectRun(runAtrtool({"dump", "--format=csv", "--fields=record,name", "U.ATR"}, dir.path()), 0,
            "record,name\r\n1,1234 M\xC3\xBCller (A801 AA)\r\n2," + std::string(27, 'x') +
                "\xEF\xBF\xBD\r\n3,3 Juno (A804 RA)\r\n",
            "");
  expectRun(runAtrtool({"dump", "--format=jsonl", "--fields=name,name_hex", "--records=1", "U.ATR"}, dir.path()), 0,
            "{\"name\":\"1234 M\xC3\xBCller (A801 AA)\",\"name_hex\":\"" + tests::hexOf(mueller + std::string(6, ' ')) + "\"}\n",
            "");
  expectRun(runAtrtool({"dump", "--format=tsv", "--no-header", "--fields=name", "--encoding=latin1", "--records=1",
                        "U.ATR"},
                       dir.path()),
            0, "1234 M\xC3\x83\xC2\xBCller (A801 AA)\n", "");
  // The table pads by what a terminal shows: 21 characters in 28 columns.
  expectRun(runAtrtool({"dump", "--fields=name,record", "--records=1", "U.ATR"}, dir.path()), 0,
            "name                            record\n" + mueller + std::string(7, ' ') + "         1\n", "");
}

// info and the warnings of dump and diff on files that are no .atr file: a
// text, an image; and no warning for a real conversion with a passage
// before Julian Day -0.5, whose month is negative.
TEST(AtrtoolInputs, FilesThatAreNoAtrFile) {
  support::TempDir dir;
  dir.write("NOTES.TXT", support::joinedLines(support::fixtureLines(2)));
  std::string png = "\x89PNG\r\n\x1A\n";
  for (int i = 0; png.size() < 300; ++i) png += static_cast<char>((i * 37 + 11) & 0xFF);
  dir.write("IMAGE.PNG", png);
  auto ancient = support::fixtureLines(1);
  ancient[0] = tests::withField(tests::withField(ancient[0], 70, 78, "800"), 61, 68, "170");
  dir.write("OLD.TXT", support::joinedLines(ancient));
  support::ProgramOptions o;
  o.cwd = dir.path();
  o.args = {"OLD.TXT", "OLD.ATR"};
  ASSERT_EQ(support::runProgram(ORBITRAX_BINARY, o).exitStatus, 0);

  expectRun(runAtrtool({"info", "NOTES.TXT"}, dir.path()), 1,
            "NOTES.TXT: 2 records, 258 bytes, and 56 trailing bytes at offset 202 (not a whole record)\n"
            "NOTES.TXT: not an .atr file: record 1 has kindCode \" \", not \"T\"\n",
            "");
  const ProgramRun image = runAtrtool({"info", "IMAGE.PNG"}, dir.path());
  EXPECT_EQ(image.exitStatus, 1);
  EXPECT_NE(image.stdoutBytes.find("\nIMAGE.PNG: not an .atr file: record 1 has kindCode \""), std::string::npos)
      << image.stdoutBytes;
  expectRun(runAtrtool({"dump", "--fields=perihelionMonth,perihelionYear", "OLD.ATR"}, dir.path()), 0,
            "perihelionMonth  perihelionYear\n             -8           -8661\n", "");
  expectRun(runAtrtool({"info", "OLD.ATR"}, dir.path()), 0,
            "OLD.ATR: 1 record, 101 bytes, no trailing bytes\n"
            "OLD.ATR: every record plausible (kindCode \"T\", referenceYear 2000, a month, isElliptic 0 or 1, finite "
            "numbers)\n",
            "");
  const ProgramRun dumped = runAtrtool({"dump", "--format=csv", "NOTES.TXT"}, dir.path());
  EXPECT_EQ(dumped.exitStatus, 1);
  EXPECT_EQ(dumped.stderrBytes,
            "atrtool: NOTES.TXT: warning: record 1 has kindCode \" \", not \"T\": probably not an .atr file\n"
            "atrtool: NOTES.TXT: 56 trailing bytes at offset 202 (not a whole record)\n");
  const ProgramRun diffed = runAtrtool({"diff", "OLD.ATR", "IMAGE.PNG"}, dir.path());
  EXPECT_EQ(diffed.exitStatus, 1);
  EXPECT_TRUE(diffed.stderrBytes.starts_with("atrtool: IMAGE.PNG: warning: record 1 has kindCode \""))
      << diffed.stderrBytes;
  EXPECT_EQ(std::count(diffed.stderrBytes.begin(), diffed.stderrBytes.end(), '\n'), 1);
}

// Colour into a file only when asked for. On a terminal (POSIX only): the
// table narrowed to its width, with a word on how to get every column; diff
// in colour unless NO_COLOR says otherwise or TERM is dumb, or
// --color=never.
TEST(AtrtoolInputs, OnATerminal) {
  support::TempDir dir;
  const std::string two = firstRecords(2);
  dir.write("A.ATR", two);
  OrbitRecord changed;
  EncodedRecord bytes;
  std::copy(two.begin() + kOrbitRecordSize, two.end(), bytes.begin());
  decodeRecord(bytes, changed);
  changed.perihelionMonth = 1;
  dir.write("B.ATR", two.substr(0, kOrbitRecordSize) + tests::encodedRecord(changed));
  const std::string plain =
      "record 2 \"2 Pallas (A802 FA)\": perihelionMonth: 3 != 1\nsummary: 1 of 2 records differs in 1 field\n";
  const std::string coloured =
      "record 2 \"2 Pallas (A802 FA)\": perihelionMonth: \x1B[31m3\x1B[m != \x1B[32m1\x1B[m\n"
      "summary: 1 of 2 records differs in 1 field\n";
  expectRun(runAtrtool({"diff", "A.ATR", "B.ATR"}, dir.path()), 1, plain, "");
  expectRun(runAtrtool({"diff", "--color=always", "A.ATR", "B.ATR"}, dir.path()), 1, coloured, "");
  expectRun(runAtrtool({"diff", "--color", "A.ATR", "B.ATR"}, dir.path()), 1, coloured, "");
  const ProgramRun wide = runAtrtool({"dump", "A.ATR"}, dir.path());
  if (support::testsWindowsPrograms()) GTEST_SKIP() << "a Windows program under Wine has no POSIX terminal";

  auto onTerminal = [&](const std::vector<std::string>& args, unsigned short columns,
                        const std::vector<std::string>& env = {}) {
    return tests::runAtrtoolOnTerminal(args, dir.path(), columns, env);
  };
  expectRun(onTerminal({"dump", "A.ATR"}, 80), 0,
            "  record  name                          perihelion         perihelionDistance\n"
            "       1  1 Ceres (A801 AA)             2022-12-06 20:46       2.549063148316\n"
            "       2  2 Pallas (A802 FA)            2023-03-07 00:02      2.1325255134862\n",
            "atrtool: 4 of 15 columns shown, to fit the terminal's 80; every column: --fields=all\n");
  expectRun(onTerminal({"dump", "--fields=all", "A.ATR"}, 80), 0, wide.stdoutBytes, "");
  expectRun(onTerminal({"dump", "A.ATR"}, 400), 0, wide.stdoutBytes, "");
  expectRun(onTerminal({"diff", "A.ATR", "B.ATR"}, 80), 1, coloured, "");
  expectRun(onTerminal({"diff", "A.ATR", "B.ATR"}, 80, {"NO_COLOR=1"}), 1, plain, "");
  expectRun(onTerminal({"diff", "A.ATR", "B.ATR"}, 80, {"NO_COLOR="}), 1, coloured, "");
  expectRun(onTerminal({"diff", "A.ATR", "B.ATR"}, 80, {"TERM=dumb"}), 1, plain, "");
  expectRun(onTerminal({"diff", "--color=never", "A.ATR", "B.ATR"}, 80), 1, plain, "");
}

}  // namespace
}  // namespace orbitrax::atrtool
