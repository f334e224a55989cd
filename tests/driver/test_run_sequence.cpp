// The run sequence and its failure routes, on fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>

#include "driver/fatal_report.hpp"
#include "driver/messages.hpp"
#include "driver/run.hpp"
#include "recordfile/orbit_record.hpp"
#include "support/asteroid_lines.hpp"
#include "support/console_texts.hpp"
#include "support/fake_console.hpp"
#include "support/fake_diagnostics.hpp"
#include "support/fake_file_api.hpp"
#include "support/fake_termination_signals.hpp"
#include "support/run_program.hpp"

namespace orbitrax {
namespace {

using support::FakeConsole;
using support::FakeFileApi;
using support::FakeTerminal;
using support::FakeTerminationSignals;
using support::RecordingDiagnostics;
using support::console::crlf;
using support::console::fatalReportPattern;

const std::string& kBanner = support::console::kBanner;
const std::string& kUsage = support::console::kUsage;
const std::string& kRw = support::console::kReadWriteFailure;
const std::string& kSourceNotOpened = support::console::kSourceNotOpened;

// A line that converts: the name, blanks, and a semi-major axis of 1 in
// columns 70-78 (every other field reads as 0).
std::string lineNamed(std::string_view name) {
  return support::LineBuilder(0).at(1, name).right(AsteroidField::semiMajorAxis, "1").line();
}

struct Fixture {
  FakeConsole console;
  FakeTerminal terminal;
  FakeFileApi fs;
  int run(std::string_view tail) { return runConversion(tail, console, terminal, fs); }
};

TEST(RunSequence, NormalRunWritesRecordsAndClosesEverything) {
  Fixture f;
  f.fs.files["sky.txt"].bytes = lineNamed("ONE") + "\r\n" + lineNamed("TWO") + "\n" + lineNamed("THREE");
  EXPECT_EQ(f.run("sky.txt sky.atr"), 0);
  EXPECT_EQ(f.console.text(), kBanner + support::console::closingText("SKY.ATR"));
  EXPECT_EQ(f.fs.files["sky.atr"].bytes.size(), 303u);
  EXPECT_EQ(f.fs.openCount(), 0u);
  // The closing text and the name are two writes (printText, printLine).
  ASSERT_GE(f.console.writes.size(), 2u);
  EXPECT_EQ(f.console.writes[f.console.writes.size() - 2], support::console::kClosingText);
  EXPECT_EQ(f.console.writes.back(), "SKY.ATR\r\n");
  // One write per message.
  EXPECT_EQ(f.console.writes[2], crlf(support::console::kBannerTitle));
}

TEST(RunSequence, SourceOpenedReadOnlyAndDestinationNeverBeforeIt) {
  Fixture f;
  f.fs.files["A.TXT"].bytes = lineNamed("X") + "\r\n";
  EXPECT_EQ(f.run("A.TXT B.ATR"), 0);
  ASSERT_GE(f.fs.log.size(), 2u);
  EXPECT_EQ(f.fs.log[0], "open A.TXT RDONLY");
  EXPECT_EQ(f.fs.log[1], "open B.ATR RDWR|CREAT");
}

// Both files are closed before the closing message is printed.
TEST(RunSequence, FilesAreClosedBeforeTheClosingMessage) {
  Fixture f;
  f.fs.files["A.TXT"].bytes = lineNamed("X") + "\r\n";
  std::size_t openAtClosing = 99;
  f.console.failWhen = [&](std::string_view bytes, std::size_t) {
    if (bytes == support::console::kClosingText) openAtClosing = f.fs.openCount();
    return false;
  };
  EXPECT_EQ(f.run("A.TXT B.ATR"), 0);
  EXPECT_EQ(openAtClosing, 0u);
}

// A destination that is the source itself, or the file the console writes
// to, is refused before it is opened (and so before it is cut): the
// read/write route, the file unchanged.
TEST(RunSequence, DestinationInUseIsRefusedBeforeItIsOpened) {
  const std::string text = lineNamed("X") + "\r\n";
  {
    SCOPED_TRACE("the source itself");
    Fixture f;
    f.fs.files["SKY.ATR"].bytes = text;
    EXPECT_EQ(f.run("SKY.ATR SKY.ATR"), 1);
    EXPECT_EQ(f.console.text(), kBanner + kRw);
    EXPECT_EQ(f.fs.files["SKY.ATR"].bytes, text);
    EXPECT_EQ(f.fs.log, (std::vector<std::string>{"open SKY.ATR RDONLY", "close SKY.ATR"}));
  }
  {
    SCOPED_TRACE("the console's file");
    Fixture f;
    f.fs.files["A.TXT"].bytes = text;
    f.fs.files["B.ATR"].bytes = "older";
    f.console.fd = 1;
    f.fs.attach(1, "B.ATR");
    EXPECT_EQ(f.run("A.TXT B.ATR"), 1);
    EXPECT_EQ(f.console.text(), kBanner + kRw);
    EXPECT_EQ(f.fs.files["B.ATR"].bytes, "older");
    EXPECT_EQ(f.fs.log, (std::vector<std::string>{"open A.TXT RDONLY", "close A.TXT"}));
  }
}

// A name that the tests before the opening found harmless can name another
// file by the time it is opened (a rename in between): here the name
// resolves to another file from its opening on. The file opened is tested
// again, by its identity: a destination that is the source or the console's
// file is closed before it is locked or cut, and a source that is the
// console's file ends the run with nothing more on the console.
TEST(RunSequence, NameSwappedAfterItsTestIsRefusedByTheFileOpened) {
  struct SwappedAtOpen : FakeFileApi {
    std::string name;
    std::string resolvesTo;
    int open(const char* path, int flags, mode_t mode) override {
      return FakeFileApi::open(path == name ? resolvesTo.c_str() : path, flags, mode);
    }
  };
  struct Case {
    const char* what;
    const char* name;
    const char* resolvesTo;
    std::string console;
    const char* diagnostic;
  };
  const Case cases[] = {
      {"destination to the source", "B.ATR", "A.TXT", kBanner + kRw,
       "orbitrax: B.ATR: the destination is the source file\n"},
      {"destination to the console's file", "B.ATR", "C.OUT", kBanner + kRw,
       "orbitrax: B.ATR: standard output is the destination file\n"},
      {"source to the console's file", "A.TXT", "C.OUT", kBanner,
       "orbitrax: A.TXT: standard output is the source file\n"},
  };
  const std::string text = lineNamed("X") + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SwappedAtOpen fs;
    fs.name = c.name;
    fs.resolvesTo = c.resolvesTo;
    fs.files["A.TXT"].bytes = text;
    fs.files["B.ATR"].bytes = "older";
    fs.files["C.OUT"].bytes = "console";
    FakeConsole console;
    console.fd = 1;
    fs.attach(1, "C.OUT");
    FakeTerminal terminal;
    RecordingDiagnostics diagnostics;
    EXPECT_EQ(runConversion("A.TXT B.ATR", console, terminal, fs, noTerminationSignals(), diagnostics), 1);
    EXPECT_EQ(console.text(), c.console);
    EXPECT_EQ(diagnostics.lines, std::vector<std::string>{c.diagnostic});
    EXPECT_EQ(fs.files["A.TXT"].bytes, text);
    EXPECT_EQ(fs.files["B.ATR"].bytes, "older");
    EXPECT_EQ(fs.files["C.OUT"].bytes, "console");
    EXPECT_EQ(fs.openCount(), 0u);
    for (const auto& call : fs.log)
      EXPECT_FALSE(call.starts_with("lock") || call.starts_with("ftruncate") || call.starts_with("pwrite")) << call;
  }
}

// A console whose file cannot be asked about (the question fails) is no
// reason to refuse the destination.
TEST(RunSequence, UnanswerableConsoleDescriptorIsNoReasonToRefuse) {
  Fixture f;
  f.fs.files["A.TXT"].bytes = lineNamed("X") + "\r\n";
  f.console.fd = 9;  // unknown to the fake: isSameFile fails with EBADF
  EXPECT_EQ(f.run("A.TXT B.ATR"), 0);
  EXPECT_EQ(f.fs.files["B.ATR"].bytes.size(), 101u);
}

// A failure while no route is armed: the fatal report, exit 1.
TEST(RunSequence, BannerFailureIsAFatalReport) {
  Fixture f;
  f.console.failFrom(0);
  EXPECT_EQ(f.run("A.TXT B.ATR"), 1);
  EXPECT_TRUE(f.fs.log.empty());
}

TEST(RunSequence, FailureWhileNoRouteArmedReportsTheFailure) {
  Fixture f;
  f.console.failFrom(3);  // the fourth banner line
  EXPECT_EQ(f.run(""), 1);
  // The failed write is not recorded, the report's writes fail too; so look
  // at a console that fails once only.
  FakeConsole console;
  console.failWhen = [](std::string_view, std::size_t attempt) { return attempt == 3; };
  FakeTerminal terminal;
  FakeFileApi fs;
  EXPECT_EQ(runConversion("", console, terminal, fs), 1);
  const std::string text = console.text();
  const std::string banner3 = crlf("") + crlf("") + crlf(support::console::kBannerTitle);
  ASSERT_EQ(text.substr(0, banner3.size()), banner3);
  EXPECT_TRUE(std::regex_match(text.substr(banner3.size()), std::regex(fatalReportPattern("Disco pieno"))))
      << text.substr(banner3.size());
  EXPECT_EQ(terminal.calls, (std::vector<std::string>{"ask"}));
}

TEST(RunSequence, SourceOpenRoutePrintsMessageAndUsage) {
  Fixture f;
  EXPECT_EQ(f.run("NONE.TXT B.ATR"), 2);
  EXPECT_EQ(f.console.text(), kBanner + kSourceNotOpened + kUsage);
  EXPECT_FALSE(f.fs.files.count("B.ATR"));
}

TEST(RunSequence, SourceDirectoryIsClosedAndRouted) {
  Fixture f;
  f.fs.files["DIR"].directory = true;
  EXPECT_EQ(f.run("DIR B.ATR"), 2);
  EXPECT_EQ(f.console.text(), kBanner + kSourceNotOpened + kUsage);
  EXPECT_EQ(f.fs.openCount(), 0u);
}

// A failure during SourceOpenRoute's own steps takes no route.
TEST(RunSequence, FailureDuringSourceOpenRouteStepsIsFatal) {
  Fixture f;
  f.console.failFrom(4);  // the route's message
  EXPECT_EQ(f.run("NONE.TXT B.ATR"), 1);
  EXPECT_EQ(f.console.text(), kBanner);
}

// The usage text runs with SourceOpenRoute armed and not in use: a failure in
// it is routed again.
TEST(RunSequence, FailureInTheUsageTextAfterSourceOpenRouteIsRoutedAgain) {
  FakeConsole console;
  console.failKind = FailureKind::DeviceIoError;
  console.failWhen = [failed = false](std::string_view bytes, std::size_t) mutable {
    if (failed || !bytes.starts_with("Utilizzare")) return false;
    failed = true;
    return true;
  };
  FakeTerminal terminal;
  FakeFileApi fs;
  EXPECT_EQ(runConversion("NONE.TXT B.ATR", console, terminal, fs), 2);
  EXPECT_EQ(console.text(), kBanner + kSourceNotOpened + kSourceNotOpened + kUsage);
}

TEST(RunSequence, DestinationFailureClosesTheSource) {
  Fixture f;
  f.fs.files["A.TXT"].bytes = lineNamed("X") + "\r\n";
  f.fs.files["B.ATR"].directory = true;
  EXPECT_EQ(f.run("A.TXT B.ATR"), 1);
  EXPECT_EQ(f.console.text(), kBanner + kRw);
  EXPECT_EQ(f.fs.openCount(), 0u);
}

TEST(RunSequence, ReadErrorTakesTheReadWriteRoute) {
  Fixture f;
  f.fs.files["A.TXT"].bytes = lineNamed("X") + "\r\n";
  f.fs.readErrno = EIO;
  EXPECT_EQ(f.run("A.TXT B.ATR"), 1);
  EXPECT_EQ(f.console.text(), kBanner + kRw);
  EXPECT_EQ(f.fs.files["B.ATR"].bytes, "");
  EXPECT_EQ(f.fs.openCount(), 0u);
}

// Two records go through, then the medium is full in the third.
TEST(RunSequence, WriteFailureKeepsEarlierRecords) {
  struct FillingUp : FakeFileApi {
    int left = 2;
    ssize_t pwrite(int fd, const void* b, std::size_t n, off_t o) override {
      if (left-- <= 0) pwriteAccept = 10;
      return FakeFileApi::pwrite(fd, b, n, o);
    }
  } fs;
  FakeConsole console;
  FakeTerminal terminal;
  fs.files["A.TXT"].bytes = lineNamed("ONE") + "\r\n" + lineNamed("TWO") + "\r\n" + lineNamed("THREE") + "\r\n" + lineNamed("FOUR") + "\r\n";
  EXPECT_EQ(runConversion("A.TXT B.ATR", console, terminal, fs), 1);
  EXPECT_EQ(console.text(), kBanner + kRw);
  EXPECT_EQ(fs.files["B.ATR"].bytes.size(), 202u);
  EXPECT_EQ(fs.files["B.ATR"].bytes.substr(101 + 2, 3), "TWO");
  EXPECT_EQ(fs.openCount(), 0u);
}

TEST(RunSequence, ClosingMessageFailureTakesTheReadWriteRoute) {
  Fixture f;
  f.fs.files["A.TXT"].bytes = lineNamed("X") + "\r\n";
  FakeConsole console;
  console.failKind = FailureKind::DeviceIoError;
  console.failWhen = [](std::string_view bytes, std::size_t) { return bytes == support::console::kClosingText; };
  EXPECT_EQ(runConversion("A.TXT B.ATR", console, f.terminal, f.fs), 1);
  EXPECT_EQ(console.text(), kBanner + crlf("") + crlf("") + kRw);
}

// Failures inside endRun take no route: the fatal report.
TEST(RunSequence, CloseFailureInEndRunIsFatal) {
  Fixture f;
  f.fs.files["A.TXT"].bytes = lineNamed("X") + "\r\n";
  f.fs.closeErrno = EIO;  // every close fails
  EXPECT_EQ(f.run("A.TXT B.ATR"), 1);
  const std::string text = f.console.text();
  ASSERT_EQ(text.substr(0, kBanner.size() + kRw.size()), kBanner + kRw);
  EXPECT_TRUE(std::regex_match(text.substr(kBanner.size() + kRw.size()),
                               std::regex(fatalReportPattern("Errore di I/O della periferica"))))
      << text;
  EXPECT_EQ(f.fs.openCount(), 0u);
}

// A failure during ReadWriteRoute's own steps takes no route.
TEST(RunSequence, FailureOfTheReadWriteMessageIsFatal) {
  Fixture f;
  f.fs.files["A.TXT"].bytes = lineNamed("X") + "\r\n";
  f.fs.files["B.ATR"].directory = true;
  f.console.failFrom(4);
  EXPECT_EQ(f.run("A.TXT B.ATR"), 1);
  EXPECT_EQ(f.console.text(), kBanner);
  EXPECT_EQ(f.fs.openCount(), 0u);
}

// A destination that another run holds locked: the read/write route, and
// one line on standard error that says why, with the name as typed. The
// file is neither cut nor written.
TEST(RunSequence, LockedDestinationTakesTheReadWriteRouteAndSaysWhy) {
  Fixture f;
  f.fs.files["a.txt"].bytes = lineNamed("X") + "\r\n";
  f.fs.files["b.atr"].bytes = "OLDER";
  f.fs.lockErrno = EWOULDBLOCK;
  RecordingDiagnostics diagnostics;
  EXPECT_EQ(runConversion("a.txt b.atr", f.console, f.terminal, f.fs, noTerminationSignals(), diagnostics), 1);
  EXPECT_EQ(f.console.text(), kBanner + kRw);
  EXPECT_EQ(diagnostics.lines,
            std::vector<std::string>{"orbitrax: b.atr: cannot lock for writing: another run is writing it\n"});
  EXPECT_EQ(f.fs.files["b.atr"].bytes, "OLDER");
  EXPECT_EQ(f.fs.openCount(), 0u);
  for (const auto& call : f.fs.log) EXPECT_FALSE(call.starts_with("ftruncate") || call.starts_with("pwrite")) << call;
}

// Diagnostics that write into the locked destination itself (2>>b.atr) get
// no line: it would land in the other run's file. Diagnostics whose file
// cannot be asked about still get it.
TEST(RunSequence, NoDiagnosticIntoTheFileItIsAbout) {
  struct Case {
    const char* what;
    int fd;
    bool line;
  };
  const Case cases[] = {
      {"into the destination", 2, false},
      {"elsewhere", 7, true},
      {"unanswerable", 9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.fs.files["a.txt"].bytes = lineNamed("X") + "\r\n";
    f.fs.files["b.atr"].bytes = "OLDER";
    f.fs.files["other"].bytes = "";
    f.fs.attach(2, "b.atr");
    f.fs.attach(7, "other");
    f.fs.lockErrno = EWOULDBLOCK;
    RecordingDiagnostics diagnostics;
    diagnostics.fd = c.fd;
    EXPECT_EQ(runConversion("a.txt b.atr", f.console, f.terminal, f.fs, noTerminationSignals(), diagnostics), 1);
    EXPECT_EQ(f.console.text(), kBanner + kRw);
    EXPECT_EQ(diagnostics.lines.size(), c.line ? 1u : 0u);
  }
}

// A line's failure is about the source: diagnostics that write into the
// source itself (2>>a.txt) get no line.
TEST(RunSequence, NoDiagnosticOfALineIntoTheSource) {
  Fixture f;
  f.fs.files["a.txt"].bytes = std::string(80, ' ') + "\r\n";
  f.fs.attach(2, "a.txt");
  RecordingDiagnostics diagnostics;
  diagnostics.fd = 2;
  EXPECT_EQ(runConversion("a.txt b.atr", f.console, f.terminal, f.fs, noTerminationSignals(), diagnostics), 1);
  EXPECT_EQ(f.console.text(), kBanner + kRw);
  EXPECT_TRUE(diagnostics.lines.empty());
}

// A console that writes into the source: refused before the banner, as soon
// as a source is named (the usage text of a single word would go there
// too). Nothing is opened, one line says why.
TEST(RunSequence, StdoutIntoTheSourceIsRefusedBeforeTheBanner) {
  for (const char* tail : {"a.txt b.atr", "a.txt"}) {
    SCOPED_TRACE(tail);
    Fixture f;
    f.fs.files["a.txt"].bytes = lineNamed("X") + "\r\n";
    f.console.fd = 1;
    f.fs.attach(1, "a.txt");
    RecordingDiagnostics diagnostics;
    EXPECT_EQ(runConversion(tail, f.console, f.terminal, f.fs, noTerminationSignals(), diagnostics), 1);
    EXPECT_TRUE(f.console.writes.empty());
    EXPECT_TRUE(f.fs.log.empty()) << "a file was opened";
    EXPECT_EQ(diagnostics.lines, std::vector<std::string>{"orbitrax: a.txt: standard output is the source file\n"});
  }
}

// ---- What standard error says ----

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
      {"a source stem of 9", "abcdefghi.txt b.atr", none, kBanner + support::console::kBadSourceName + kUsage,
       {"orbitrax: abcdefghi.txt: the source name's stem is longer than 8 bytes\n"}},
      {"a destination of 13", "a.txt abcdefghi.atr", none, kBanner + support::console::kBadDestinationName + kUsage,
       {"orbitrax: abcdefghi.atr: the destination name is longer than 12 bytes\n"}},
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
       kBanner + kRw, {"orbitrax: a.txt:3:70: division by zero in the orbit derivation: semiMajorAxis is 0\n"}},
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
                                     "semiMajorAxis is 0\n"});
  }
}

// A console line is one write up to the line buffer's 256 bytes (every
// console line is far shorter), two writes beyond it.
TEST(ConsoleLine, OneWriteUpToItsBufferTwoBeyond) {
  for (const std::size_t length : {0u, 71u, 254u, 255u, 300u}) {
    SCOPED_TRACE(length);
    FakeConsole console;
    const std::string text(length, 'x');
    console.printLine(text);
    EXPECT_EQ(console.text(), text + "\r\n");
    EXPECT_EQ(console.writes.size(), length <= 254 ? 1u : 2u);
  }
}

// A line is at most kMaxLine bytes: a name too long for it loses its middle,
// never the message or the place; a name that just fits stays whole.
TEST(Diagnostics, OneLineAboutAFileShortensALongNameInItsMiddle) {
  RecordingDiagnostics d;
  d.aboutFile("D.ATR", "cannot lock for writing: another run is writing it");
  const std::size_t fits = DiagnosticLine::kMaxLine - 1 - std::string("orbitrax: : message").size();
  d.aboutFile(std::string(fits, 'n'), "message");
  d.aboutFile(std::string(300, 'a') + std::string(301, 'z'), "message");
  d.aboutPlace(std::string(300, 'a') + std::string(300, 'z'), 12, 70, "overflow");
  ASSERT_EQ(d.lines.size(), 4u);
  EXPECT_EQ(d.lines[0], "orbitrax: D.ATR: cannot lock for writing: another run is writing it\n");
  EXPECT_EQ(d.lines[1], "orbitrax: " + std::string(fits, 'n') + ": message\n");
  EXPECT_EQ(d.lines[2], "orbitrax: " + std::string(fits - 3 - (fits - 3) / 2, 'a') + "..." +
                            std::string((fits - 3) / 2, 'z') + ": message\n");
  const std::size_t room = DiagnosticLine::kMaxLine - 1 - std::string("orbitrax: :12:70: overflow").size();
  EXPECT_EQ(d.lines[3], "orbitrax: " + std::string(room - 3 - (room - 3) / 2, 'a') + "..." +
                            std::string((room - 3) / 2, 'z') + ":12:70: overflow\n");
}

// A place is the name, the line and the column; a name's control bytes
// are escaped so that it cannot act on the terminal.
TEST(Diagnostics, PlacesNamesAndPlainLines) {
  RecordingDiagnostics d;
  d.aboutPlace("AST.TXT", 5000, 70, "overflow: semiMajorAxis (columns 70-78) is \"1E999\"");
  d.aboutFile("A\x1B[1mB.ATR", "message");
  d.say("missing the source and destination names");
  EXPECT_EQ(d.lines, (std::vector<std::string>{
                         "orbitrax: AST.TXT:5000:70: overflow: semiMajorAxis (columns 70-78) is \"1E999\"\n",
                         "orbitrax: A\\x1B[1mB.ATR: message\n",
                         "orbitrax: missing the source and destination names\n",
                     }));
}

// ---- A terminating signal ----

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

// ---- The fatal report itself ----

TEST(FatalReport, FragmentsInOrderWithoutTerminal) {
  FakeConsole console;
  FakeTerminal terminal;
  bool closed = false;
  const Failure failure{FailureKind::FileNotFound, nullptr};
  EXPECT_EQ(fatalReport(failure, console, terminal, [&] { closed = true; }), 1);
  EXPECT_EQ(console.writes,
            (std::vector<std::string>{"\r\n", "File non trovato", " nel ", "riga ", "Manca il numero di riga in ",
                                      "modulo ", "ORBITRAX", " all'indirizzo ", "0000:0000", "\r\n"}));
  EXPECT_TRUE(closed);
  EXPECT_EQ(terminal.calls, (std::vector<std::string>{"ask"}));
}

TEST(FatalReport, KeyWaitOnlyOnTerminals) {
  FakeConsole console;
  FakeTerminal terminal;
  terminal.terminals = true;
  std::vector<std::string> order;
  EXPECT_EQ(fatalReport({FailureKind::DivisionByZero, nullptr}, console, terminal, [&] {
              order.push_back("close at write " + std::to_string(console.writes.size()));
            }),
            1);
  EXPECT_EQ(order, (std::vector<std::string>{"close at write 10"}));
  ASSERT_EQ(console.writes.size(), 13u);
  EXPECT_EQ(console.writes[1], "Divisione per zero");
  EXPECT_EQ(console.writes[10], "\r\n");
  EXPECT_EQ(console.writes[11], support::console::kPressAKey);
  EXPECT_EQ(console.writes[12], "\r\n");
  EXPECT_EQ(terminal.calls, (std::vector<std::string>{"ask", "pause", "flush", "key"}));
}

TEST(FatalReport, WriteErrorsAreIgnored) {
  FakeConsole console;
  console.failFrom(0);
  FakeTerminal terminal;
  terminal.terminals = true;
  bool closed = false;
  EXPECT_EQ(fatalReport({FailureKind::DiskFull, nullptr}, console, terminal, [&] { closed = true; }), 1);
  EXPECT_TRUE(closed);
  EXPECT_EQ(terminal.calls, (std::vector<std::string>{"ask", "pause", "flush", "key"}));
}

[[gnu::noinline]] void someCode() { asm volatile(""); }

// The address of code in this program is shown as its offset in the program,
// so it is smaller than the program's file, wherever the program was loaded;
// an address outside every loaded object is shown as it is, its upper and
// lower 16 bits.
TEST(FatalReport, CodeAddressIsTheOffsetFromTheLoadBase) {
  const std::string shown(formatCodeAddress(reinterpret_cast<const void*>(&someCode)).view());
  ASSERT_TRUE(std::regex_match(shown, std::regex("[0-9A-F]{4}:[0-9A-F]{4}"))) << shown;
  const unsigned long offset = std::stoul(shown.substr(0, 4) + shown.substr(5, 4), nullptr, 16);
  std::error_code ec;
  const auto programSize = std::filesystem::file_size(support::thisProgramsFile(), ec);
  ASSERT_FALSE(ec);
  EXPECT_LT(offset, programSize) << shown;
  EXPECT_EQ(formatCodeAddress(reinterpret_cast<const void*>(0x12345678)).view(), "1234:5678");
}

// Every kind has a text of its own, so the fatal report tells them apart;
// the texts a user meets most are checked as they read.
TEST(FailureText, EveryKindHasATextOfItsOwn) {
  std::set<std::string_view> seen;
  for (int k = 0; k <= static_cast<int>(FailureKind::InternalError); ++k) {
    const std::string_view text = messages::failureText(static_cast<FailureKind>(k));
    EXPECT_FALSE(text.empty()) << k;
    EXPECT_TRUE(seen.insert(text).second) << k << ": " << text;
  }
  EXPECT_EQ(messages::failureText(FailureKind::FileNotFound), "File non trovato");
  EXPECT_EQ(messages::failureText(FailureKind::AccessDenied), "Permesso negato");
  EXPECT_EQ(messages::failureText(FailureKind::DiskFull), "Disco pieno");
  EXPECT_EQ(messages::failureText(FailureKind::DivisionByZero), "Divisione per zero");
}

}  // namespace
}  // namespace orbitrax
