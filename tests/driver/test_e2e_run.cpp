// End-to-end: the orbitrax binary, its console bytes, exit status and files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/asteroid_lines.hpp"
#include "support/console_texts.hpp"
#include "support/expected_records.hpp"
#include "support/files.hpp"
#include "support/run_converter.hpp"
#include "support/run_program.hpp"

namespace orbitrax {
namespace {

using namespace support;
using namespace support::console;

// ---- Console transcripts, byte for byte, with exit status ----

// Every run that ends with the usage text: the banner, the run's message and
// the usage text, exit status 2, and no file created or changed. Standard
// error names the problem in one line, with the names as typed.
TEST(E2eTranscript, RunsEndingInTheUsageText) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const std::string& message;  // between the banner and the usage text
    const char* err;
  };
  const Case cases[] = {
      {"no words", {}, kNoNames, "orbitrax: missing the source and destination names\n"},
      {"blanks and tabs only are no words", {" ", "\t", "  \t "}, kNoNames,
       "orbitrax: missing the source and destination names\n"},
      {"one word", {"sky.txt"}, kOneName, "orbitrax: missing the destination name after 'sky.txt'\n"},
      {"a source stem of 9 bytes", {"ABCDEFGHI.TXT", "OUT.ATR"}, kBadSourceName,
       "orbitrax: ABCDEFGHI.TXT: the source name's stem is longer than 8 bytes; give the name as ./ABCDEFGHI.TXT "
       "(the stem before the first point is then empty)\n"},
      {"an absolute source with a stem of 9 bytes", {"/NONE/ABCDEFGHI.TXT", "OUT.ATR"}, kBadSourceName,
       "orbitrax: /NONE/ABCDEFGHI.TXT: the source name's stem is longer than 8 bytes; run orbitrax in the list's "
       "folder and give the name as ./ABCDEFGHI.TXT (the stem before the first point is then empty)\n"},
      {"a destination of 13 bytes", {"SKY.TXT", "abcdefghi.atr"}, kBadDestinationName,
       "orbitrax: abcdefghi.atr: the destination name is longer than 12 bytes; give a shorter name, in the current "
       "folder (such as abcdefgh.atr)\n"},
      {"a destination ending in .TXT", {"SKY.TXT", "SKYMAP.TXT"}, kBadDestinationName,
       "orbitrax: SKYMAP.TXT: the destination name does not end in .ATR\n"},
      {"a destination without extension", {"SKY.TXT", "SKYMAP"}, kBadDestinationName,
       "orbitrax: SKYMAP: the destination name does not end in .ATR\n"},
      {"a destination shorter than .ATR", {"SKY.TXT", "ATR"}, kBadDestinationName,
       "orbitrax: ATR: the destination name does not end in .ATR\n"},
      {"a long destination without .ATR: the extension is named", {"SKY.TXT", "ABCDEFGHIJ.TXT"},
       kBadDestinationName, "orbitrax: ABCDEFGHIJ.TXT: the destination name does not end in .ATR\n"},
      {"both names bad: only the source's message", {"ABCDEFGHI.TXT", "SKYMAP.TXT"}, kBadSourceName,
       "orbitrax: ABCDEFGHI.TXT: the source name's stem is longer than 8 bytes; give the name as ./ABCDEFGHI.TXT "
       "(the stem before the first point is then empty)\n"},
      {"a source that does not exist", {"NONE.TXT", "OUT.ATR"}, kSourceNotOpened,
       "orbitrax: NONE.TXT: cannot open for reading: No such file or directory\n"},
      {"a source that is a directory", {"SRC", "OUT.ATR"}, kSourceNotOpened,
       "orbitrax: SRC: cannot open for reading: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (support::windowsQuotesAny(c.args)) {
      support::skipCase(c.what, "Wine quotes these arguments for a Windows program");
      continue;
    }
    TempDir dir;
    dir.write("SKY.TXT", "x\r\n");
    dir.write("ABCDEFGHI.TXT", "x\r\n");
    ASSERT_EQ(::mkdir(dir.file("SRC").c_str(), 0755), 0);
    const auto before = contentsOf(dir.path());
    const auto r = runIn(dir, c.args);
    EXPECT_EQ(r.stdoutBytes, kBanner + c.message + kUsage);
    EXPECT_EQ(r.stderrBytes, c.err);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(contentsOf(dir.path()), before);
  }
}

TEST(E2eTranscript, NormalCompletion) {
  TempDir dir;
  const auto lines = fixtureLines(20);
  ASSERT_EQ(lines.size(), 20u);
  dir.write("SKY.TXT", joinedLines(lines, "\r\n"));
  const auto r = runIn(dir, {"SKY.TXT", "SKY.ATR"});
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("SKY.ATR"));
  EXPECT_EQ(r.stderrBytes, "");
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("SKY.ATR"), lines);
}

TEST(E2eTranscript, ThirdAndLaterWordsAreIgnored) {
  const std::vector<std::string> args = {"\tSKY.TXT\t", " ", "SKY.ATR", "THIRD.ATR", "FOURTH"};
  if (support::windowsQuotesAny(args)) GTEST_SKIP() << "Wine quotes these arguments for a Windows program";
  TempDir dir;
  const auto lines = fixtureLines(2);
  dir.write("SKY.TXT", joinedLines(lines, "\r\n"));
  const auto r = runIn(dir, args);
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("SKY.ATR"));
  EXPECT_EQ(r.stderrBytes, "");
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("SKY.ATR"), lines);
  EXPECT_FALSE(dir.exists("THIRD.ATR"));
}

TEST(E2eTranscript, EmptySourceCreatesAnEmptyDestination) {
  TempDir dir;
  dir.write("EMPTY.TXT", "\r\n\r\n\r\n");
  const auto r = runIn(dir, {"EMPTY.TXT", "OUT.ATR"});
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("OUT.ATR"));
  EXPECT_EQ(r.stderrBytes, "");
  EXPECT_EQ(r.exitStatus, 0);
  ASSERT_TRUE(dir.exists("OUT.ATR"));
  EXPECT_EQ(dir.read("OUT.ATR").size(), 0u);
}

// ---- Destination ----

// A prior, longer destination is replaced, not overlaid.
TEST(E2eDestination, PriorLongerFileIsReplaced) {
  TempDir dir;
  const auto lines = fixtureLines(3);
  dir.write("SKY.TXT", joinedLines(lines, "\r\n"));
  dir.write("SKY.ATR", std::string(10 * 101 + 7, '\xEE'));
  const auto r = runIn(dir, {"SKY.TXT", "SKY.ATR"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("SKY.ATR"));
  expectRecordsFor(dir.read("SKY.ATR"), lines);
}

TEST(E2eDestination, PriorFileAndNoAcceptedLineLeavesItEmpty) {
  TempDir dir;
  dir.write("SKY.TXT", "\x1A" "1 Ceres");
  dir.write("SKY.ATR", std::string(505, '\xEE'));
  const auto r = runIn(dir, {"SKY.TXT", "SKY.ATR"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(dir.read("SKY.ATR").size(), 0u);
}

// Destinations that cannot be opened: the banner and the read/write failure
// message, a line on standard error that says why, exit status 1, and
// nothing in the directory created or changed. A
// destination that is the source itself, by its own name, by another
// spelling or through a link, fails before it is cut, so the source stays
// whole; so does a destination that cannot be cut to length 0 (a FIFO, a
// device reached through a link). A destination that may only be read fails
// too (there is no read-only fallback); that row runs as another user than
// root, which ignores file permissions.
TEST(E2eDestination, RefusedDestinationsChangeNothing) {
  struct Case {
    const char* source;
    const char* destination;
    const char* why;  // after "orbitrax: DESTINATION: "
    bool dropToNobody = false;
  };
  const char* const mayNot = ", which a file name may not";
  const Case cases[] = {
      {"SKY.TXT", "OUT.ATR", "cannot open for writing: Is a directory"},
      {"SKY.TXT", "NO/X.ATR", "cannot open for writing: No such file or directory"},
      {"SKY.TXT", "A+B.ATR", "the name holds '+'"},
      {"SKY.TXT", "A;B.ATR", "the name holds ';'"},
      {"SKY.TXT", "A=B.ATR", "the name holds '='"},
      {"SKY.TXT", "A[B.ATR", "the name holds '['"},
      {"SKY.TXT", "A|B.ATR", "the name holds '|'"},
      {"SKY.TXT", "A*.ATR", "the name holds '*'"},
      {"SKY.TXT", "A?.ATR", "the name holds '?'"},
      {"SKY.TXT", "A\"B.ATR", "the name holds '\"'"},
      {"SKY.TXT", "AB:.ATR", "the name holds ':' other than as its second byte (after a drive letter)"},
      {"SKY.TXT", "A<B.ATR", "the name holds '<'"},
      {"SKY.TXT", "COM1:.ATR", "the name begins with the device 'COM1:', not a file"},  // in any letter case
      {"SKY.TXT", "lpt2:X.ATR", "the name begins with the device 'lpt2:', not a file"},
      {"SKY.TXT", "Cons:.atr", "the name begins with the device 'Cons:', not a file"},
      {"SKY.TXT", "PIPE:A.ATR", "the name begins with the device 'PIPE:', not a file"},
      {"SKY.ATR", "SKY.ATR", "the destination is the source file"},
      {"SKY.ATR", "./SKY.ATR", "the destination is the source file"},
      {"SKY.ATR", "HARD.ATR", "the destination is the source file"},
      {"SKY.ATR", "SOFT.ATR", "the destination is the source file"},
      {"SKY.TXT", "F.ATR", "cannot truncate to length 0: Invalid argument"},  // a FIFO
      {"SKY.TXT", "N.ATR", "cannot truncate to length 0: Invalid argument"},  // /dev/null
      {"SKY.TXT", "RO.ATR", "cannot open for writing: Permission denied", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.destination);
    if (support::windowsQuotesAny({c.destination})) {
      support::skipCase(c.destination, "Wine quotes this argument for a Windows program");
      continue;
    }
    if (c.dropToNobody && support::testsWindowsPrograms()) {
      support::skipCase(c.destination, "another user: Wine runs a program for the owner of its prefix alone");
      continue;
    }
    TempDir dir;
    dir.makeWorldAccessible();
    dir.write("SKY.TXT", joinedLines(fixtureLines(2)));
    dir.write("SKY.ATR", joinedLines(fixtureLines(3)));
    ASSERT_EQ(::chmod(dir.file("SKY.TXT").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir.file("SKY.ATR").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(dir.file("OUT.ATR").c_str(), 0755), 0);
    ASSERT_EQ(::link(dir.file("SKY.ATR").c_str(), dir.file("HARD.ATR").c_str()), 0);
    ASSERT_EQ(::symlink("SKY.ATR", dir.file("SOFT.ATR").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("F.ATR").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/null", dir.file("N.ATR").c_str()), 0);
    dir.write("RO.ATR", std::string(303, '\xEE'));
    ASSERT_EQ(::chmod(dir.file("RO.ATR").c_str(), 0444), 0);
    const auto before = contentsOf(dir.path());
    RunOptions o;
    o.args = {c.source, c.destination};
    o.cwd = dir.path();
    o.dropToNobody = c.dropToNobody;
    o.captureStderr = true;
    const auto r = runConverter(o);
    EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
    std::string why = c.why;
    if (why.starts_with("the name holds")) why += mayNot;
    EXPECT_EQ(r.stderrBytes, std::string("orbitrax: ") + c.destination + ": " + why + "\n");
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(contentsOf(dir.path()), before);
  }
}

TEST(E2eDestination, ColonAsSecondCharacterIsNotRefused) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "on Windows C:X.ATR is X.ATR in the current folder of drive C, not a file named so here";
  TempDir dir;
  const auto lines = fixtureLines(1);
  dir.write("SKY.TXT", joinedLines(lines, "\r\n"));
  const auto r = runIn(dir, {"SKY.TXT", "C:X.ATR"});
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("C:X.ATR"), lines);
}

// The write-only fallback stays, and the file is still cut first.
TEST(E2eDestination, WriteOnlyDestinationIsReplaced) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "another user: Wine runs a program for the owner of its prefix alone";
  TempDir dir;
  dir.makeWorldAccessible();
  const auto lines = fixtureLines(2);
  dir.write("SKY.TXT", joinedLines(lines, "\r\n"));
  dir.write("WO.ATR", std::string(1000, '\xEE'));
  ASSERT_EQ(::chmod(dir.file("WO.ATR").c_str(), 0222), 0);
  ASSERT_EQ(::chmod(dir.file("SKY.TXT").c_str(), 0644), 0);
  RunOptions o;
  o.args = {"SKY.TXT", "WO.ATR"};
  o.cwd = dir.path();
  o.dropToNobody = true;
  const auto r = runConverter(o);
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("WO.ATR"));
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("WO.ATR"), lines);
}

// ---- Console that cannot be written ----

TEST(E2eConsole, StdoutToDevFullIsAFatalReport) {
  TempDir dir;
  dir.write("SKY.TXT", joinedLines(fixtureLines(2), "\r\n"));
  RunOptions o;
  o.args = {"SKY.TXT", "SKY.ATR"};
  o.cwd = dir.path();
  o.stdoutToDevFull = true;
  const auto r = runConverter(o);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.termSignal, 0);
  EXPECT_FALSE(dir.exists("SKY.ATR"));
}

TEST(E2eConsole, ClosedPipeOnStdoutIsNotAKill) {
  TempDir dir;
  dir.write("SKY.TXT", joinedLines(fixtureLines(2), "\r\n"));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // no reader at all, before the child can write
  const support::ConverterCommand command({"SKY.TXT", "SKY.ATR"});
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[1]);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::signal(SIGPIPE, SIG_DFL);
    command.exec();
    ::_exit(127);
  }
  ::close(fds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_FALSE(dir.exists("SKY.ATR"));
}

// ---- Names and lines ----

// The file system gets the names as typed, the messages the capitals; a
// relative source whose first point comes first has an empty stem.
TEST(E2eNames, TypedNamesReachTheFileSystem) {
  struct Case {
    const char* what;
    std::string source;  // the file, in the test's directory
    std::size_t lines;
    std::string cwd;     // where the run starts, under the test's directory
    std::vector<std::string> args;
    std::string closing;      // the name the closing message shows
    std::string destination;  // the file the records go to, under the test's directory
  };
  const Case cases[] = {
      {"lower case", "sky.txt", 3, "", {"sky.txt", "sky.atr"}, "SKY.ATR", "sky.atr"},
      {"mixed case", "Sky.Txt", 1, "", {"Sky.Txt", "Sky.aTr"}, "SKY.ATR", "Sky.aTr"},
      {"a relative source with an empty stem", "a-long-name-of-a-source.txt", 2, "sub",
       {"../a-long-name-of-a-source.txt", "out.atr"}, "OUT.ATR", "sub/out.atr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto lines = fixtureLines(c.lines);
    dir.write(c.source, joinedLines(lines, "\r\n"));
    RunOptions o;
    o.args = c.args;
    o.cwd = dir.path();
    o.captureStderr = true;
    if (!c.cwd.empty()) {
      ASSERT_EQ(::mkdir(dir.file(c.cwd).c_str(), 0755), 0);
      o.cwd = dir.file(c.cwd);
    }
    const auto r = runConverter(o);
    EXPECT_EQ(r.stdoutBytes, kBanner + closingText(c.closing));
    EXPECT_EQ(r.stderrBytes, "");
    EXPECT_EQ(r.exitStatus, 0);
    expectRecordsFor(dir.read(c.destination), lines);
    // Nothing under the capitalised name.
    EXPECT_FALSE(dir.exists((c.cwd.empty() ? "" : c.cwd + "/") + c.closing));
  }
}

// LF-only source gives one record per line.
TEST(E2eLines, LfOnlySourceGivesOneRecordPerLine) {
  TempDir dir;
  const auto lines = fixtureLines(6);
  dir.write("SKY.TXT", joinedLines(lines, "\n"));
  const auto r = runIn(dir, {"SKY.TXT", "SKY.ATR"});
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("SKY.ATR"), lines);
}

TEST(E2eLines, MixedLineEndsNulsAndCtrlZ) {
  TempDir dir;
  const auto l = fixtureLines(6);
  // CR LF, CR, LF, LF CR (extra empty line), CR CR (extra empty line), then a
  // last line cut by 0x1A; NULs dropped.
  const std::string text = l[0] + "\r\n" + l[1] + "\r" + l[2] + "\n" + l[3] + "\n\r" + std::string(1, '\0') +
                           l[4] + "\r\r" + l[0] + "\r\n" + l[5].substr(0, 10) + std::string(1, '\0') +
                           l[5].substr(10) + "\x1A" + l[0] + "\r\n";
  dir.write("SKY.TXT", text);
  const auto r = runIn(dir, {"SKY.TXT", "SKY.ATR"});
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("SKY.ATR"));
  EXPECT_EQ(r.stderrBytes, "");
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("SKY.ATR"), {l[0], l[1], l[2], l[3], l[4], l[0], l[5]});
}

// Typos that the parse reads past are said on standard error, in check's
// words, each at its line and column; the console, the status and the
// records are those of the list as the parse reads it.
TEST(E2eLines, TextTheParseIgnoresIsWarnedOf) {
  auto l = fixtureLines(6);
  l[2].replace(69, 9, "2.O704222");
  l[4].replace(79, 8, "0.2x4567");
  l[5].replace(60, 8, "33 4.327");
  TempDir dir;
  dir.write("SKY.TXT", joinedLines(l, "\r\n"));
  const auto r = runIn(dir, {"SKY.TXT", "SKY.ATR"});
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("SKY.ATR"));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.stderrBytes,
            "orbitrax: SKY.TXT:3:72: warning: semiMajorAxis (columns 70-78) is \"2.O704222\": \"O704222\" after the "
            "number is ignored, so it reads as 2\n"
            "orbitrax: SKY.TXT:5:83: warning: eccentricity (columns 80-87) is \"0.2x4567\": \"x4567\" after the number "
            "is ignored, so it reads as 0.2\n"
            "orbitrax: SKY.TXT:6:63: warning: meanAnomaly (columns 61-68) is \"33 4.327\": the blank inside the number "
            "is ignored, so it reads as 334.327\n");
  expectRecordsFor(dir.read("SKY.ATR"), l);
}

// A UTF-8 byte-order mark at the start of the source is no list data: the
// run converts the rest exactly as without it, with its lines and columns,
// and says so once.
TEST(E2eLines, AByteOrderMarkIsSkippedAndSaidOnce) {
  const auto l = fixtureLines(3);
  const std::string mark = "\xEF\xBB\xBF";
  const std::string said =
      "orbitrax: SKY.TXT:1:1: warning: the list begins with a UTF-8 byte-order mark, which is skipped\n";
  struct Case {
    const char* what;
    std::string list;  // without the mark
    std::string err;   // after the mark's line
  };
  const Case cases[] = {
      {"a list that converts", joinedLines(l, "\r\n"), ""},
      {"a list that stops at its second line", l[0] + "\r\n" + l[1].substr(0, 60) + "\r\n" + l[2] + "\r\n",
       "orbitrax: SKY.TXT:2:61: division by zero in the orbit derivation: the line ends at column 60, before "
       "semiMajorAxis\n"},
      {"a list of nothing else", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir with;
    with.write("SKY.TXT", mark + c.list);
    TempDir without;
    without.write("SKY.TXT", c.list);
    const auto marked = runIn(with, {"SKY.TXT", "SKY.ATR"});
    const auto plain = runIn(without, {"SKY.TXT", "SKY.ATR"});
    EXPECT_EQ(marked.stdoutBytes, plain.stdoutBytes);
    EXPECT_EQ(marked.exitStatus, plain.exitStatus);
    EXPECT_EQ(with.read("SKY.ATR"), without.read("SKY.ATR"));
    EXPECT_EQ(plain.stderrBytes, c.err);
    EXPECT_EQ(marked.stderrBytes, said + c.err);
  }
}

// A line of blanks is no empty line: it is converted, and with no semi-major
// axis it ends the run through the read/write route; the records before it
// stay whole.
TEST(E2eLines, LineOfBlanksIsConvertedAndEndsTheRun) {
  TempDir dir;
  const auto l = fixtureLines(3);
  dir.write("SKY.TXT", l[0] + "\r\n" + l[1] + "\r\n" + "     " + "\r\n" + l[2] + "\r\n");
  const auto r = runIn(dir, {"SKY.TXT", "SKY.ATR"});
  EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
  EXPECT_EQ(r.stderrBytes,
            "orbitrax: SKY.TXT:3:6: division by zero in the orbit derivation: the line ends at column 5, before "
            "semiMajorAxis\n");
  EXPECT_EQ(r.exitStatus, 1);
  expectRecordsFor(dir.read("SKY.ATR"), {l[0], l[1]});
}

// The line that stops a run is named by its number as the line rules cut
// the source, empty lines included (what an editor shows for CR LF and LF
// files), with the field's first column and its text, whatever the length
// of the source's name; the records before it are in the destination.
TEST(E2eLines, TheFailingLineIsNamedByItsNumber) {
  const auto l = fixtureLines(3);
  const std::string bad = LineBuilder().at(1, "Bad").right(AsteroidField::semiMajorAxis, "1E999").line();
  struct Case {
    const char* what;
    std::string text;
    const char* err;
  };
  const Case cases[] = {
      {"CR LF", l[0] + "\r\n" + l[1] + "\r\n\r\n" + bad + "\r\n" + l[2] + "\r\n",
       "orbitrax: SKY.TXT:4:70: overflow: semiMajorAxis (columns 70-78) is \"1E999\"\n"},
      {"LF", l[0] + "\n" + l[1] + "\n\n" + bad + "\n" + l[2] + "\n",
       "orbitrax: SKY.TXT:4:70: overflow: semiMajorAxis (columns 70-78) is \"1E999\"\n"},
      {"CR, and an LF CR that ends a line and an empty one", l[0] + "\r" + l[1] + "\n\r" + bad + "\r" + l[2],
       "orbitrax: SKY.TXT:4:70: overflow: semiMajorAxis (columns 70-78) is \"1E999\"\n"},
      {"the last line, without a line end", l[0] + "\r\n" + l[1] + "\r\n" + bad,
       "orbitrax: SKY.TXT:3:70: overflow: semiMajorAxis (columns 70-78) is \"1E999\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("SKY.TXT", c.text);
    const auto r = runIn(dir, {"SKY.TXT", "SKY.ATR"});
    EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
    EXPECT_EQ(r.stderrBytes, c.err);
    EXPECT_EQ(r.exitStatus, 1);
    expectRecordsFor(dir.read("SKY.ATR"), {l[0], l[1]});
  }

  if (support::testsWindowsPrograms()) return support::skipCase("a path of 1,200 bytes", "a path longer than 260 bytes: Windows opens none by CreateFileA");
  // A source named by a path too long for the line (about 1,200 bytes; its
  // first point is the first byte, so the stem is empty): the path is
  // shortened in its middle, its start and its end kept, and the line
  // number, the column and the message stay whole.
  TempDir dir;
  dir.write("SKY.TXT", cases[0].text);
  std::string path;
  for (int i = 0; i < 600; ++i) path += "./";
  path += "SKY.TXT";
  const auto r = runIn(dir, {path, "SKY.ATR"});
  EXPECT_EQ(r.exitStatus, 1);
  const std::string place = ":4:70: overflow: semiMajorAxis (columns 70-78) is \"1E999\"\n";
  const std::string& err = r.stderrBytes;
  ASSERT_TRUE(err.starts_with("orbitrax: ./") && err.ends_with("/SKY.TXT" + place)) << err;
  EXPECT_LE(err.size(), 512u);
  const std::size_t dots = err.find("...");
  ASSERT_NE(dots, std::string::npos) << err;
  const std::string head = err.substr(10, dots - 10);
  const std::string tail = err.substr(dots + 3, err.size() - place.size() - dots - 3);
  EXPECT_TRUE(path.starts_with(head) && path.ends_with(tail)) << err;
  EXPECT_GE(head.size() + tail.size(), 400u) << "the path was shortened more than the line needs";
}

TEST(E2eLines, LastLineWithoutLineEndIsConverted) {
  TempDir dir;
  const auto l = fixtureLines(2);
  dir.write("SKY.TXT", l[0] + "\r\n" + l[1]);
  const auto r = runIn(dir, {"SKY.TXT", "SKY.ATR"});
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("SKY.ATR"), l);
}

}  // namespace
}  // namespace orbitrax
