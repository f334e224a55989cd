// Terminating signals sent to the converter while it waits: for its source,
// for room on its standard output. Every signal is at its default action in
// the child unless a test ignores it, as the shell that starts the
// converter may. The converter ends by the same signal and the destination
// is its older content untouched or holds whole records only: the first
// records of the source, in order. (Kills at random moments of a big run:
// test_random_kills.cpp.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fault_support.hpp"
#include "support/run_program.hpp"

namespace orbitrax::faults {
namespace {

// A signal set of /proc/<pid>/status ("SigCgt": caught, "SigIgn": ignored)
// holds the signal.
bool inProcessMask(pid_t pid, const std::string& field, int signal) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field + ":")) return (std::stoull(line.substr(field.size() + 1), nullptr, 16) >> (signal - 1)) & 1;
  return false;
}

// The converter waits for the fourth line of a FIFO source, three records
// written: a signal then ends the read it is blocked in. Each signal whose
// default action ends the process.
TEST(TerminationSignal, EachSignalEndsABlockedRunByItselfWithWholeRecords) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "signals by number are POSIX's: a Windows program gets console control events "
                    "(tests/faults/test_control_events.cpp)";
  if (support::runsUnderEmulator()) GTEST_SKIP() << "the emulator keeps some signals for itself and reports the others on its own";
  const auto lines = fixtureLines(5);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU,
                           SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(::strsignal(signal));
    TempDir dir;
    RunOptions o;
    o.captureStderr = true;
    FifoFedRun run(dir, "SKY.TXT", "SKY.ATR", firstOf(lines, 3), o);
    ASSERT_TRUE(run.firstRecordsWritten());
    // Caught: its default action would end the process at once, even inside
    // the write of a record.
    EXPECT_TRUE(inProcessMask(run.pid(), "SigCgt", signal));
    ASSERT_EQ(::kill(run.pid(), signal), 0);
    // The next lines come at once: none of them may become a record.
    const auto r = run.finish({lines[3], lines[4]});
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.termSignal, signal);
    EXPECT_EQ(r.stdoutBytes, kBanner) << "something printed for the signal";
    EXPECT_EQ(r.stderrBytes, "");
    expectRecordsFor(dir.read("SKY.ATR"), firstOf(lines, 3));
  }
}

// Standard output is a pipe that nobody drains: the converter waits to
// write its banner. The signal ends that wait before anything is opened.
TEST(TerminationSignal, EndsAWaitForRoomOnStandardOutput) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "signals by number are POSIX's: a Windows program gets console control events "
                    "(tests/faults/test_control_events.cpp)";
  if (support::runsUnderEmulator()) GTEST_SKIP() << "the emulator's own system calls hide the wait in /proc";
  TempDir dir;
  dir.write("SKY.TXT", joinedLines(fixtureLines(3)));
  dir.write("OLD.ATR", std::string(303, '\xEE'));
  HeldRun run(dir, {"SKY.TXT", "OLD.ATR"});
  ASSERT_TRUE(run.held());
  ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
  const auto& r = run.release();
  EXPECT_EQ(r.termSignal, SIGTERM);
  EXPECT_EQ(r.stdoutBytes, "");
  EXPECT_EQ(dir.read("OLD.ATR"), std::string(303, '\xEE'));
}

// Signals that were ignored when the converter started (a background job
// of a non-interactive shell, nohup) stay ignored: the run goes on.
TEST(TerminationSignal, IgnoredAtTheStartStaysIgnored) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "signals by number are POSIX's: a Windows program gets console control events "
                    "(tests/faults/test_control_events.cpp)";
  if (support::runsUnderEmulator()) GTEST_SKIP() << "the emulator keeps some signals for itself and reports the others on its own";
  const auto lines = fixtureLines(7);
  TempDir dir;
  RunOptions o;
  o.ignoredSignals = {SIGINT, SIGQUIT, SIGHUP};
  FifoFedRun run(dir, "SKY.TXT", "SKY.ATR", firstOf(lines, 3), o);
  ASSERT_TRUE(run.firstRecordsWritten());
  for (const int signal : o.ignoredSignals) {
    EXPECT_TRUE(inProcessMask(run.pid(), "SigIgn", signal)) << ::strsignal(signal);
    EXPECT_FALSE(inProcessMask(run.pid(), "SigCgt", signal)) << ::strsignal(signal);
    ASSERT_EQ(::kill(run.pid(), signal), 0);
  }
  EXPECT_TRUE(inProcessMask(run.pid(), "SigCgt", SIGTERM)) << "the others are still caught";
  const auto r = run.finish({lines.begin() + 3, lines.end()});
  EXPECT_EQ(r.termSignal, 0);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("SKY.ATR"));
  expectRecordsFor(dir.read("SKY.ATR"), lines);
}

}  // namespace
}  // namespace orbitrax::faults
