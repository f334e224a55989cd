// The console, terminal, diagnostics and code address on Windows, with the
// standard handles pointed at files of a temporary directory.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <optional>
#include <string>

#include "common/failure.hpp"
#include "driver/fatal_report.hpp"
#include "driver/windows/windows_console.hpp"
#include "support/failures.hpp"
#include "support/files.hpp"

namespace orbitrax {
namespace {

using namespace std::string_literals;

// One standard handle pointed at a new file for the test's length.
class RedirectedHandle {
 public:
  RedirectedHandle(DWORD which, const std::string& path)
      : which_(which),
        saved_(GetStdHandle(which)),
        file_(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW, 0,
                          nullptr)) {
    SetStdHandle(which_, file_);
  }
  ~RedirectedHandle() {
    SetStdHandle(which_, saved_);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  RedirectedHandle(const RedirectedHandle&) = delete;
  RedirectedHandle& operator=(const RedirectedHandle&) = delete;

 private:
  DWORD which_;
  HANDLE saved_;
  HANDLE file_;
};

TEST(WindowsConsole, WritesTheBytesAsTheyAre) {
  support::TempDir dir;
  {
    const RedirectedHandle out(STD_OUTPUT_HANDLE, dir.file("OUT.TXT"));
    WindowsConsole console;
    console.printLine("");
    console.printLine("Converte archivi");
    console.printText("Importazione ultimata in ");
    console.printLine("SKY.ATR");
    console.write("a\nb\r\x1A\0c"s);
    EXPECT_EQ(console.descriptor(), 1);
  }
  EXPECT_EQ(dir.read("OUT.TXT"), "\r\nConverte archivi\r\nImportazione ultimata in SKY.ATR\r\na\nb\r\x1A\0c"s);
}

TEST(WindowsConsole, AFailedWriteRaisesItsErrno) {
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);  // as in a process started without one
  WindowsConsole console;
  std::optional<Failure> failure;
  try {
    console.printLine("text");
  } catch (const Failure& f) {
    failure = f;
  }
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->operation, FileOperation::Write);
  EXPECT_EQ(failure->errorNumber, EBADF);
}

TEST(WindowsDiagnostics, OneLineToStandardError) {
  support::TempDir dir;
  {
    const RedirectedHandle err(STD_ERROR_HANDLE, dir.file("ERR.TXT"));
    WindowsDiagnostics diagnostics;
    diagnostics.aboutFile("SKY.ATR", "cannot lock for writing: another run is writing it");
    EXPECT_EQ(diagnostics.descriptor(), 2);
  }
  EXPECT_EQ(dir.read("ERR.TXT"), "orbitrax: SKY.ATR: cannot lock for writing: another run is writing it\n");
}

// A file is no console: the report is not to wait for a key.
TEST(WindowsTerminal, RedirectedHandlesAreNoTerminals) {
  support::TempDir dir;
  const RedirectedHandle out(STD_OUTPUT_HANDLE, dir.file("OUT.TXT"));
  WindowsTerminal terminal(0);
  EXPECT_FALSE(terminal.inputAndOutputAreTerminals());
  terminal.pauseBriefly();
  terminal.discardTypeahead();
  terminal.waitForKey();  // no console input: returns at once
}

void someCode() {}

TEST(WindowsCodeAddress, TheOffsetIntoTheProgramsImage) {
  const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
  const auto code = reinterpret_cast<std::uintptr_t>(&someCode);
  EXPECT_EQ(codeOffsetInModule(reinterpret_cast<const void*>(&someCode)), code - base);
  EXPECT_EQ(codeOffsetInModule(nullptr), 0u);
  EXPECT_EQ(formatCodeAddress(reinterpret_cast<const void*>(0x12345678)).view(), "1234:5678");
}

}  // namespace
}  // namespace orbitrax
