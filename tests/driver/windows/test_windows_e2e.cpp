// orbitrax.exe run by CreateProcess with command lines as Windows hands them
// over: what only Windows has (its device names, the same file by another
// spelling, the lock, the control events, the command line as one text)
// and the fixture list, byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/asteroid_lines.hpp"
#include "support/console_texts.hpp"
#include "support/expected_records.hpp"
#include "support/files.hpp"
#include "support/windows/windows_process.hpp"

namespace orbitrax {
namespace {

using namespace support::console;
using support::expectRecordsFor;
using support::fixtureLines;
using support::joinedLines;
using support::ProcessOptions;
using support::ProcessResult;
using support::StartedProcess;
using support::TempDir;

constexpr unsigned long kControlCExit = 0xC000013AUL;  // STATUS_CONTROL_C_EXIT

ProcessResult runWith(const TempDir& dir, const std::string& commandTail, ProcessOptions o = {}) {
  o.commandTail = commandTail;
  o.cwd = dir.path();
  StartedProcess process(support::converterProgram(), o);
  return process.finish();
}

long long lengthOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Waits until the file holds at least `size` bytes; false after 20 s (a
// point to meet the running converter at, not a timing check).
bool waitForLength(const std::string& path, long long size) {
  for (int i = 0; i < 2000; ++i) {
    if (lengthOf(path) >= size) return true;
    Sleep(10);
  }
  return false;
}

TEST(WindowsRun, TheFixtureListGivesTheFixtureRecords) {
  TempDir dir;
  dir.write("AST.TXT", support::readFileBytes(support::fixturePath("asteroids.txt")));
  const ProcessResult r = runWith(dir, " AST.TXT ast.atr");
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("AST.ATR"));
  EXPECT_EQ(r.stderrBytes, "");
  EXPECT_TRUE(dir.read("AST.ATR") == support::readFileBytes(support::fixturePath("asteroids.atr")));
}

// Every device name, in any folder and with any extension, takes the route
// and message of the device words the converter knows of itself (CONS:):
// the destination is not opened, and standard error says which rule.
TEST(WindowsRun, DeviceNamesAreRefusedAsTheDeviceWordsAre) {
  TempDir dir;
  dir.write("S.TXT", joinedLines(fixtureLines(2)));
  CreateDirectoryA(dir.file("L").c_str(), nullptr);
  const std::string rule =
      "cannot open for writing: CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 name devices on Windows, in any "
      "folder and with any extension\n";
  const ProcessResult word = runWith(dir, " S.TXT CONS:.ATR");
  EXPECT_EQ(word.exitCode, 1u);
  EXPECT_EQ(word.stdoutBytes, kBanner + kReadWriteFailure);
  for (const std::string name : {"CON.ATR", "con.atr", "L\\NUL.ATR", "AUX.ATR", "COM1.ATR", "lpt9.atr", "PRN.ATR"}) {
    const ProcessResult r = runWith(dir, " S.TXT " + name);
    EXPECT_EQ(r.exitCode, word.exitCode) << name;
    EXPECT_EQ(r.stdoutBytes, word.stdoutBytes) << name;
    EXPECT_EQ(r.stderrBytes, "orbitrax: " + name + ": " + rule) << name;
  }
  const auto contents = support::contentsOf(dir.path());
  EXPECT_EQ(contents.size(), 2u);  // S.TXT and L, nothing made
}

// The destination named in other letters, by its short name or through a
// second hard link is the source: refused before it is cut.
TEST(WindowsRun, TheSourceUnderAnotherNameIsNoDestination) {
  TempDir dir;
  const std::string list = joinedLines(fixtureLines(3));
  dir.write("abcdefghij.atr", list);
  dir.write("sky.atr", list);
  char shortName[MAX_PATH];
  const DWORD n = GetShortPathNameA(dir.file("abcdefghij.atr").c_str(), shortName, MAX_PATH);
  const std::string shortPath(shortName, n);
  const std::string shortLast = shortPath.substr(shortPath.find_last_of("\\/") + 1);
  ASSERT_TRUE(CreateHardLinkA(dir.file("LINK.ATR").c_str(), dir.file("abcdefghij.atr").c_str(), nullptr));
  struct Case {
    const char* what;
    std::string tail;
    std::string destination;
  };
  std::vector<Case> cases = {
      {"letter case", " sky.atr .\\SKY.ATR", ".\\SKY.ATR"},
      {"hard link", " .\\abcdefghij.atr LINK.ATR", "LINK.ATR"},
  };
  if (shortLast.size() <= 12 && shortLast != "abcdefghij.atr")
    cases.push_back({"short name", " .\\abcdefghij.atr " + shortLast, shortLast});
  else
    ADD_FAILURE() << "no short name to test: " << shortPath;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult r = runWith(dir, c.tail);
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
    EXPECT_EQ(r.stderrBytes, "orbitrax: " + c.destination + ": the destination is the source file\n");
    EXPECT_EQ(dir.read("abcdefghij.atr"), list);
    EXPECT_EQ(dir.read("sky.atr"), list);
  }
}

// Standard output into the destination through its short name: refused
// before the destination is cut; into the source in other letters: refused
// before anything is printed.
TEST(WindowsRun, StandardOutputIntoTheFilesUnderOtherNamesIsRefused) {
  TempDir dir;
  const std::string list = joinedLines(fixtureLines(3));
  dir.write("sky.txt", list);
  const std::string prior(404, '\xEE');
  dir.write("destination.atr", prior);
  char shortName[MAX_PATH];
  const DWORD n = GetShortPathNameA(dir.file("destination.atr").c_str(), shortName, MAX_PATH);
  const std::string shortPath(shortName, n);
  const std::string shortLast = shortPath.substr(shortPath.find_last_of("\\/") + 1);
  ASSERT_LE(shortLast.size(), 12u) << shortPath;
  ProcessOptions intoDestination;
  intoDestination.stdoutPath = dir.file("DESTINATION.ATR");
  intoDestination.stdoutAppends = true;
  const ProcessResult d = runWith(dir, " sky.txt " + shortLast, intoDestination);
  EXPECT_EQ(d.exitCode, 1u);
  EXPECT_EQ(d.stderrBytes, "orbitrax: " + shortLast + ": standard output is the destination file\n");
  EXPECT_EQ(dir.read("destination.atr"), prior + kBanner + kReadWriteFailure);

  ProcessOptions intoSource;
  intoSource.stdoutPath = dir.file("SKY.TXT");
  intoSource.stdoutAppends = true;
  const ProcessResult s = runWith(dir, " Sky.Txt NEW.ATR", intoSource);
  EXPECT_EQ(s.exitCode, 1u);
  EXPECT_EQ(s.stderrBytes, "orbitrax: Sky.Txt: standard output is the source file\n");
  EXPECT_EQ(dir.read("sky.txt"), list);
  EXPECT_FALSE(dir.exists("NEW.ATR"));
}

// A source that is a named pipe fed from here holds a run at a known point.
class PipeFedRun {
 public:
  PipeFedRun(const TempDir& dir, const std::string& destination, bool ownGroup = false)
      : name_("\\\\.\\pipe\\orbitrax-e2e-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count_)),
        server_(CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0,
                                 nullptr)) {
    ProcessOptions o;
    o.commandTail = " " + name_ + " " + destination;
    o.cwd = dir.path();
    o.newProcessGroup = ownGroup;
    process_ = std::make_unique<StartedProcess>(support::converterProgram(), o);
    connected_ = server_ != INVALID_HANDLE_VALUE &&
                 (ConnectNamedPipe(server_, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED);
  }
  ~PipeFedRun() {
    if (server_ != INVALID_HANDLE_VALUE) CloseHandle(server_);
  }
  bool connected() const { return connected_; }
  bool feed(const std::string& bytes) {
    DWORD put = 0;
    return WriteFile(server_, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
  }
  // The rest of the source, then its end.
  ProcessResult finish(const std::string& rest = "") {
    if (!rest.empty()) feed(rest);
    CloseHandle(server_);
    server_ = INVALID_HANDLE_VALUE;
    return process_->finish();
  }
  StartedProcess& process() { return *process_; }

 private:
  static inline int count_ = 0;
  std::string name_;
  HANDLE server_;
  std::unique_ptr<StartedProcess> process_;
  bool connected_ = false;
};

// A second run on the destination the first is writing neither cuts nor
// writes it, and says why.
TEST(WindowsRun, ASecondRunOnTheDestinationIsRefusedTheLock) {
  TempDir dir;
  const auto lines = fixtureLines(5);
  dir.write("S.TXT", joinedLines(fixtureLines(2)));
  PipeFedRun first(dir, "D.ATR");
  ASSERT_TRUE(first.connected());
  ASSERT_TRUE(first.feed(joinedLines(support::firstOf(lines, 3))));
  ASSERT_TRUE(waitForLength(dir.file("D.ATR"), 303));
  const ProcessResult second = runWith(dir, " S.TXT D.ATR");
  EXPECT_EQ(second.exitCode, 1u);
  EXPECT_EQ(second.stdoutBytes, kBanner + kReadWriteFailure);
  EXPECT_EQ(second.stderrBytes, "orbitrax: D.ATR: cannot lock for writing: another run is writing it\n");
  EXPECT_EQ(lengthOf(dir.file("D.ATR")), 303);
  const ProcessResult r = first.finish(lines[3] + "\r\n" + lines[4] + "\r\n");
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("D.ATR"));
  expectRecordsFor(dir.read("D.ATR"), lines);
}

// Ctrl-Break while the run waits for its source: the records written stay,
// whole, nothing more is printed, and the run ends as Windows ends a
// program on Ctrl-C.
TEST(WindowsRun, CtrlBreakEndsTheRunWithWholeRecords) {
  TempDir dir;
  const auto lines = fixtureLines(2);
  PipeFedRun run(dir, "D.ATR", true);
  ASSERT_TRUE(run.connected());
  ASSERT_TRUE(run.feed(joinedLines(lines)));
  ASSERT_TRUE(waitForLength(dir.file("D.ATR"), 202));
  if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, run.process().id())) {
    const DWORD error = GetLastError();
    run.finish();
    GTEST_SKIP() << "no console control event can be sent here (GenerateConsoleCtrlEvent: error " << error
                 << "); the Wine tests send Ctrl-C as SIGINT";
  }
  ASSERT_TRUE(run.process().endsWithin(10000)) << "the run did not end on Ctrl-Break";
  const ProcessResult r = run.finish();
  EXPECT_EQ(r.exitCode, kControlCExit);
  EXPECT_EQ(r.stdoutBytes, kBanner);
  expectRecordsFor(dir.read("D.ATR"), lines);
}

// The command line is one text: the converter takes what follows its name
// and splits it by its own rules, with no quoting.
TEST(WindowsRun, TheCommandLineIsSplitByTheConvertersRules) {
  TempDir dir;
  dir.write("S.TXT", joinedLines(fixtureLines(1)));
  struct Case {
    std::string tail;
    unsigned long exitCode;
    std::string console;
  };
  const Case cases[] = {
      {"\ts.txt\t\td.atr\t", 0, kBanner + closingText("D.ATR")},
      {"   S.TXT D.ATR THIRD", 0, kBanner + closingText("D.ATR")},
      {" \"S.TXT\" D.ATR", 2, kBanner + kSourceNotOpened + kUsage},     // the quotes are part of the name
      {" \"A B.TXT\" D.ATR", 2, kBanner + kBadDestinationName + kUsage},  // words "A and B.TXT"
      {" C:\\DATI\\AST.TXT D.ATR", 2, kBanner + kBadSourceName + kUsage},
      {" ..\\S.TXT", 2, kBanner + kOneName + kUsage},
      {"", 2, kBanner + kNoNames + kUsage},
      {" \"--help\"", 2, kBanner + kOneName + kUsage},
      {" --help x", 2, kBanner + kBadDestinationName + kUsage},
  };
  for (const auto& c : cases) {
    const ProcessResult r = runWith(dir, c.tail);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.tail;
    EXPECT_EQ(r.stdoutBytes, c.console) << c.tail;
  }
}

// --help and --version as the tail's one word, blanks and tabs around it
// allowed: the texts as on Linux, their LF line ends unchanged.
TEST(WindowsRun, HelpAndVersionAsTheOneWord) {
  TempDir dir;
  const ProcessResult help = runWith(dir, "  --help \t");
  EXPECT_EQ(help.exitCode, 0u);
  EXPECT_EQ(help.stdoutBytes.rfind("Usage: orbitrax SOURCE DESTINATION.ATR\n", 0), 0u) << help.stdoutBytes;
  EXPECT_EQ(help.stdoutBytes.find('\r'), std::string::npos);
  const ProcessResult version = runWith(dir, " --version");
  EXPECT_EQ(version.exitCode, 0u);
  EXPECT_EQ(version.stdoutBytes.rfind("orbitrax (ORBITRAX) ", 0), 0u) << version.stdoutBytes;
  EXPECT_EQ(version.stdoutBytes.find('\r'), std::string::npos);
}

// Without a standard output the banner fails: the fatal report (which has
// nowhere to go either, and waits for no key), exit 1, the destination
// untouched.
TEST(WindowsRun, NoStandardOutputEndsBeforeAnythingIsOpened) {
  TempDir dir;
  dir.write("S.TXT", joinedLines(fixtureLines(2)));
  ProcessOptions o;
  o.noStdout = true;
  const ProcessResult r = runWith(dir, " S.TXT D.ATR", o);
  EXPECT_EQ(r.exitCode, 1u);
  EXPECT_FALSE(dir.exists("D.ATR"));
}

}  // namespace
}  // namespace orbitrax
