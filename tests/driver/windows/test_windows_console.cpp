// The console, terminal, diagnostics and code address on Windows, with the
// standard handles pointed at files of a temporary directory.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "common/failure.hpp"
#include "common/windows/console_control.hpp"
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

// Input records for the console's input buffer: a key pressed down or let
// go, and a mouse move.
INPUT_RECORD keyRecord(WORD virtualKey, bool down, char ascii = 0) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  r.Event.KeyEvent.uChar.AsciiChar = ascii;
  return r;
}

INPUT_RECORD mouseRecord() {
  INPUT_RECORD r{};
  r.EventType = MOUSE_EVENT;
  r.Event.MouseEvent.dwEventFlags = MOUSE_MOVED;
  return r;
}

DWORD pendingInput(HANDLE in) {
  DWORD n = 0;
  GetNumberOfConsoleInputEvents(in, &n);
  return n;
}

// The virtual key of the first key pressed down among the waiting input
// records (the console adds records of its own: focus, size), taking them
// all; 0 for none.
WORD nextKeyPressed(HANDLE in) {
  WORD key = 0;
  INPUT_RECORD record;
  DWORD got = 0;
  while (pendingInput(in) > 0 && ReadConsoleInputA(in, &record, 1, &got) && got == 1)
    if (key == 0 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
      key = record.Event.KeyEvent.wVirtualKeyCode;
  return key;
}

// These need a console for standard input and output: the Windows build
// runs them once more under a terminal (script), where Wine gives the
// program one (windows/on_a_console.sh).
#define REQUIRE_A_CONSOLE()                                                                      \
  DWORD savedMode = 0;                                                                           \
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);                                              \
  if (!GetConsoleMode(in, &savedMode)) GTEST_SKIP() << "no console: standard input is redirected"

// The key wait takes the next key pressed down and nothing after it: a key
// let go, a mouse move and Shift alone are no key; the next key stays in
// the buffer; the console's mode is what it was.
TEST(WindowsTerminalOnAConsole, TheKeyWaitTakesOneKeyPressedDown) {
  REQUIRE_A_CONSOLE();
  WindowsTerminal terminal(0);
  terminal.discardTypeahead();
  const INPUT_RECORD records[] = {keyRecord('A', false), mouseRecord(), keyRecord(VK_SHIFT, true),
                                  keyRecord('X', true, 'x'), keyRecord('Y', true, 'y')};
  DWORD put = 0;
  ASSERT_TRUE(WriteConsoleInputA(in, records, 5, &put));
  EXPECT_TRUE(terminal.inputAndOutputAreTerminals());
  terminal.waitForKey();
  DWORD mode = 0;
  GetConsoleMode(in, &mode);
  EXPECT_EQ(mode, savedMode);
  EXPECT_EQ(nextKeyPressed(in), 'Y');
}

// Keys typed before the report are discarded; the wait then takes the
// next one only.
TEST(WindowsTerminalOnAConsole, TypeaheadIsDiscarded) {
  REQUIRE_A_CONSOLE();
  const INPUT_RECORD typed[] = {keyRecord('A', true, 'a'), keyRecord('B', true, 'b')};
  DWORD put = 0;
  ASSERT_TRUE(WriteConsoleInputA(in, typed, 2, &put));
  WindowsTerminal terminal(0);
  terminal.discardTypeahead();
  EXPECT_EQ(nextKeyPressed(in), 0);
}

// A request to end (Ctrl-C) ends the wait that has no key, with the
// console's mode restored; a process of its own, since the request stays.
TEST(WindowsTerminalOnAConsoleDeathTest, ARequestToEndEndsTheKeyWait) {
  REQUIRE_A_CONSOLE();
  EXPECT_EXIT(
      {
        installConsoleControlHandler();
        FlushConsoleInputBuffer(in);
        std::thread([] {
          Sleep(200);
          handleControlEvent(CTRL_C_EVENT);
        }).detach();
        WindowsTerminal terminal(0);
        terminal.waitForKey();
        DWORD mode = 0;
        GetConsoleMode(in, &mode);
        std::exit(mode == savedMode ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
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
