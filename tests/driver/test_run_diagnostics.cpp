// What a run says on standard error when it stops, on fakes: one line,
// what failed, where, and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "driver/diagnostics.hpp"
#include "driver/run.hpp"
#include "recordfile/orbit_record.hpp"
#include "support/asteroid_lines.hpp"
#include "run_fixture.hpp"
#include "support/console_texts.hpp"
#include "support/fake_console.hpp"
#include "support/fake_diagnostics.hpp"
#include "support/fake_file_api.hpp"

namespace orbitrax {
namespace {

using namespace tests;

// A file system whose calls fail when a test says so: the n-th read or
// write (from 1), a close of one path, a stat of the destination.
struct ScriptedFiles : FakeFileApi {
  int failRead = 0;
  int readErrnoToGive = EIO;
  int failWrite = 0;
  int writeErrnoToGive = 0;  // 0: a short write
  std::string failClose;
  bool failStat = false;
  int reads = 0;
  int writes = 0;
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    if (++reads == failRead) {
      errno = readErrnoToGive;
      return -1;
    }
    return FakeFileApi::read(fd, buffer, std::min<std::size_t>(count, 64));
  }
  ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override {
    if (++writes == failWrite) {
      if (writeErrnoToGive != 0) {
        errno = writeErrnoToGive;
        return -1;
      }
      return FakeFileApi::pwrite(fd, buffer, count / 2, offset);
    }
    return FakeFileApi::pwrite(fd, buffer, count, offset);
  }
  int close(int fd) override {
    if (!failClose.empty() && isSameFile(fd, failClose.c_str(), &closing_) == 0 && closing_) {
      FakeFileApi::close(fd);
      errno = EIO;
      return -1;
    }
    return FakeFileApi::close(fd);
  }
  int isSameFile(int fd, const char* path, bool* same) override {
    if (failStat && std::string(path) == "b.atr") {
      errno = ELOOP;
      return -1;
    }
    return FakeFileApi::isSameFile(fd, path, same);
  }

 private:
  bool closing_ = false;
};

// Every way a run can stop, each with its one line on standard error: what
// failed, in which file, line and column, and the system's reason. The
// console shows what it always shows; a run that succeeds says nothing.
TEST(RunDiagnostics, OneLineSaysWhatFailed) {
  const std::string good = lineNamed("GOOD");
  const std::string blanks(80, ' ');
  // A name too long for the line: its start and its end (231 and 230
  // bytes) and "..." fill the line's 511 bytes with the rest of the message.
  std::string longName;
  for (int i = 0; i < 300; ++i) longName += "./";
  longName += "a.txt";
  const std::string longNameShown = longName.substr(0, 231) + "..." + longName.substr(longName.size() - 230);
  struct Case {
    const char* what;
    std::string tail;
    std::function<void(ScriptedFiles&, FakeConsole&)> arrange;
    std::string console;
    std::vector<std::string> lines;
  };
  const auto none = [](ScriptedFiles&, FakeConsole&) {};
  const Case cases[] = {
      {"success", "a.txt b.atr", none, kBanner + support::console::closingText("B.ATR"), {}},
      {"no names", "", none, kBanner + support::console::kNoNames + kUsage,
       {"orbitrax: missing the source and destination names\n"}},
      {"one name", "a.txt", none, kBanner + support::console::kOneName + kUsage,
       {"orbitrax: missing the destination name after 'a.txt'\n"}},
      {"one name, too long for the line", longName, none, kBanner + support::console::kOneName + kUsage,
       {"orbitrax: missing the destination name after '" + longNameShown + "'\n"}},
      // The name refusals say what to do.
      {"a source stem of 9", "abcdefghi.txt b.atr", none, kBanner + support::console::kBadSourceName + kUsage,
       {"orbitrax: abcdefghi.txt: the source name's stem is longer than 8 bytes; give the name as "
        "./abcdefghi.txt (the stem before the first point is then empty)\n"}},
      {"a source in a folder", "lists/ast.txt b.atr", none, kBanner + support::console::kBadSourceName + kUsage,
       {"orbitrax: lists/ast.txt: the source name's stem is longer than 8 bytes; give the name as "
        "./lists/ast.txt (the stem before the first point is then empty)\n"}},
      {"an absolute source", "/home/me/ast.txt b.atr", none, kBanner + support::console::kBadSourceName + kUsage,
       {"orbitrax: /home/me/ast.txt: the source name's stem is longer than 8 bytes; run orbitrax in the list's "
        "folder and give the name as ./ast.txt (the stem before the first point is then empty)\n"}},
      {"a source on a drive", "C:\\LISTS\\ASTEROIDS.TXT b.atr", none,
       kBanner + support::console::kBadSourceName + kUsage,
       {"orbitrax: C:\\LISTS\\ASTEROIDS.TXT: the source name's stem is longer than 8 bytes; run orbitrax in the "
        "list's folder and give the name as ./ASTEROIDS.TXT (the stem before the first point is then empty)\n"}},
      {"a destination of 13", "a.txt abcdefghi.atr", none, kBanner + support::console::kBadDestinationName + kUsage,
       {"orbitrax: abcdefghi.atr: the destination name is longer than 12 bytes; give a shorter name, in the "
        "current folder (such as abcdefgh.atr)\n"}},
      {"a destination in a folder", "a.txt lists/Sky.ATR", none,
       kBanner + support::console::kBadDestinationName + kUsage,
       {"orbitrax: lists/Sky.ATR: the destination name is longer than 12 bytes; give a shorter name, in the "
        "current folder (such as Sky.ATR)\n"}},
      {"a destination whose stem's cut falls inside a character", "a.txt abcdefg\xC3\xA9.atr", none,
       kBanner + support::console::kBadDestinationName + kUsage,
       {"orbitrax: abcdefg\xC3\xA9.atr: the destination name is longer than 12 bytes; give a shorter name, in the "
        "current folder (such as abcdefg.atr)\n"}},
      {"a destination whose short name would be refused", "a.txt a;bcdefghij.atr", none,
       kBanner + support::console::kBadDestinationName + kUsage,
       {"orbitrax: a;bcdefghij.atr: the destination name is longer than 12 bytes; give a shorter name, in the "
        "current folder\n"}},
      {"a destination with an empty stem", "a.txt dir/.abcdefghi.atr", none,
       kBanner + support::console::kBadDestinationName + kUsage,
       {"orbitrax: dir/.abcdefghi.atr: the destination name is longer than 12 bytes; give a shorter name, in the "
        "current folder\n"}},
      {"no source", "none.txt b.atr", none, kBanner + kSourceNotOpened + kUsage,
       {"orbitrax: none.txt: cannot open for reading: No such file or directory\n"}},
      {"source refused", "a.txt b.atr",
       [](ScriptedFiles& fs, FakeConsole&) { fs.files["a.txt"].readable = false; },
       kBanner + kSourceNotOpened + kUsage, {"orbitrax: a.txt: cannot open for reading: Permission denied\n"}},
      {"destination a directory", "a.txt b.atr",
       [](ScriptedFiles& fs, FakeConsole&) { fs.files["b.atr"].directory = true; }, kBanner + kRw,
       {"orbitrax: b.atr: cannot open for writing: Is a directory\n"}},
      {"destination not to be asked about", "a.txt b.atr",
       [](ScriptedFiles& fs, FakeConsole&) { fs.failStat = true; }, kBanner + kRw,
       {"orbitrax: b.atr: cannot stat: Too many levels of symbolic links\n"}},
      {"destination a control byte", "a.txt b\x01.atr", none, kBanner + kRw,
       {"orbitrax: b\\x01.atr: the name holds the control byte \\x01, which a file name may not\n"}},
      {"destination cannot be cut", "a.txt b.atr", [](ScriptedFiles& fs, FakeConsole&) { fs.ftruncateErrno = EINVAL; },
       kBanner + kRw, {"orbitrax: b.atr: cannot truncate to length 0: Invalid argument\n"}},
      {"destination locked", "a.txt b.atr", [](ScriptedFiles& fs, FakeConsole&) { fs.lockErrno = EWOULDBLOCK; },
       kBanner + kRw, {"orbitrax: b.atr: cannot lock for writing: another run is writing it\n"}},
      {"destination is standard output's file", "a.txt b.atr",
       [](ScriptedFiles& fs, FakeConsole& console) {
         fs.files["b.atr"].bytes = "older";
         console.fd = 1;
         fs.attach(1, "b.atr");
       },
       kBanner + kRw, {"orbitrax: b.atr: standard output is the destination file\n"}},
      {"a line that fails, after an empty one", "a.txt b.atr",
       [&](ScriptedFiles& fs, FakeConsole&) { fs.files["a.txt"].bytes = good + "\r\n\r\n" + blanks + "\r\n" + good; },
       kBanner + kRw, {"orbitrax: a.txt:3:70: division by zero in the orbit derivation: semiMajorAxis (columns 70-78) is "
        "blank, which reads as 0\n"}},
      {"a read that fails after two lines", "a.txt b.atr",
       [&](ScriptedFiles& fs, FakeConsole&) {
         fs.files["a.txt"].bytes = good + "\n" + good + "\nabc";  // 161 bytes: reads of 64, 64, 33
         fs.failRead = 4;
       },
       kBanner + kRw, {"orbitrax: a.txt: read failed after line 2: Input/output error\n"}},
      {"a read that fails at once", "a.txt b.atr", [](ScriptedFiles& fs, FakeConsole&) { fs.failRead = 1; },
       kBanner + kRw, {"orbitrax: a.txt: read failed: Input/output error\n"}},
      {"a write refused after two records", "a.txt b.atr",
       [&](ScriptedFiles& fs, FakeConsole&) {
         fs.files["a.txt"].bytes = good + "\n" + good + "\n" + good + "\n";
         fs.failWrite = 3;
         fs.writeErrnoToGive = EFBIG;
       },
       kBanner + kRw, {"orbitrax: b.atr: write failed after record 2: File too large\n"}},
      {"a short write after a record", "a.txt b.atr",
       [&](ScriptedFiles& fs, FakeConsole&) {
         fs.files["a.txt"].bytes = good + "\n" + good + "\n";
         fs.failWrite = 2;
       },
       kBanner + kRw, {"orbitrax: b.atr: write failed after record 1: only part of record 2 fit\n"}},
      {"a short first write", "a.txt b.atr", [](ScriptedFiles& fs, FakeConsole&) { fs.failWrite = 1; }, kBanner + kRw,
       {"orbitrax: b.atr: write failed at record 1: only part of it fit\n"}},
      {"the source's close", "a.txt b.atr", [](ScriptedFiles& fs, FakeConsole&) { fs.failClose = "a.txt"; },
       kBanner + kRw, {"orbitrax: a.txt: cannot close: Input/output error\n"}},
      {"the destination's close", "a.txt b.atr", [](ScriptedFiles& fs, FakeConsole&) { fs.failClose = "b.atr"; },
       kBanner + kRw, {"orbitrax: b.atr: cannot close: Input/output error\n"}},
      {"the closing message", "a.txt b.atr",
       [](ScriptedFiles&, FakeConsole& console) {
         console.failErrno = EPIPE;
         console.failWhen = [](std::string_view bytes, std::size_t) { return bytes == support::console::kClosingText; };
       },
       kBanner + crlf("") + crlf("") + kRw, {"orbitrax: write error: Broken pipe\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedFiles fs;
    fs.files["a.txt"].bytes = good + "\r\n";
    FakeConsole console;
    FakeTerminal terminal;
    c.arrange(fs, console);
    RecordingDiagnostics diagnostics;
    runConversion(c.tail, console, terminal, fs, noTerminationSignals(), diagnostics);
    EXPECT_EQ(console.text(), c.console);
    EXPECT_EQ(diagnostics.lines, c.lines);
  }
}

// A name too long for the line shows shortened twice, in the line's place
// and in its hint, which stays whole.
TEST(RunDiagnostics, ANameHintFitsTheLine) {
  const std::string name = "/" + std::string(700, 'd') + "/" + std::string(300, 'n') + ".txt";
  FakeConsole console;
  FakeTerminal terminal;
  FakeFileApi fs;
  RecordingDiagnostics diagnostics;
  EXPECT_EQ(runConversion(name + " b.atr", console, terminal, fs, noTerminationSignals(), diagnostics), 2);
  ASSERT_EQ(diagnostics.lines.size(), 1u);
  const std::string& line = diagnostics.lines[0];
  EXPECT_EQ(line.size(), DiagnosticLine::kMaxLine);
  EXPECT_TRUE(line.starts_with("orbitrax: /ddd")) << line;
  EXPECT_NE(line.find("ddd...nnn"), std::string::npos) << line;
  EXPECT_NE(line.find("nnn.txt: the source name's stem is longer than 8 bytes"), std::string::npos) << line;
  EXPECT_NE(line.find("; run orbitrax in the list's folder and give the name as ./nnn"), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with("nnn.txt (the stem before the first point is then empty)\n")) << line;
}

// A line that converts with text the parse ignores in its mean anomaly.
std::string lineIgnoring(std::string_view anomaly) {
  return support::LineBuilder(0).at(1, "W").right(AsteroidField::meanAnomaly, anomaly)
      .right(AsteroidField::semiMajorAxis, "1").line();
}

// The warnings about ignored text, line by line, in check's words: the
// first ten, then one line that counts the rest, before the line of a
// failure; the console and the records as without them.
TEST(RunDiagnostics, TenWarningsThenOneLineForTheRest) {
  const std::string warning = "orbitrax: a.txt:%: warning: meanAnomaly (columns 61-68) is \"1x\": \"x\" after the "
                              "number is ignored, so it reads as 1\n";
  const auto warningAt = [&](int line) {
    std::string w = warning;
    return w.replace(w.find('%'), 1, std::to_string(line) + ":68");
  };
  struct Case {
    const char* what;
    int warned;        // lines with the warning, from line 1
    bool failingLast;  // then a line that fails
    std::vector<std::string> after;  // the lines after the ten
  };
  const Case cases[] = {
      {"ten", 10, false, {}},
      {"eleven", 11, false, {"orbitrax: a.txt: 1 more warning not shown (atrtool check lists them all)\n"}},
      {"thirteen, then a failure", 13, true,
       {"orbitrax: a.txt: 3 more warnings not shown (atrtool check lists them all)\n",
        "orbitrax: a.txt:14:70: division by zero in the orbit derivation: semiMajorAxis (columns 70-78) is "
        "blank, which reads as 0\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string list;
    for (int i = 0; i < c.warned; ++i) list += lineIgnoring("1x") + "\r\n";
    if (c.failingLast) list += std::string(80, ' ') + "\r\n";
    Fixture f;
    f.fs.files["a.txt"].bytes = list;
    RecordingDiagnostics diagnostics;
    runConversion("a.txt b.atr", f.console, f.terminal, f.fs, noTerminationSignals(), diagnostics);
    std::vector<std::string> expected;
    for (int line = 1; line <= std::min(c.warned, 10); ++line) expected.push_back(warningAt(line));
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(diagnostics.lines, expected);
    EXPECT_EQ(f.console.text(), c.failingLast ? kBanner + kRw : kBanner + support::console::closingText("B.ATR"));
    EXPECT_EQ(f.fs.files["b.atr"].bytes.size(), static_cast<std::size_t>(c.warned) * kOrbitRecordSize);
  }
}

// A warning never goes into the source or the destination (2>>a.txt,
// 2>b.atr), whatever else the run says; elsewhere it is said.
TEST(RunDiagnostics, NoWarningIntoTheRunsFiles) {
  struct Case {
    const char* what;
    const char* diagnosticsFile;
    std::size_t lines;
  };
  const Case cases[] = {
      {"into the source", "a.txt", 0},
      {"into the destination", "b.atr", 0},
      {"elsewhere", "other", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.fs.files["a.txt"].bytes = "\xEF\xBB\xBF" + lineNamed("X") + "\r\n" + lineIgnoring("1x") + "\r\n";
    f.fs.files["b.atr"].bytes = "";
    f.fs.files["other"].bytes = "";
    f.fs.attach(2, c.diagnosticsFile);
    RecordingDiagnostics diagnostics;
    diagnostics.fd = 2;
    EXPECT_EQ(runConversion("a.txt b.atr", f.console, f.terminal, f.fs, noTerminationSignals(), diagnostics), 0);
    EXPECT_EQ(f.console.text(), kBanner + support::console::closingText("B.ATR"));
    EXPECT_EQ(diagnostics.lines.size(), c.lines);
  }
}

// A run that ends in the fatal report says why too, once: the console's
// failure, or the close that failed inside the end of the run, unless the
// route had already said why the run stopped.
TEST(RunDiagnostics, FatalReportSaysWhyOnceAtMost) {
  {
    SCOPED_TRACE("the banner cannot be written");
    FakeConsole console;
    console.failFrom(0);
    FakeTerminal terminal;
    FakeFileApi fs;
    RecordingDiagnostics diagnostics;
    EXPECT_EQ(runConversion("a.txt b.atr", console, terminal, fs, noTerminationSignals(), diagnostics), 1);
    EXPECT_EQ(diagnostics.lines, std::vector<std::string>{"orbitrax: write error: No space left on device\n"});
  }
  {
    SCOPED_TRACE("the source's close fails, then the destination's in the end of the run");
    Fixture f;
    f.fs.files["a.txt"].bytes = lineNamed("X") + "\r\n";
    f.fs.closeErrno = EIO;
    RecordingDiagnostics diagnostics;
    EXPECT_EQ(runConversion("a.txt b.atr", f.console, f.terminal, f.fs, noTerminationSignals(), diagnostics), 1);
    EXPECT_EQ(diagnostics.lines, std::vector<std::string>{"orbitrax: a.txt: cannot close: Input/output error\n"});
  }
  {
    SCOPED_TRACE("the read/write route's own message cannot be written");
    Fixture f;
    f.fs.files["a.txt"].bytes = std::string(80, ' ') + "\r\n";
    f.console.failWhen = [](std::string_view bytes, std::size_t) { return bytes.starts_with("Errore"); };
    RecordingDiagnostics diagnostics;
    EXPECT_EQ(runConversion("a.txt b.atr", f.console, f.terminal, f.fs, noTerminationSignals(), diagnostics), 1);
    EXPECT_EQ(diagnostics.lines, std::vector<std::string>{
                                     "orbitrax: a.txt:1:70: division by zero in the orbit derivation: "
                                     "semiMajorAxis (columns 70-78) is blank, which reads as 0\n"});
  }
}

}  // namespace
}  // namespace orbitrax
