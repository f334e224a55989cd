// The run sequence and its failure routes, on fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <regex>
#include <string>
#include <vector>

#include "driver/run.hpp"
#include "recordfile/orbit_record.hpp"
#include "run_fixture.hpp"
#include "support/console_texts.hpp"
#include "support/fake_console.hpp"
#include "support/fake_diagnostics.hpp"
#include "support/fake_file_api.hpp"

namespace orbitrax {
namespace {

using namespace tests;
using support::console::fatalReportPattern;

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

}  // namespace
}  // namespace orbitrax
