// No free file handle when the source or the destination is opened. These
// runs lower the converter's descriptor limit, which the sanitizer runtimes
// cannot live with, so they run in the normal build only.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "fault_support.hpp"
#include "support/run_program.hpp"

namespace orbitrax::faults {
namespace {

// The dynamic loader needs a descriptor of its own while it loads the
// libraries, and it is free again before main runs, so a limit set before
// exec cannot take the source's descriptor away. Instead the converter is
// held in its first console write (its stdout is a pipe filled up
// beforehand), its descriptor limit is lowered from outside (prlimit), and
// then the pipe is drained. fds 0-2 are open: a limit of 3 leaves no handle
// for the source, a limit of 4 one for the source and none for the
// destination.

struct LimitedRun {
  bool held = false;  // the converter was seen blocked in its first write
  RunResult result;
};

LimitedRun runWithDescriptorLimit(const TempDir& dir, const std::vector<std::string>& args, rlim_t limit) {
  HeldRun run(dir, args);
  LimitedRun limited;
  if (run.held()) {
    const rlimit l{limit, limit};
    limited.held = ::prlimit(run.pid(), RLIMIT_NOFILE, &l, nullptr) == 0;
  }
  limited.result = run.release();
  return limited;
}

// No handle for the source: its route and the usage text; none for the
// destination: the read/write route. The older destination is untouched.
TEST(NoFreeFileHandle, AtTheSourceOrTheDestination) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "resource limits (setrlimit) are POSIX's: Wine applies them to itself";
  if (support::runsUnderEmulator()) GTEST_SKIP() << "the emulator needs descriptors of its own under the limit";
  struct Case {
    const char* what;
    rlim_t limit;
    std::string printed;  // after the banner
    int exitStatus;
  };
  const Case cases[] = {
      {"no handle for the source", 3, kSourceNotOpened + kUsage, 2},
      {"no handle for the destination", 4, kReadWriteFailure, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("SKY.TXT", joinedLines(fixtureLines(3)));
    dir.write("SKY.ATR", std::string(303, '\xEE'));
    const auto r = runWithDescriptorLimit(dir, {"SKY.TXT", "SKY.ATR"}, c.limit);
    ASSERT_TRUE(r.held) << "could not hold the converter in its first write";
    EXPECT_EQ(r.result.stdoutBytes, kBanner + c.printed);
    EXPECT_EQ(r.result.exitStatus, c.exitStatus);
    EXPECT_EQ(dir.read("SKY.ATR"), std::string(303, '\xEE'));
  }
}

// The same runs without the limit convert normally: the holding alone
// changes nothing.
TEST(NoFreeFileHandle, HoldingWithoutALowLimitConvertsNormally) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "resource limits (setrlimit) are POSIX's: Wine applies them to itself";
  if (support::runsUnderEmulator()) GTEST_SKIP() << "the emulator's own system calls hide the wait in /proc";
  TempDir dir;
  const auto lines = fixtureLines(3);
  dir.write("SKY.TXT", joinedLines(lines));
  const auto r = runWithDescriptorLimit(dir, {"SKY.TXT", "SKY.ATR"}, 64);
  ASSERT_TRUE(r.held);
  EXPECT_EQ(r.result.stdoutBytes, kBanner + closingText("SKY.ATR"));
  EXPECT_EQ(r.result.exitStatus, 0);
  expectRecordsFor(dir.read("SKY.ATR"), lines);
}

}  // namespace
}  // namespace orbitrax::faults
