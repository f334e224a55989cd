// Terminating signals at random moments of a big run of the converter.
// Whatever the moment, the converter ends by the same signal (or, after the
// end of its work, normally) and the destination is its older content
// untouched or holds whole records only: the first records of the source,
// in order. Every signal is at its default action in the child.
//
// The normal run makes a few dozen kills; ORBITRAX_SIGNAL_KILLS sets how
// many (the soak test preset: 300), ORBITRAX_SIGNAL_LINES the size of the
// run, ORBITRAX_SIGNAL_SEED replays a sequence of moments.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "fault_support.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax::faults {
namespace {

// Many kills at random moments of a big run, SIGTERM, SIGINT and SIGHUP
// mixed. With the default action a kill that lands inside a record's write
// (one record in 40 crosses a page) cut the record at the page boundary,
// about one kill in a hundred; so the full check takes a few hundred kills.
TEST(TerminationSignal, KillsAtRandomMomentsLeaveWholeRecordsOnly) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "signals by number are POSIX's: a Windows program gets console control events "
                    "(tests/faults/test_control_events.cpp)";
  const std::size_t kills = fromEnvironment("ORBITRAX_SIGNAL_KILLS", 24);
  const std::size_t lineCount = fromEnvironment("ORBITRAX_SIGNAL_LINES", 200000);
  const unsigned seed = static_cast<unsigned>(fromEnvironment("ORBITRAX_SIGNAL_SEED", std::random_device{}()));
  SCOPED_TRACE("ORBITRAX_SIGNAL_SEED=" + std::to_string(seed));

  TempDir dir;
  const std::string expected = writeRepeatedList(dir, "BIG.TXT", lineCount);
  const std::string older(7, '\xEE');  // no whole record: "untouched" cannot pass as a prefix
  const std::string fullConsole = kBanner + closingText("K.ATR");

  RunOptions o;
  o.args = {"BIG.TXT", "K.ATR"};
  o.cwd = dir.path();
  dir.write("K.ATR", older);
  const auto whole = runConverter(o);
  ASSERT_EQ(whole.exitStatus, 0);
  ASSERT_EQ(dir.read("K.ATR"), expected);

  // The moments follow the run's progress, not the clock (the machine's
  // load sets the pace): one kill in eight comes within the first 5 ms,
  // before or while the converter starts; the others once the destination
  // holds a random number of records, up to all of them.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> early(0, 7);
  std::uniform_int_distribution<long long> startMoment(0, 5000);
  std::uniform_int_distribution<std::size_t> records(0, lineCount);
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  std::uniform_int_distribution<int> which(0, 2);
  std::size_t untouched = 0, partway = 0, completed = 0;
  for (std::size_t k = 0; k < kills; ++k) {
    const int signal = signals[which(random)];
    const bool atStart = early(random) == 0;
    const auto delay = std::chrono::microseconds(startMoment(random));
    const std::size_t after = records(random);
    SCOPED_TRACE("kill " + std::to_string(k + 1) + ": " + ::strsignal(signal) +
                 (atStart ? " " + std::to_string(delay.count()) + " us after the start"
                          : " after record " + std::to_string(after)));
    dir.write("K.ATR", older);
    auto run = startConverter(o);
    if (atStart) std::this_thread::sleep_for(delay);
    else waitForSize(dir.file("K.ATR"), static_cast<off_t>(after * kOrbitRecordSize), std::chrono::microseconds(100));
    ::kill(run.pid, signal);  // a run that has ended but is not reaped yet is not changed by it
    const auto r = finishRun(run);
    const std::string atr = dir.read("K.ATR");
    EXPECT_TRUE(fullConsole.starts_with(r.stdoutBytes)) << r.stdoutBytes;
    if (r.termSignal == 0) {
      // The signal came after the end of the run's work.
      EXPECT_EQ(r.exitStatus, 0);
      EXPECT_EQ(r.stdoutBytes, fullConsole);
      EXPECT_TRUE(atr == expected) << "a normal end with " << atr.size() << " bytes";
      ++completed;
      continue;
    }
    EXPECT_EQ(r.termSignal, signal);
    const RunLeft left = whatTheRunLeft(atr, older, expected);
    ASSERT_NE(left, RunLeft::Damaged);
    if (left == RunLeft::Untouched) ++untouched;
    else if (left == RunLeft::Partway) ++partway;
    else ++completed;
  }
  std::printf("%zu kills: %zu before the destination was touched, %zu during the conversion, %zu at the end\n",
              kills, untouched, partway, completed);
  // Most kills land while records are written.
  EXPECT_GT(partway, kills / 4);
}

}  // namespace
}  // namespace orbitrax::faults
