// Faults at the console: stdout closed, stdout on a device that is always
// full, and stdout that fills up during the run. A console that cannot be
// written ends the run with the fatal report (exit 1), never with a signal;
// records written before stay whole. And the console or standard error
// sent into the run's own files: nothing the run prints lands in them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_support.hpp"

namespace orbitrax::faults {
namespace {


const std::string kPrior(404, '\xEE');

// The banner already fails: no route is armed, nothing was opened, an older
// destination is not touched. Standard input and standard error closed as
// well change nothing of that: what stands in for them leaves standard
// output closed.
TEST(ConsoleFault, UnwritableFromTheStartLeavesTheDestinationAlone) {
  struct Case {
    const char* what;
    bool closed;
    bool othersClosed;
  };
  for (const Case c : {Case{"stdout closed", true, false}, Case{"stdout is /dev/full", false, false},
                       Case{"stdin, stdout and stderr closed", true, true}}) {
    SCOPED_TRACE(c.what);
    if (c.othersClosed && support::testsWindowsPrograms()) {
      support::skipCase(c.what, "standard input or error closed: Wine opens files of its own on them, and its exit status is then not the program's");
      continue;
    }
    TempDir dir;
    dir.write("SKY.TXT", joinedLines(fixtureLines(3)));
    dir.write("OLD.ATR", kPrior);
    for (const char* destination : {"OLD.ATR", "NEW.ATR"}) {
      RunOptions o;
      o.args = {"SKY.TXT", destination};
      o.cwd = dir.path();
      o.stdoutClosed = c.closed;
      o.stdoutToDevFull = !c.closed;
      o.stdinClosed = c.othersClosed;
      o.stderrClosed = c.othersClosed;
      const auto r = runConverter(o);
      EXPECT_EQ(r.termSignal, 0) << destination;
      EXPECT_EQ(r.exitStatus, 1) << destination;
    }
    EXPECT_EQ(dir.read("OLD.ATR"), kPrior);
    EXPECT_FALSE(dir.exists("NEW.ATR"));
  }
}

// stdout is a file with room, under the file-size limit, for the banner and
// the two empty lines and 10 more bytes. The run fails while printing its
// last message: the closing message after a whole conversion, or the
// read/write failure message after a line that cannot be converted (no
// semi-major axis: a division by zero). The route's own message then fails
// too, which ends in the fatal report; its writes find no room either.
TEST(ConsoleFault, StdoutFillingUpAtTheLastMessageKeepsTheRecords) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "resource limits (setrlimit) are POSIX's: Wine applies them to itself";
  const auto lines = fixtureLines(5);
  const std::string unconvertible = lines[4].substr(0, 60);
  struct Case {
    const char* what;
    std::vector<std::string> source;
    std::size_t kept;
    std::string printed;  // what fits on stdout after the banner: all the room
  };
  const Case cases[] = {
      {"closing message", lines, 5, crlf("") + crlf("") + "Importazio"},
      {"read/write failure message", {lines[0], lines[1], lines[2], unconvertible, lines[4]}, 3,
       "Errore in "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("SKY.TXT", joinedLines(c.source));
    const std::string filler(2000, 'c');
    dir.write("console", filler);
    const std::size_t room = kBanner.size() + c.printed.size();
    RunOptions o;
    o.args = {"SKY.TXT", "SKY.ATR"};
    o.cwd = dir.path();
    o.stdoutPath = dir.file("console");
    o.fileSizeLimit = filler.size() + room;
    const auto r = runConverter(o);
    EXPECT_EQ(r.termSignal, 0);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(dir.read("console"), filler + kBanner + c.printed);
    expectRecordsFor(dir.read("SKY.ATR"), firstOf(c.source, c.kept));
  }
}

// stdout sent into the destination itself (orbitrax SKY.TXT SKY.ATR > SKY.ATR
// or >> SKY.ATR): the console text would land among the records, so the
// destination is refused before it is cut; the file keeps what it held and
// gets only the console text that the redirection asked for.
TEST(ConsoleFault, StdoutIntoTheDestinationIsRefused) {
  const auto lines = fixtureLines(3);
  for (const std::string& before : {std::string(), kPrior}) {
    SCOPED_TRACE(before.empty() ? "new (>)" : "appended to (>>)");
    TempDir dir;
    dir.write("SKY.TXT", joinedLines(lines));
    dir.write("SKY.ATR", before);
    RunOptions o;
    o.args = {"SKY.TXT", "SKY.ATR"};
    o.cwd = dir.path();
    o.stdoutPath = dir.file("SKY.ATR");
    const auto r = runConverter(o);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(dir.read("SKY.ATR"), before + kBanner + kReadWriteFailure);
  }
}

// stdout sent into the source itself: appended to it (>>sky.txt), or
// written over its start (1<>sky.txt), and with stderr there too (2>&1).
// The console text would go into the source, the banner first; the run is
// refused before anything is written to stdout, and the source stays as it
// is. The refusal's one line goes to stderr, unless stderr is the source.
TEST(ConsoleFault, StdoutIntoTheSourceIsRefusedBeforeAnyOutput) {
  struct Case {
    const char* what;
    bool readWrite;
    bool stderrToo;
  };
  const Case cases[] = {
      {">>sky.txt", false, false},
      {"1<>sky.txt", true, false},
      {">>sky.txt 2>&1", false, true},
  };
  const std::string source = joinedLines(fixtureLines(3));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("sky.txt", source);
    dir.write("OLD.ATR", kPrior);
    RunOptions o;
    o.args = {"sky.txt", "OLD.ATR"};
    o.cwd = dir.path();
    o.stdoutPath = dir.file("sky.txt");
    o.stdoutReadWrite = c.readWrite;
    o.stderrToStdout = c.stderrToo;
    o.captureStderr = !c.stderrToo;
    const auto r = runConverter(o);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(dir.read("sky.txt"), source);
    EXPECT_EQ(r.stderrBytes, c.stderrToo ? "" : "orbitrax: sky.txt: standard output is the source file\n");
    EXPECT_EQ(dir.read("OLD.ATR"), kPrior);
  }
}

// Standard error sent into the destination: written over its start
// (2>D.ATR), appended to it (2>>D.ATR), or, with standard input and
// standard error closed (<&- 2>&-), the destination would be opened as
// descriptor 2 itself. The run stops at line 5 (an overflow) or at its
// first read of the source (/proc/self/mem through a link, as in the source
// faults); its line on standard error would land among the records. The
// destination holds exactly the records the run wrote, whole, and nothing
// else.
TEST(StderrFault, NoLineGoesIntoTheDestination) {
  struct Stderr {
    const char* what;
    bool append;
    bool closed;
  };
  const Stderr ways[] = {{"2>D.ATR", false, false}, {"2>>D.ATR", true, false}, {"<&- 2>&-", false, true}};
  auto lines = fixtureLines(6);
  lines[4].replace(69, 9, "    1E999");
  for (const Stderr& way : ways) {
    for (const bool readFails : {false, true}) {
      SCOPED_TRACE(std::string(way.what) + (readFails ? ", the source's read fails" : ", line 5 fails"));
      if (way.closed && support::testsWindowsPrograms()) {
        support::skipCase(way.what, "standard input or error closed: Wine opens files of its own on them, and its exit status is then not the program's");
        continue;
      }
      TempDir dir;
      dir.write("SKY.TXT", joinedLines(lines));
      ASSERT_EQ(::symlink("/proc/self/mem", dir.file("MEM.TXT").c_str()), 0);
      dir.write("D.ATR", kPrior);
      RunOptions o;
      o.args = {readFails ? "MEM.TXT" : "SKY.TXT", "D.ATR"};
      o.cwd = dir.path();
      if (way.closed) {
        o.stdinClosed = true;
        o.stderrClosed = true;
      } else {
        o.stderrPath = dir.file("D.ATR");
        o.stderrAppend = way.append;
      }
      const auto r = runConverter(o);
      EXPECT_EQ(r.termSignal, 0);
      EXPECT_EQ(r.exitStatus, 1);
      EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
      expectRecordsFor(dir.read("D.ATR"), firstOf(lines, readFails ? 0 : 4));
    }
  }
}

// Standard error appended to the source (2>>sky.txt): a run refused before
// the source is opened (one name, a bad destination name), one whose
// destination cannot be opened, and one that stops at a line. Each ends as
// it always does, and the source is never written.
TEST(StderrFault, NoLineGoesIntoTheSource) {
  auto lines = fixtureLines(3);
  lines[1].replace(69, 9, "    1E999");
  const std::string source = joinedLines(lines);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string console;
  };
  const Case cases[] = {
      {"one name", {"sky.txt"}, 2, kBanner + support::console::kOneName + kUsage},
      {"a bad destination name", {"sky.txt", "D.TXT"}, 2,
       kBanner + support::console::kBadDestinationName + kUsage},
      {"a destination that cannot be opened", {"sky.txt", "sub/D.ATR"}, 1, kBanner + kReadWriteFailure},
      {"line 2 fails", {"sky.txt", "D.ATR"}, 1, kBanner + kReadWriteFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("sky.txt", source);
    RunOptions o;
    o.args = c.args;
    o.cwd = dir.path();
    o.stderrPath = dir.file("sky.txt");
    o.stderrAppend = true;
    const auto r = runConverter(o);
    EXPECT_EQ(r.exitStatus, c.status);
    EXPECT_EQ(r.stdoutBytes, c.console);
    EXPECT_EQ(dir.read("sky.txt"), source);
  }
}

}  // namespace
}  // namespace orbitrax::faults
