// End to end: `orbitrax --help` and `orbitrax --version` on the built
// binary, their exact bytes and exit status, their failures, and the tails
// that look like them but are a conversion run's.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/asteroid_lines.hpp"
#include "support/console_texts.hpp"
#include "support/expected_records.hpp"
#include "support/files.hpp"
#include "support/run_converter.hpp"
#include "support/run_program.hpp"

#ifndef ORBITRAX_VERSION
#error "ORBITRAX_VERSION must be the project's version (set by CMake)"
#endif
#ifndef ORBITRAX_ARITHMETIC_BACKEND
#error "ORBITRAX_ARITHMETIC_BACKEND must name the build's arithmetic backend (set by CMake)"
#endif

namespace orbitrax {
namespace {

using namespace support;
using namespace support::console;

// The second line of --version for each backend the build can choose.
std::string expectedBackendLine() {
  const std::string_view backend = ORBITRAX_ARITHMETIC_BACKEND;
  if (backend == "x87") return "arithmetic: x87 extended precision\n";
  if (backend == "soft") return "arithmetic: software extended precision\n";
  ADD_FAILURE() << "no expected text for the backend " << backend;
  return {};
}

// Runs the converter in dir and keeps standard error too.
ProgramRun runWithStreams(const TempDir& dir, std::vector<std::string> args) {
  ProgramOptions o;
  o.args = std::move(args);
  o.cwd = dir.path();
  return runProgram(converterBinary(), o);
}

// The answer alone, no banner before it; nothing on standard error; no file
// created.
TEST(E2eInfo, HelpAndVersionExactBytes) {
  struct Case {
    const char* option;
    std::string out;
  };
  const Case cases[] = {
      {"--help", readFileBytes(repositoryPath("tests/driver/golden/help.txt"))},
      {"--version", std::string("orbitrax (ORBITRAX) ") + ORBITRAX_VERSION + "\n" + expectedBackendLine()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    TempDir dir;
    const auto r = runWithStreams(dir, {c.option});
    EXPECT_EQ(r.termSignal, 0);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.stdoutBytes, c.out);
    EXPECT_EQ(r.stderrBytes, "");
    EXPECT_TRUE(contentsOf(dir.path()).empty());
  }
}

// A standard output that takes nothing: exit status 1 with the reason on
// standard error. One whose reader has gone: the default SIGPIPE ends the
// program quietly, as it ends any Unix tool in a pipeline.
TEST(E2eInfo, StandardOutputThatCannotBeWritten) {
  struct Case {
    const char* what;
    ProgramOptions options;
    int exitStatus;
    int termSignal;
    const char* err;
  };
  ProgramOptions full;
  full.stdoutPath = "/dev/full";
  ProgramOptions closed;
  closed.stdoutClosed = true;
  ProgramOptions brokenPipe;
  brokenPipe.stdoutBrokenPipe = true;
  const Case cases[] = {
      {"a full medium", full, 1, 0, "orbitrax: write error: No space left on device\n"},
      {"no standard output", closed, 1, 0, "orbitrax: write error: Bad file descriptor\n"},
      {"a pipe without a reader", brokenPipe, -1, SIGPIPE, ""},
  };
  for (const char* option : {"--help", "--version"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(option) + " to " + c.what);
      if (c.termSignal != 0 && testsWindowsPrograms()) {
        skipCase(c.what, "SIGPIPE is POSIX's: a Windows program's write to a pipe without a reader fails");
        continue;
      }
      TempDir dir;
      ProgramOptions o = c.options;
      o.args = {option};
      o.cwd = dir.path();
      const auto r = runProgram(converterBinary(), o);
      EXPECT_EQ(r.exitStatus, c.exitStatus);
      EXPECT_EQ(r.termSignal, c.termSignal);
      EXPECT_EQ(r.stderrBytes, c.err);
      EXPECT_TRUE(contentsOf(dir.path()).empty());
    }
  }
}

// Tails that are not exactly one of the two words run as they always have:
// the words are file names, capitalised for the name tests; standard error
// names the problem with the name as typed.
TEST(E2eInfo, TailsThatAreNotRequestsAreConversionRuns) {
  struct Case {
    std::vector<std::string> args;
    const std::string& message;  // between the banner and the usage text
    std::string err;
  };
  const std::string missingAfter = "orbitrax: missing the destination name after ";
  const std::string notOpened = ": cannot open for reading: No such file or directory\n";
  const std::string versionStem =
      "orbitrax: --version: the source name's stem is longer than 8 bytes; give the name as ./--version (the stem "
      "before the first point is then empty)\n";
  const Case cases[] = {
      {{"-h"}, kOneName, missingAfter + "'-h'\n"},
      {{"-V"}, kOneName, missingAfter + "'-V'\n"},
      {{"--HELP"}, kOneName, missingAfter + "'--HELP'\n"},
      {{"--Version"}, kOneName, missingAfter + "'--Version'\n"},
      {{"--he"}, kOneName, missingAfter + "'--he'\n"},
      {{" --help"}, kOneName, missingAfter + "'--help'\n"},
      {{"--help "}, kOneName, missingAfter + "'--help'\n"},
      {{"", "--help"}, kOneName, missingAfter + "'--help'\n"},
      {{"--help", ""}, kOneName, missingAfter + "'--help'\n"},
      {{"\t--version"}, kOneName, missingAfter + "'--version'\n"},
      {{"--help", "x"}, kBadDestinationName, "orbitrax: x: the destination name does not end in .ATR\n"},
      {{"--help", "--version"}, kBadDestinationName,
       "orbitrax: --version: the destination name does not end in .ATR\n"},
      {{"--version", "--help"}, kBadSourceName, versionStem},  // --VERSION: a stem of 9 bytes
      {{"--version", "OUT.ATR"}, kBadSourceName, versionStem},
      {{"--help", "OUT.ATR"}, kSourceNotOpened, "orbitrax: --help" + notOpened},
      {{"--help", "OUT.ATR", "--version"}, kSourceNotOpened, "orbitrax: --help" + notOpened},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& a : c.args) trace += "[" + a + "]";
    SCOPED_TRACE(trace);
    if (windowsQuotesAny(c.args)) {
      skipCase(trace, "Wine quotes these arguments for a Windows program");
      continue;
    }
    TempDir dir;
    const auto r = runWithStreams(dir, c.args);
    EXPECT_EQ(r.termSignal, 0);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.stdoutBytes, kBanner + c.message + kUsage);
    EXPECT_EQ(r.stderrBytes, c.err);
    EXPECT_TRUE(contentsOf(dir.path()).empty());
  }
}

// A source that happens to be called --help converts like any other.
TEST(E2eInfo, ASourceNamedLikeTheOptionConverts) {
  TempDir dir;
  const auto lines = fixtureLines(2);
  dir.write("--help", joinedLines(lines));
  const auto r = runWithStreams(dir, {"--help", "out.atr"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("OUT.ATR"));
  EXPECT_EQ(r.stderrBytes, "");
  expectRecordsFor(dir.read("out.atr"), lines);
}

}  // namespace
}  // namespace orbitrax
