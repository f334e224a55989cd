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

namespace orbitrax {
namespace {

using namespace support;
using namespace support::console;

// ---- Console transcripts, byte for byte, with exit status ----

TEST(E2eTranscript, NoWords) {
  TempDir dir;
  const auto r = runIn(dir, {});
  EXPECT_EQ(r.stdoutBytes, kBanner + crlf("Mancano i due nomi dei file di ingresso e di uscita!") + kUsage);
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // no file touched
}

TEST(E2eTranscript, BlanksAndTabsOnlyAreNoWords) {
  TempDir dir;
  const auto r = runIn(dir, {" ", "\t", "  \t "});
  EXPECT_EQ(r.stdoutBytes, kBanner + crlf("Mancano i due nomi dei file di ingresso e di uscita!") + kUsage);
  EXPECT_EQ(r.exitStatus, 2);
}

TEST(E2eTranscript, OneWord) {
  TempDir dir;
  dir.write("SKY.TXT", "x\r\n");
  const auto r = runIn(dir, {"SKY.TXT"});
  EXPECT_EQ(r.stdoutBytes, kBanner + crlf("Manca un argomento!") + kUsage);
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(dir.read("SKY.TXT"), "x\r\n");
}

TEST(E2eTranscript, BadSourceName) {
  TempDir dir;
  dir.write("ABCDEFGHI.TXT", "x\r\n");
  const auto r = runIn(dir, {"ABCDEFGHI.TXT", "OUT.ATR"});
  EXPECT_EQ(r.stdoutBytes, kBanner + crlf("Nome file origine > 8 caratteri!") + crlf("") + kUsage);
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_FALSE(dir.exists("OUT.ATR"));
}

TEST(E2eTranscript, BadDestinationName) {
  TempDir dir;
  dir.write("SKY.TXT", "x\r\n");
  for (const char* bad : {"ABCDEFGHI.ATR", "SKYMAP.TXT", "SKYMAP", "ATR"}) {
    const auto r = runIn(dir, {"SKY.TXT", bad});
    EXPECT_EQ(r.stdoutBytes,
              kBanner + crlf("Nome file destinazione errato o > 8 caratteri!") + crlf("") + kUsage)
        << bad;
    EXPECT_EQ(r.exitStatus, 2) << bad;
    EXPECT_FALSE(dir.exists(bad)) << bad;
  }
}

TEST(E2eTranscript, BothNamesBadGivesOnlyTheSourceMessage) {
  TempDir dir;
  const auto r = runIn(dir, {"ABCDEFGHI.TXT", "SKYMAP.TXT"});
  EXPECT_EQ(r.stdoutBytes, kBanner + crlf("Nome file origine > 8 caratteri!") + crlf("") + kUsage);
  EXPECT_EQ(r.exitStatus, 2);
}

TEST(E2eTranscript, SourceMissing) {
  TempDir dir;
  const auto r = runIn(dir, {"NONE.TXT", "OUT.ATR"});
  EXPECT_EQ(r.stdoutBytes,
            kBanner + crlf("Nome file di origine (testo ASCII) errato o mancante") + crlf("") + kUsage);
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_FALSE(dir.exists("OUT.ATR"));
}

// A source path that names a directory is a source that cannot be opened.
TEST(E2eTranscript, SourceIsADirectoryTakesTheSourceOpenRoute) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("SRC").c_str(), 0755), 0);
  const auto r = runIn(dir, {"SRC", "OUT.ATR"});
  EXPECT_EQ(r.stdoutBytes,
            kBanner + crlf("Nome file di origine (testo ASCII) errato o mancante") + crlf("") + kUsage);
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_FALSE(dir.exists("OUT.ATR"));
}

TEST(E2eTranscript, NormalCompletion) {
  TempDir dir;
  const auto lines = fixtureLines(20);
  ASSERT_EQ(lines.size(), 20u);
  dir.write("SKY.TXT", joinedLines(lines, "\r\n"));
  const auto r = runIn(dir, {"SKY.TXT", "SKY.ATR"});
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("SKY.ATR"));
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("SKY.ATR"), lines);
}

TEST(E2eTranscript, ThirdAndLaterWordsAreIgnored) {
  TempDir dir;
  const auto lines = fixtureLines(2);
  dir.write("SKY.TXT", joinedLines(lines, "\r\n"));
  const auto r = runIn(dir, {"\tSKY.TXT\t", " ", "SKY.ATR", "THIRD.ATR", "FOURTH"});
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("SKY.ATR"));
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("SKY.ATR"), lines);
  EXPECT_FALSE(dir.exists("THIRD.ATR"));
}

TEST(E2eTranscript, EmptySourceCreatesAnEmptyDestination) {
  TempDir dir;
  dir.write("EMPTY.TXT", "\r\n\r\n\r\n");
  const auto r = runIn(dir, {"EMPTY.TXT", "OUT.ATR"});
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("OUT.ATR"));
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

TEST(E2eDestination, DirectoryFails) {
  TempDir dir;
  dir.write("SKY.TXT", joinedLines(fixtureLines(2), "\r\n"));
  ASSERT_EQ(::mkdir(dir.file("OUT.ATR").c_str(), 0755), 0);
  const auto r = runIn(dir, {"SKY.TXT", "OUT.ATR"});
  EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
  EXPECT_EQ(r.exitStatus, 1);
}

TEST(E2eDestination, MissingDirectoryFailsAndCreatesNothing) {
  TempDir dir;
  dir.write("SKY.TXT", joinedLines(fixtureLines(2), "\r\n"));
  const auto r = runIn(dir, {"SKY.TXT", "NO/X.ATR"});
  EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_FALSE(dir.exists("NO"));
}

TEST(E2eDestination, RefusedCharacterFails) {
  TempDir dir;
  dir.write("SKY.TXT", joinedLines(fixtureLines(2), "\r\n"));
  for (const char* name : {"A+B.ATR", "A;B.ATR", "A=B.ATR", "A[B.ATR", "A|B.ATR", "A*.ATR", "A?.ATR",
                           "A\"B.ATR", "AB:.ATR", "A<B.ATR"}) {
    const auto r = runIn(dir, {"SKY.TXT", name});
    EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure) << name;
    EXPECT_EQ(r.exitStatus, 1) << name;
    EXPECT_FALSE(dir.exists(name)) << name;
  }
}

TEST(E2eDestination, DeviceWordFails) {
  TempDir dir;
  dir.write("SKY.TXT", joinedLines(fixtureLines(2), "\r\n"));
  for (const char* name : {"COM1:.ATR", "lpt2:X.ATR", "Cons:.atr", "PIPE:A.ATR"}) {
    const auto r = runIn(dir, {"SKY.TXT", name});
    EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure) << name;
    EXPECT_EQ(r.exitStatus, 1) << name;
    EXPECT_FALSE(dir.exists(name)) << name;
  }
}

TEST(E2eDestination, ColonAsSecondCharacterIsNotRefused) {
  TempDir dir;
  const auto lines = fixtureLines(1);
  dir.write("SKY.TXT", joinedLines(lines, "\r\n"));
  const auto r = runIn(dir, {"SKY.TXT", "C:X.ATR"});
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("C:X.ATR"), lines);
}

// A destination that is the source itself, by its own name, by another
// spelling or through a link, fails before it is cut: the source stays whole.
TEST(E2eDestination, SourceAsDestinationFailsAndKeepsTheSource) {
  TempDir dir;
  const std::string text = joinedLines(fixtureLines(3), "\r\n");
  dir.write("SKY.ATR", text);
  ASSERT_EQ(::link(dir.file("SKY.ATR").c_str(), dir.file("HARD.ATR").c_str()), 0);
  ASSERT_EQ(::symlink("SKY.ATR", dir.file("SOFT.ATR").c_str()), 0);
  for (const char* name : {"SKY.ATR", "./SKY.ATR", "HARD.ATR", "SOFT.ATR"}) {
    const auto r = runIn(dir, {"SKY.ATR", name});
    EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure) << name;
    EXPECT_EQ(r.exitStatus, 1) << name;
    EXPECT_EQ(dir.read("SKY.ATR"), text) << name;
  }
}

// A destination that cannot be cut to length 0 fails at opening: a FIFO, or
// a device reached through a link.
TEST(E2eDestination, FifoOrDeviceFailsAtOpening) {
  TempDir dir;
  dir.write("SKY.TXT", joinedLines(fixtureLines(2), "\r\n"));
  ASSERT_EQ(::mkfifo(dir.file("F.ATR").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/null", dir.file("N.ATR").c_str()), 0);
  for (const char* name : {"F.ATR", "N.ATR"}) {
    const auto r = runIn(dir, {"SKY.TXT", name});
    EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure) << name;
    EXPECT_EQ(r.exitStatus, 1) << name;
  }
}

// No read-only fallback; the file stays unchanged.
TEST(E2eDestination, ReadOnlyDestinationFailsAndStaysUnchanged) {
  TempDir dir;
  dir.makeWorldAccessible();
  dir.write("SKY.TXT", joinedLines(fixtureLines(2), "\r\n"));
  const std::string old(303, '\xEE');
  dir.write("RO.ATR", old);
  ASSERT_EQ(::chmod(dir.file("RO.ATR").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir.file("SKY.TXT").c_str(), 0644), 0);
  RunOptions o;
  o.args = {"SKY.TXT", "RO.ATR"};
  o.cwd = dir.path();
  o.dropToNobody = true;
  const auto r = runConverter(o);
  EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(dir.read("RO.ATR"), old);
}

// The write-only fallback stays, and the file is still cut first.
TEST(E2eDestination, WriteOnlyDestinationIsReplaced) {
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

// A short write leaves only whole records.
TEST(E2eDestination, ShortWriteLeavesWholeRecordsOnly) {
  TempDir dir;
  const auto lines = fixtureLines(5);
  dir.write("SKY.TXT", joinedLines(lines, "\r\n"));
  RunOptions o;
  o.args = {"SKY.TXT", "SKY.ATR"};
  o.cwd = dir.path();
  o.fileSizeLimit = 250;
  const auto r = runConverter(o);
  EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.termSignal, 0);
  expectRecordsFor(dir.read("SKY.ATR"), {lines[0], lines[1]});
}

TEST(E2eDestination, WriteFailingAtARecordBoundaryKeepsTheRecordsBefore) {
  TempDir dir;
  const auto lines = fixtureLines(5);
  dir.write("SKY.TXT", joinedLines(lines, "\r\n"));
  RunOptions o;
  o.args = {"SKY.TXT", "SKY.ATR"};
  o.cwd = dir.path();
  o.fileSizeLimit = 303;
  const auto r = runConverter(o);
  EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
  EXPECT_EQ(r.exitStatus, 1);
  expectRecordsFor(dir.read("SKY.ATR"), {lines[0], lines[1], lines[2]});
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
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[1]);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::signal(SIGPIPE, SIG_DFL);
    ::execl(converterBinary(), "orbitrax", "SKY.TXT", "SKY.ATR", static_cast<char*>(nullptr));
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

// The file system gets the typed letters, the messages the capitals.
TEST(E2eNames, LowerCaseNamesReachTheFileSystemAsTyped) {
  TempDir dir;
  const auto lines = fixtureLines(3);
  dir.write("sky.txt", joinedLines(lines, "\r\n"));
  const auto r = runIn(dir, {"sky.txt", "sky.atr"});
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("SKY.ATR"));
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("sky.atr"), lines);
  EXPECT_FALSE(dir.exists("SKY.ATR"));
}

TEST(E2eNames, MixedCaseDestinationPassesTheNameTest) {
  TempDir dir;
  const auto lines = fixtureLines(1);
  dir.write("Sky.Txt", joinedLines(lines, "\r\n"));
  const auto r = runIn(dir, {"Sky.Txt", "Sky.aTr"});
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("SKY.ATR"));
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("Sky.aTr"), lines);
}

TEST(E2eNames, RelativeSourcePathWithEmptyStem) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  const auto lines = fixtureLines(2);
  dir.write("a-long-name-of-a-source.txt", joinedLines(lines, "\r\n"));
  RunOptions o;
  o.args = {"../a-long-name-of-a-source.txt", "out.atr"};
  o.cwd = dir.file("sub");
  const auto r = runConverter(o);
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("OUT.ATR"));
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("sub/out.atr"), lines);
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
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("SKY.ATR"), {l[0], l[1], l[2], l[3], l[4], l[0], l[5]});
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
  EXPECT_EQ(r.exitStatus, 1);
  expectRecordsFor(dir.read("SKY.ATR"), {l[0], l[1]});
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
