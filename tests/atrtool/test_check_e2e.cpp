// End to end: atrtool check on lists in a temporary directory, exact bytes
// of standard output and standard error and the exit status; and orbitrax
// itself on the same lists, which must stop where check says it would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "atrtool_runner.hpp"
#include "check_lists.hpp"
#include "support/asteroid_lines.hpp"
#include "support/files.hpp"
#include "support/run_program.hpp"

#ifndef ORBITRAX_BINARY
#error "ORBITRAX_BINARY must name the orbitrax executable"
#endif

namespace orbitrax::atrtool {
namespace {

using support::ProgramRun;
using tests::expectRun;
using tests::runAtrtool;

// Every error and every warning once, the summary, status 1; the list is
// only read.
TEST(CheckEndToEnd, EveryFindingAndTheSummary) {
  support::TempDir dir;
  dir.write("LIST.TXT", tests::everyFinding());
  const std::string golden = support::readFileBytes(support::repositoryPath("tests/atrtool/golden/check.txt"));
  expectRun(runAtrtool({"check", "LIST.TXT"}, dir.path()), 1, golden, "");
  expectRun(runAtrtool({"check", "--strict", "LIST.TXT"}, dir.path()), 1, golden, "");
  EXPECT_EQ(dir.read("LIST.TXT"), tests::everyFinding());
  EXPECT_EQ(support::contentsOf(dir.path()).size(), 1u);
}

// The list orbitrax ships converts with no finding at all.
TEST(CheckEndToEnd, TheShippedListGivesNoFinding) {
  support::TempDir dir;
  const std::string list = support::fixturePath("asteroids.txt");
  const std::string summary = "summary: 7098 lines; orbitrax would write 7098 records; 0 errors, 0 warnings\n";
  expectRun(runAtrtool({"check", list}, dir.path()), 0, summary, "");
  expectRun(runAtrtool({"check", "--strict", list}, dir.path()), 0, summary, "");
}

// Warnings alone: status 0, or 1 with --strict; the same report.
TEST(CheckEndToEnd, StrictCountsTheWarnings) {
  support::TempDir dir;
  auto lines = support::fixtureLines(3);
  lines[1] = tests::withField(lines[1], 80, 87, "0.5x2345");
  dir.write("W.TXT", support::joinedLines(lines));
  const std::string out =
      "W.TXT:2:83: warning: eccentricity (columns 80-87) is \"0.5x2345\": \"x2345\" after the number is ignored, "
      "so it reads as 0.5\n"
      "summary: 3 lines; orbitrax would write 3 records; 0 errors, 1 warning\n";
  expectRun(runAtrtool({"check", "W.TXT"}, dir.path()), 0, out, "");
  expectRun(runAtrtool({"check", "--strict", "W.TXT"}, dir.path()), 1, out, "");
  expectRun(runAtrtool({"check", "W.TXT", "--st"}, dir.path()), 1, out, "");
  dir.write("E.TXT", "");
  expectRun(runAtrtool({"check", "E.TXT"}, dir.path()), 0,
            "summary: 0 lines; orbitrax would write 0 records; 0 errors, 0 warnings\n", "");
}

// A list from standard input, a pipe: the findings but the two that
// compare a line with the whole list, which needs a second reading.
TEST(CheckEndToEnd, AListFromStandardInput) {
  support::TempDir dir;
  auto lines = support::fixtureLines(3);
  lines[1] = tests::withField(lines[1], 80, 87, "0,078636");
  lines[2] = tests::withField(lines[2], 53, 54, "13");
  support::ProgramOptions o;
  o.args = {"check", "--strict", "-"};
  o.cwd = dir.path();
  o.stdinBytes = support::joinedLines(lines);
  expectRun(support::runProgram(ATRTOOL_BINARY, o), 1,
            "(standard input):3:53: warning: epochMonth (columns 53-54) is \"13\": not a month from 1 to 12\n"
            "summary: 3 lines; orbitrax would write 3 records; 0 errors, 1 warning\n",
            "");
}

// Several lists, one of them missing: each list's report, then the total.
TEST(CheckEndToEnd, SeveralLists) {
  support::TempDir dir;
  dir.write("LIST.TXT", tests::everyFinding());
  const std::string list = support::fixturePath("asteroids.txt");
  const std::string golden = support::readFileBytes(support::repositoryPath("tests/atrtool/golden/check.txt"));
  const std::string named =
      std::string(golden).replace(golden.rfind("summary: "), 9, "summary: LIST.TXT: ");
  expectRun(runAtrtool({"check", "LIST.TXT", "NO.TXT", list}, dir.path()), 1,
            named + "summary: " + list + ": 7098 lines; orbitrax would write 7098 records; 0 errors, 0 warnings\n" +
                "total: 3 files, 7126 lines; orbitrax would stop in 1 file; 8 errors, 19 warnings; 1 file could not be "
                "read\n",
            "atrtool: NO.TXT: cannot open: No such file or directory\n");
  expectRun(runAtrtool({"check", list, list}, dir.path()), 0,
            "summary: " + list + ": 7098 lines; orbitrax would write 7098 records; 0 errors, 0 warnings\n" +
                "summary: " + list + ": 7098 lines; orbitrax would write 7098 records; 0 errors, 0 warnings\n" +
                "total: 2 files, 14196 lines; orbitrax would convert them all; 0 errors, 0 warnings\n",
            "");
}

// Standard output appended to the list: refused before a byte is written,
// the list as it was.
TEST(CheckEndToEnd, RefusesToWriteItsReportIntoTheList) {
  support::TempDir dir;
  const std::string list = support::joinedLines(support::fixtureLines(3));
  dir.write("L.TXT", list);
  support::ProgramOptions o;
  o.args = {"check", "L.TXT"};
  o.cwd = dir.path();
  o.stdoutPath = dir.file("L.TXT");
  o.stdoutAppend = true;
  expectRun(support::runProgram(ATRTOOL_BINARY, o), 1, "", "atrtool: L.TXT: input file is output file\n");
  EXPECT_EQ(dir.read("L.TXT"), list);
}

// Never in colour into a file unless asked for; on a terminal (POSIX only)
// the words error and warning are, unless NO_COLOR is set.
TEST(CheckEndToEnd, ColourOnATerminal) {
  support::TempDir dir;
  auto lines = support::fixtureLines(2);
  lines[0] = tests::withField(lines[0], 53, 54, "13");
  lines[1] = tests::withField(lines[1], 70, 78, "1E999");
  dir.write("C.TXT", support::joinedLines(lines));
  const std::string plain =
      "C.TXT:1:53: warning: epochMonth (columns 53-54) is \"13\": not a month from 1 to 12\n"
      "C.TXT:2:70: error: overflow: semiMajorAxis (columns 70-78) is \"1E999\"\n"
      "summary: 2 lines; orbitrax would write 1 record and stop at line 2; 1 error, 1 warning\n";
  const std::string coloured =
      "C.TXT:1:53: \x1B[1;35mwarning\x1B[m: epochMonth (columns 53-54) is \"13\": not a month from 1 to 12\n"
      "C.TXT:2:70: \x1B[1;31merror\x1B[m: overflow: semiMajorAxis (columns 70-78) is \"1E999\"\n"
      "summary: 2 lines; orbitrax would write 1 record and stop at line 2; 1 error, 1 warning\n";
  expectRun(runAtrtool({"check", "C.TXT"}, dir.path()), 1, plain, "");
  expectRun(runAtrtool({"check", "--color=always", "C.TXT"}, dir.path()), 1, coloured, "");
  if (support::testsWindowsPrograms()) GTEST_SKIP() << "a Windows program under Wine has no POSIX terminal";
  expectRun(tests::runAtrtoolOnTerminal({"check", "C.TXT"}, dir.path(), 100), 1, coloured, "");
  expectRun(tests::runAtrtoolOnTerminal({"check", "C.TXT"}, dir.path(), 100, {"NO_COLOR=1"}), 1, plain, "");
}

TEST(CheckEndToEnd, SourcesThatCannotBeChecked) {
  support::TempDir dir;
  ::mkdir(dir.file("sub").c_str(), 0755);
  expectRun(runAtrtool({"check", "NO.TXT"}, dir.path()), 1, "",
            "atrtool: NO.TXT: cannot open: No such file or directory\n");
  expectRun(runAtrtool({"check", "sub"}, dir.path()), 1, "", "atrtool: sub: cannot open: Is a directory\n");
  dir.write("S.TXT", support::joinedLines(support::fixtureLines(2)));
  expectRun(runAtrtool({"check", "S.TXT"}, dir.path(), "/dev/full"), 1, "",
            "atrtool: write error: No space left on device\n");
}

// A source named by a path of about 1,200 bytes: each finding still has its
// line, its column and its words after the whole path.
TEST(CheckEndToEnd, ALongPathKeepsThePlaceOfEachFinding) {
  if (support::testsWindowsPrograms()) GTEST_SKIP() << "a path longer than 260 bytes: Windows opens none by CreateFileA";
  support::TempDir dir;
  auto lines = support::fixtureLines(2);
  lines[1] = tests::withField(lines[1], 70, 78, "1E999");
  dir.write("L.TXT", support::joinedLines(lines));
  std::string path;
  for (int i = 0; i < 600; ++i) path += "./";
  path += "L.TXT";
  expectRun(runAtrtool({"check", path}, dir.path()), 1,
            path + ":2:70: error: overflow: semiMajorAxis (columns 70-78) is \"1E999\"\n"
                   "summary: 2 lines; orbitrax would write 1 record and stop at line 2; 1 error, 0 warnings\n",
            "");
}

// A FIFO whose writer sends a line, a Ctrl-Z and more, and then keeps the
// FIFO open, waiting or sending more for ever: check stops at the Ctrl-Z as
// orbitrax does, without waiting for the writer, and tells of the bytes
// after it from what has arrived. The writer lets go only once check has
// ended (or after 20 s, so that a check that waits still ends the test,
// which then fails): what is tested is which came first, not a time.
TEST(CheckEndToEnd, StopsAtTheCtrlZOfAFifoWhoseWriterKeepsItOpen) {
  const std::string line = support::fixtureLines(1)[0] + "\r\n";
  for (const bool keepsWriting : {false, true}) {
    SCOPED_TRACE(keepsWriting ? "the writer keeps writing" : "the writer waits");
    support::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("F.TXT").c_str(), 0644), 0);
    std::atomic<bool> checkEnded{false};
    std::atomic<bool> writerLetGo{false};
    std::thread writer([&] {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      const int fd = ::open(dir.file("F.TXT").c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      const std::string first = line + "\x1A" "JUNK";
      bool open = ::write(fd, first.data(), first.size()) == static_cast<ssize_t>(first.size());
      const std::string more(4096, 'J');
      for (int waited = 0; open && !checkEnded && waited < 2000; ++waited) {
        if (keepsWriting) open = ::write(fd, more.data(), more.size()) > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      writerLetGo = true;
      ::close(fd);
    });
    const ProgramRun run = runAtrtool({"check", "F.TXT"}, dir.path());
    const bool endedFirst = !writerLetGo;
    checkEnded = true;
    writer.join();
    EXPECT_TRUE(endedFirst) << "check waited for the writer";
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.stderrBytes, "");
    EXPECT_TRUE(std::regex_match(run.stdoutBytes,
                                 std::regex("F\\.TXT:2:1: warning: a Ctrl-Z \\(0x1A\\) ends the list here; at least "
                                            "[0-9]+ bytes after it are not read\n"
                                            "summary: 1 line; orbitrax would write 1 record; 0 errors, 1 warning\n")))
        << run.stdoutBytes;
  }
}

// Where check says orbitrax would stop, it stops: on a list with errors put
// into its lines here and there, each error check reports is, once the
// errors before it are mended, the line orbitrax stops at, with the same
// words on its standard error; the records it wrote are those of the lines
// before, as a run on those lines alone writes them, and as many as check
// says.
TEST(CheckEndToEnd, OrbitraxStopsWhereCheckSaysItWould) {
  const auto original = support::fixtureLines(200);
  struct Fault {
    std::size_t first, last;
    const char* text;
  };
  const Fault faults[] = {
      {70, 78, "1E999"}, {70, 78, "-1"},  {70, 78, "0"},      {56, 59, "1.5%"},
      {116, 121, "3.5E38"}, {48, 51, "1E9%"}, {70, 78, "5E205"}, {70, 78, "1E-210"},
  };
  std::mt19937 rng(13);
  std::vector<std::string> lines = original;
  std::vector<std::size_t> faulty;  // indices into lines, in order
  for (std::size_t i = 5; i < lines.size(); i += 10 + rng() % 20) {
    const Fault& f = faults[rng() % std::size(faults)];
    lines[i] = tests::withField(lines[i], f.first, f.last, f.text);
    faulty.push_back(i);
  }
  // A blank line and warnings among them: they change no line number and
  // stop nothing.
  lines.insert(lines.begin() + 3, "");
  for (auto& i : faulty) ++i;
  lines[1] = tests::withField(lines[1], 80, 87, "0,078636");

  support::TempDir dir;
  dir.write("M.TXT", support::joinedLines(lines));
  const ProgramRun report = runAtrtool({"check", "M.TXT"}, dir.path());
  ASSERT_EQ(report.exitStatus, 1);
  const std::regex errorLine("M\\.TXT:([0-9]+):([0-9]+): error: (.*)");
  std::vector<std::pair<std::size_t, std::string>> errors;  // line number, "LINE:COLUMN: words"
  std::size_t pos = 0;
  for (std::size_t end; (end = report.stdoutBytes.find('\n', pos)) != std::string::npos; pos = end + 1) {
    const std::string line = report.stdoutBytes.substr(pos, end - pos);
    std::smatch m;
    if (std::regex_match(line, m, errorLine))
      errors.emplace_back(std::stoul(m[1]), m[1].str() + ":" + m[2].str() + ": " + m[3].str());
  }
  ASSERT_EQ(errors.size(), faulty.size());

  for (std::size_t k = 0; k < errors.size(); ++k) {
    SCOPED_TRACE(errors[k].second);
    ASSERT_EQ(errors[k].first, faulty[k] + 1);
    // The errors before this one mended: the line numbers stay.
    std::vector<std::string> mended = lines;
    for (std::size_t j = 0; j < k; ++j) mended[faulty[j]] = original[faulty[j] - 1];
    support::TempDir run;
    run.write("M.TXT", support::joinedLines(mended));
    run.write("P.TXT", support::joinedLines({mended.begin(), mended.begin() + static_cast<std::ptrdiff_t>(faulty[k])}));
    support::ProgramOptions o;
    o.cwd = run.path();
    o.args = {"M.TXT", "M.ATR"};
    const ProgramRun converted = support::runProgram(ORBITRAX_BINARY, o);
    EXPECT_EQ(converted.exitStatus, 1);
    EXPECT_EQ(converted.stderrBytes, "orbitrax: M.TXT:" + errors[k].second + "\n");
    o.args = {"P.TXT", "P.ATR"};
    ASSERT_EQ(support::runProgram(ORBITRAX_BINARY, o).exitStatus, 0);
    EXPECT_EQ(run.read("M.ATR"), run.read("P.ATR"));
    const ProgramRun checked = runAtrtool({"check", "M.TXT"}, run.path());
    const std::string records = std::to_string(run.read("M.ATR").size() / 101);
    EXPECT_NE(checked.stdoutBytes.find("; orbitrax would write " + records + " records and stop at line " +
                                       std::to_string(errors[k].first) + ";"),
              std::string::npos)
        << checked.stdoutBytes.substr(checked.stdoutBytes.rfind("summary"));
  }
}

}  // namespace
}  // namespace orbitrax::atrtool
