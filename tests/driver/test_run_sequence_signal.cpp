// A terminating signal at any moment of a run, on fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "driver/run.hpp"
#include "recordfile/orbit_record.hpp"
#include "run_fixture.hpp"
#include "support/console_texts.hpp"
#include "support/fake_console.hpp"
#include "support/fake_diagnostics.hpp"
#include "support/fake_file_api.hpp"
#include "support/fake_termination_signals.hpp"

namespace orbitrax {
namespace {

using namespace tests;
using support::FakeTerminationSignals;

// Where a terminating signal comes in a run of three lines over an older
// destination of 5 bytes. A call that the signal ends (a blocked read or
// console write) fails with EINTR. Whatever the moment, the run prints
// nothing for it, closes every file, returns 1, and the destination holds
// the records written before, whole, or is untouched when the signal came
// before it was opened. Standard error gets nothing either.
TEST(RunSequenceSignal, EndsSilentlyWithWholeRecordsWhereverItComes) {
  enum class At { Banner, SourceOpen, FirstRead, SecondRecordWrite, ClosingMessage };
  struct Case {
    const char* what;
    At at;
    bool destinationOpened;
    std::size_t records;
    std::string console;
  };
  const Case cases[] = {
      {"during the banner, whose write it ends", At::Banner, false, 0, crlf("")},
      {"while the source is opened", At::SourceOpen, false, 0, kBanner},
      {"in the first read, which it ends", At::FirstRead, true, 0, kBanner},
      {"while the second record is written", At::SecondRecordWrite, true, 2, kBanner},
      {"at the closing message, whose write it ends", At::ClosingMessage, true, 3,
       kBanner + crlf("") + crlf("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTerminationSignals signals;
    struct Files : FakeFileApi {
      At at{};
      FakeTerminationSignals* signals = nullptr;
      int pwrites = 0;
      int open(const char* p, int flags, mode_t mode) override {
        if (at == At::SourceOpen && std::string(p) == "A.TXT") signals->signal = SIGTERM;
        return FakeFileApi::open(p, flags, mode);
      }
      ssize_t read(int fd, void* b, std::size_t n) override {
        if (at == At::FirstRead) {
          signals->signal = SIGTERM;
          errno = EINTR;
          return -1;
        }
        return FakeFileApi::read(fd, b, n);
      }
      ssize_t pwrite(int fd, const void* b, std::size_t n, off_t o) override {
        if (at == At::SecondRecordWrite && ++pwrites == 2) signals->signal = SIGTERM;
        return FakeFileApi::pwrite(fd, b, n, o);
      }
    } fs;
    fs.at = c.at;
    fs.signals = &signals;
    fs.files["A.TXT"].bytes = lineNamed("ONE") + "\r\n" + lineNamed("TWO") + "\r\n" + lineNamed("THREE") + "\r\n";
    fs.files["B.ATR"].bytes = "OLDER";
    // The console write that the signal ends: the second banner line, or
    // the closing text.
    FakeConsole console;
    console.failKind = FailureKind::DeviceIoError;
    console.failWhen = [&](std::string_view bytes, std::size_t attempt) {
      const bool now = (c.at == At::Banner && attempt == 1) ||
                       (c.at == At::ClosingMessage && bytes == support::console::kClosingText);
      if (now) signals.signal = SIGINT;
      return now;
    };
    FakeTerminal terminal;
    RecordingDiagnostics diagnostics;
    EXPECT_EQ(runConversion("A.TXT B.ATR", console, terminal, fs, signals, diagnostics), 1);
    EXPECT_EQ(console.text(), c.console);
    EXPECT_EQ(diagnostics.lines, std::vector<std::string>{}) << "the signal ended the run: nothing to say";
    EXPECT_EQ(fs.openCount(), 0u);
    EXPECT_EQ(terminal.calls, std::vector<std::string>{}) << "no fatal report";
    const bool opened = std::find(fs.log.begin(), fs.log.end(), "open B.ATR RDWR|CREAT") != fs.log.end();
    EXPECT_EQ(opened, c.destinationOpened);
    if (!c.destinationOpened) {
      EXPECT_EQ(fs.files["B.ATR"].bytes, "OLDER");
      continue;
    }
    const std::string& atr = fs.files["B.ATR"].bytes;
    ASSERT_EQ(atr.size(), c.records * kOrbitRecordSize);
    const char* names[] = {"ONE", "TWO", "THREE"};
    for (std::size_t i = 0; i < c.records; ++i)
      EXPECT_EQ(atr.substr(i * kOrbitRecordSize + 2, std::strlen(names[i])), names[i]);
    // Nothing is written after the signal is seen.
    EXPECT_EQ(std::count_if(fs.log.begin(), fs.log.end(), [](const std::string& l) { return l.starts_with("pwrite"); }),
              static_cast<std::ptrdiff_t>(c.records));
  }
}

}  // namespace
}  // namespace orbitrax
