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
#include <cstring>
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

std::size_t fromEnvironment(const char* name, std::size_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) : fallback;
}

// Ctrl-C at random moments of a big run: the converter ends with the
// status of Ctrl-C (or, after the end of its work, normally), and the
// destination is its older content untouched or holds whole records only,
// the first records of the source. A SIGINT that comes before Wine has
// started the program ends Wine itself by the signal, with nothing touched
// (on Windows, Ctrl-C before the program's handler is in place ends it
// with the same status as after). ORBITRAX_CONTROL_EVENTS sets how many,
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

  const std::string list = support::readFileBytes(support::fixturePath("asteroids.txt"));
  const std::string listRecords = support::readFileBytes(support::fixturePath("asteroids.atr"));
  const std::size_t listLines = listRecords.size() / kOrbitRecordSize;
  TempDir dir;
  std::string source;
  std::string expected;
  for (std::size_t done = 0; done < lineCount;) {
    const std::size_t take = std::min(listLines, lineCount - done);
    source.append(list, 0, take * 129);
    expected.append(listRecords, 0, take * kOrbitRecordSize);
    done += take;
  }
  dir.write("BIG.TXT", source);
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
    if (r.exitStatus == 0) {
      EXPECT_EQ(r.stdoutBytes, fullConsole);
      EXPECT_TRUE(atr == expected) << "a normal end with " << atr.size() << " bytes";
      ++completed;
      continue;
    }
    if (atr == older) {
      EXPECT_TRUE(r.exitStatus == kControlCExit || (atStart && r.termSignal == SIGINT))
          << "exit status " << r.exitStatus << ", signal " << r.termSignal;
      ++untouched;
      continue;
    }
    EXPECT_EQ(r.exitStatus, kControlCExit);
    ASSERT_EQ(atr.size() % kOrbitRecordSize, 0u) << "a partial record: " << atr.size() << " bytes";
    ASSERT_LE(atr.size(), expected.size());
    ASSERT_TRUE(std::memcmp(atr.data(), expected.data(), atr.size()) == 0) << "not the first records";
    if (atr.size() == expected.size()) ++completed;
    else ++partway;
  }
  std::printf("%zu Ctrl-C: %zu before the destination was touched, %zu during the conversion, %zu at the end\n",
              events, untouched, partway, completed);
  EXPECT_GT(partway, events / 4);
}

}  // namespace
}  // namespace orbitrax::faults
