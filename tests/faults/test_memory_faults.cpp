// Memory exhaustion, end to end: the converter under address-space limits
// (RLIMIT_AS) from the lowest at which it starts at all up to one at which
// it converts. Whatever the limit, the run ends as a failure with exit
// status 1 that leaves the older destination as it was, or converts; it
// never aborts ("terminate called ...", status 134). Everything a run needs
// is had before the destination is opened, so no limit fails the run after
// the destination was cut.
//
// The sanitizer runtimes cannot run under a limited address space: the
// program is labelled nosanitize. atrtool is held to the same.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "fault_support.hpp"
#include "support/run_program.hpp"

namespace orbitrax::faults {
namespace {

constexpr rlim_t kPage = 4096;

TEST(AddressSpaceLimit, EveryLimitFailsCleanlyOrConverts) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "resource limits (setrlimit) are POSIX's: Wine applies them to itself";
  if (support::runsUnderEmulator()) GTEST_SKIP() << "the emulator reserves address space of its own under the limit";
  const auto lines = fixtureLines(10);
  TempDir dir;
  dir.write("SKY.TXT", joinedLines(lines));
  const std::string older(7 * 101 + 3, '\xEE');
  RunOptions o;
  o.args = {"SKY.TXT", "SKY.ATR"};
  o.cwd = dir.path();
  o.captureStderr = true;
  auto runUnder = [&](rlim_t limit) {
    dir.write("SKY.ATR", older);
    o.addressSpaceLimit = limit;
    return runConverter(o);
  };
  // The dynamic loader's own failure (the program did not start) is 127.
  auto started = [&](rlim_t limit) { return runUnder(limit).exitStatus != 127; };

  // The lowest limit, in pages, at which the program starts.
  rlim_t low = 256 * kPage, high = 256 * 1024 * kPage;
  ASSERT_FALSE(started(low));
  ASSERT_TRUE(started(high));
  while (high - low > kPage) {
    const rlim_t middle = low + (high - low) / 2 / kPage * kPage;
    (started(middle) ? high : low) = middle;
  }

  const std::regex report(support::console::fatalReportPattern("Memoria esaurita"));
  std::size_t failed = 0;
  bool converted = false;
  for (rlim_t limit = high; limit < high + 1024 * kPage && !converted; limit += kPage) {
    SCOPED_TRACE("RLIMIT_AS " + std::to_string(limit / 1024) + " KiB");
    const auto r = runUnder(limit);
    ASSERT_EQ(r.termSignal, 0);
    EXPECT_EQ(r.stderrBytes.find("terminate"), std::string::npos) << r.stderrBytes;
    if (r.exitStatus == 0) {
      EXPECT_EQ(r.stdoutBytes, kBanner + closingText("SKY.ATR"));
      expectRecordsFor(dir.read("SKY.ATR"), lines);
      converted = true;
      continue;
    }
    ASSERT_EQ(r.exitStatus, 1) << r.stderrBytes;
    ++failed;
    EXPECT_EQ(dir.read("SKY.ATR"), older) << "the older destination was touched";
    // The fatal report (nothing could be had, not even the banner's memory)
    // or the read/write route.
    EXPECT_TRUE(std::regex_match(r.stdoutBytes, report) || r.stdoutBytes == kBanner + kReadWriteFailure)
        << r.stdoutBytes;
  }
  EXPECT_TRUE(converted) << "no limit up to 4 MiB above the start converted";
  // The lowest limits at which it starts leave it no room for its own
  // allocations: the case this test is about.
  EXPECT_GT(failed, 0u);

  // Standard error appended to the source (2>>SKY.TXT) under the lowest
  // limits, where the run has not even the memory for its words: no line
  // lands in the source.
  o.captureStderr = false;
  o.stderrPath = dir.file("SKY.TXT");
  o.stderrAppend = true;
  for (rlim_t limit = high; limit < high + 64 * kPage; limit += kPage) {
    SCOPED_TRACE("2>>SKY.TXT, RLIMIT_AS " + std::to_string(limit / 1024) + " KiB");
    const auto r = runUnder(limit);
    EXPECT_TRUE(r.exitStatus == 0 || r.exitStatus == 1) << r.exitStatus;
    ASSERT_EQ(dir.read("SKY.TXT"), joinedLines(lines));
  }
}

// atrtool under the same limits, for each of its commands: from the lowest
// limit at which it starts to one at which it does its work, it either
// works or ends with "atrtool: memory exhausted" and the command's failure
// status (diff's is 2, as for any trouble: 1 would say the files differ),
// never with an abort; what it printed before is the start of its output.
TEST(AddressSpaceLimit, EveryLimitGivesAtrtoolsMessageOrItsWork) {
  if (support::runsUnderEmulator()) GTEST_SKIP() << "the emulator reserves address space of its own under the limit";
  TempDir dir;
  dir.write("SKY.TXT", joinedLines(fixtureLines(10)));
  const std::string records = support::readFileBytes(support::fixturePath("asteroids.atr")).substr(0, 10 * 101);
  dir.write("A.ATR", records);
  dir.write("B.ATR", records.substr(0, 9 * 101));
  struct Case {
    std::vector<std::string> args;
    int works;     // the status of the work done
    int exhausted; // the status of a run out of memory
  };
  const Case cases[] = {
      {{"dump", "A.ATR"}, 0, 1},
      {{"dump", "--format=csv", "A.ATR"}, 0, 1},
      {{"check", "SKY.TXT"}, 0, 1},
      {{"diff", "A.ATR", "B.ATR"}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    RunOptions o;
    o.program = ATRTOOL_BINARY;
    o.args = c.args;
    o.cwd = dir.path();
    o.captureStderr = true;
    const RunResult whole = runConverter(o);
    ASSERT_EQ(whole.exitStatus, c.works);
    auto runUnder = [&](rlim_t limit) {
      o.addressSpaceLimit = limit;
      return runConverter(o);
    };
    rlim_t low = 256 * kPage, high = 256 * 1024 * kPage;
    ASSERT_EQ(runUnder(low).exitStatus, 127);
    ASSERT_NE(runUnder(high).exitStatus, 127);
    while (high - low > kPage) {
      const rlim_t middle = low + (high - low) / 2 / kPage * kPage;
      (runUnder(middle).exitStatus != 127 ? high : low) = middle;
    }
    std::size_t exhausted = 0;
    bool worked = false;
    for (rlim_t limit = high; limit < high + 1024 * kPage && !worked; limit += kPage) {
      SCOPED_TRACE("RLIMIT_AS " + std::to_string(limit / 1024) + " KiB");
      const auto r = runUnder(limit);
      ASSERT_EQ(r.termSignal, 0) << r.stderrBytes;
      EXPECT_TRUE(whole.stdoutBytes.starts_with(r.stdoutBytes));
      if (r.exitStatus == c.works && r.stderrBytes.empty()) {
        EXPECT_EQ(r.stdoutBytes, whole.stdoutBytes);
        worked = true;
        continue;
      }
      ++exhausted;
      ASSERT_EQ(r.exitStatus, c.exhausted) << r.stderrBytes;
      ASSERT_EQ(r.stderrBytes, "atrtool: memory exhausted\n");
    }
    EXPECT_TRUE(worked) << "no limit up to 4 MiB above the start did the work";
    EXPECT_GT(exhausted, 0u);
  }
}

}  // namespace
}  // namespace orbitrax::faults
