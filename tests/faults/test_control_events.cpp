// Ctrl-C for the Windows converter under Wine, which turns a SIGINT to the
// process into the console control event CTRL_C_EVENT, on a thread of the
// process's own, as Windows delivers Ctrl-C. The converter then finishes
// the record it is writing, closes the destination with whole records only,
// prints nothing more and ends with STATUS_CONTROL_C_EXIT (0xC000013A), of
// which Wine's own exit status is the low byte. Built for the Windows
// build's tests alone (the POSIX signals: test_signals.cpp,
// test_random_kills.cpp).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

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

using namespace std::chrono_literals;

// STATUS_CONTROL_C_EXIT & 0xFF: Wine's exit status is the Windows exit
// code's low byte.
constexpr int kControlCExit = 0x3A;

// Ctrl-C at random moments of a big run: the converter ends with the
// status of Ctrl-C (or, after the end of its work, normally), and the
// destination is its older content untouched or holds whole records only,
// the first records of the source. A SIGINT that comes before Wine has
// started the program ends Wine itself, by the signal or with status 0,
// with nothing printed or touched (on Windows, Ctrl-C before the program's
// handler is in place ends it with the same status as after). ORBITRAX_CONTROL_EVENTS sets how many,
// ORBITRAX_SIGNAL_SEED replays a sequence.
//
// Not shown here: Ctrl-C ending a wait for a source that gives no data.
// Wine cannot cancel a program's read of a Unix FIFO, and Windows has no
// FIFOs; the cancelled wait of a named pipe, Windows' own, is shown in
// process by tests/common/windows/test_console_control.cpp.
TEST(ControlEvent, CtrlCAtRandomMomentsLeavesWholeRecordsOnly) {
  const std::size_t events = fromEnvironment("ORBITRAX_CONTROL_EVENTS", 12);
  const std::size_t lineCount = 100000;
  const unsigned seed = static_cast<unsigned>(fromEnvironment("ORBITRAX_SIGNAL_SEED", std::random_device{}()));
  SCOPED_TRACE("ORBITRAX_SIGNAL_SEED=" + std::to_string(seed));

  TempDir dir;
  const std::string expected = writeRepeatedList(dir, "BIG.TXT", lineCount);
  const std::string older(7, '\xEE');
  const std::string fullConsole = kBanner + closingText("K.ATR");
  RunOptions o;
  o.args = {"BIG.TXT", "K.ATR"};
  o.cwd = dir.path();

  std::mt19937 random(seed);
  std::uniform_int_distribution<int> early(0, 7);
  std::uniform_int_distribution<long long> startMoment(0, 200000);
  std::uniform_int_distribution<std::size_t> records(0, lineCount);
  std::size_t untouched = 0, partway = 0, completed = 0;
  for (std::size_t k = 0; k < events; ++k) {
    const bool atStart = early(random) == 0;
    const auto delay = std::chrono::microseconds(startMoment(random));
    const std::size_t after = records(random);
    SCOPED_TRACE("Ctrl-C " + std::to_string(k + 1) +
                 (atStart ? " " + std::to_string(delay.count()) + " us after the start"
                          : " after record " + std::to_string(after)));
    dir.write("K.ATR", older);
    auto run = startConverter(o);
    if (atStart) std::this_thread::sleep_for(delay);
    else waitForSize(dir.file("K.ATR"), static_cast<off_t>(after * kOrbitRecordSize), 100us);
    ::kill(run.pid, SIGINT);
    const auto r = finishRun(run, 60s);
    ASSERT_FALSE(r.hung);
    const std::string atr = dir.read("K.ATR");
    EXPECT_TRUE(fullConsole.starts_with(r.stdoutBytes)) << r.stdoutBytes;
    const RunLeft left = whatTheRunLeft(atr, older, expected);
    ASSERT_NE(left, RunLeft::Damaged);
    if (atStart && r.stdoutBytes.empty() && left == RunLeft::Untouched && r.exitStatus != kControlCExit) {
      // Wine itself ended, by the signal or with 0, before the program ran.
      EXPECT_TRUE(r.termSignal == SIGINT || r.exitStatus == 0)
          << "exit status " << r.exitStatus << ", signal " << r.termSignal;
      ++untouched;
      continue;
    }
    if (r.exitStatus == 0) {
      // Ctrl-C came after the end of the run's work.
      EXPECT_EQ(r.stdoutBytes, fullConsole);
      EXPECT_EQ(left, RunLeft::Everything) << "a normal end with " << atr.size() << " bytes";
      ++completed;
      continue;
    }
    EXPECT_EQ(r.exitStatus, kControlCExit) << "signal " << r.termSignal;
    if (left == RunLeft::Untouched) ++untouched;
    else if (left == RunLeft::Partway) ++partway;
    else ++completed;
  }
  std::printf("%zu Ctrl-C: %zu before the destination was touched, %zu during the conversion, %zu at the end\n",
              events, untouched, partway, completed);
  EXPECT_GT(partway, events / 4);
}

}  // namespace
}  // namespace orbitrax::faults
