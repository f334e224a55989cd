// Faults at the source: a source whose reads fail after it was opened, and a
// FIFO source whose writer goes away early.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_console.hpp"
#include "support/fake_file_api.hpp"
#include "driver/run.hpp"
#include "fault_support.hpp"

namespace orbitrax::faults {
namespace {


// /proc/self/mem opens for reading (every process may read its own memory)
// and its first read fails with EIO: offset 0 is an address that is never
// mapped. Reached through a link whose name passes the name test, it is a
// source that fails after a successful open. The destination was already
// cut to length 0 at its opening.
TEST(SourceReadError, ReadFailingAfterOpenTakesTheReadWriteRoute) {
  TempDir dir;
  ASSERT_EQ(::symlink("/proc/self/mem", dir.file("MEM.TXT").c_str()), 0);
  dir.write("OUT.ATR", std::string(505, '\xEE'));
  const auto r = runIn(dir, {"MEM.TXT", "OUT.ATR"});
  EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.termSignal, 0);
  ASSERT_TRUE(dir.exists("OUT.ATR"));
  EXPECT_EQ(dir.read("OUT.ATR"), "");
}

// No file on Linux fails a read part-way through on demand, so a read error
// after three converted lines is injected through the file interface: the
// first read delivers three lines, the second fails.
TEST(SourceReadError, ReadFailingMidwayKeepsTheRecordsBefore) {
  struct FailingSecondRead : support::FakeFileApi {
    std::size_t firstReadBytes = 0;
    int reads = 0;
    ssize_t read(int fd, void* buffer, std::size_t count) override {
      if (++reads == 2) {
        errno = EIO;
        return -1;
      }
      return FakeFileApi::read(fd, buffer, std::min(count, firstReadBytes));
    }
  } fs;
  const auto lines = fixtureLines(6);
  fs.files["SKY.TXT"].bytes = joinedLines(lines);
  fs.firstReadBytes = 3 * 129;
  fs.files["SKY.ATR"].bytes = std::string(1010, '\xEE');
  support::FakeConsole console;
  support::FakeTerminal terminal;
  EXPECT_EQ(runConversion("SKY.TXT SKY.ATR", console, terminal, fs), 1);
  EXPECT_EQ(console.text(), kBanner + kReadWriteFailure);
  expectRecordsFor(fs.files["SKY.ATR"].bytes, firstOf(lines, 3));
  EXPECT_EQ(fs.openCount(), 0u);
}

// A FIFO whose writer stops in the middle of a line and closes: that is the
// end of the data, not a failure; the cut line is the last record.
TEST(SourceFifo, WriterClosingEarlyEndsTheDataNormally) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "a FIFO's writer coming after its reader: Wine gives a Windows program the end of the data "
                    "then (the Windows build's own tests feed named pipes)";
  TempDir dir;
  const auto lines = fixtureLines(4);
  ASSERT_EQ(::mkfifo(dir.file("SKY.TXT").c_str(), 0644), 0);
  const std::string cut = lines[3].substr(0, 100);  // ends inside the copied fields
  std::thread writer([&] {
    blockBrokenPipeInThisThread();
    const int fd = openFifoForFeeding(dir.file("SKY.TXT"));
    if (fd < 0) return;
    // In pieces, as a slow producer would: each line in two writes.
    for (std::size_t i = 0; i < 3; ++i) {
      writeAll(fd, lines[i].substr(0, 50));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      writeAll(fd, lines[i].substr(50) + "\r\n");
    }
    writeAll(fd, cut);
    ::close(fd);
  });
  const auto r = runIn(dir, {"SKY.TXT", "SKY.ATR"});
  writer.join();
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("SKY.ATR"));
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("SKY.ATR"), {lines[0], lines[1], lines[2], cut});
}

}  // namespace
}  // namespace orbitrax::faults
