#include "driver/windows/windows_console.hpp"

#include <windows.h>

#include "common/failure.hpp"
#include "common/windows/console_control.hpp"
#include "common/windows/windows_file_api.hpp"

namespace orbitrax {
namespace {

HANDLE standardInput() noexcept { return GetStdHandle(STD_INPUT_HANDLE); }

bool isConsole(HANDLE h) noexcept {
  DWORD mode;
  return GetConsoleMode(h, &mode) != 0;
}

bool isKeyPress(const INPUT_RECORD& record) noexcept {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
  switch (record.Event.KeyEvent.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN: return false;
    default: return true;
  }
}

}  // namespace

void WindowsConsole::write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (const int error = writeWhole(GetStdHandle(STD_OUTPUT_HANDLE), bytes); error != 0)
    raiseSystemFailure(FileOperation::Write, error);
}

bool WindowsTerminal::inputAndOutputAreTerminals() {
  return isConsole(standardInput()) && isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
}

void WindowsTerminal::pauseBriefly() {
  const DWORD pause = static_cast<DWORD>(pauseMilliseconds_);
  if (const HANDLE request = terminationEvent(); request != nullptr) {
    WaitForSingleObject(request, pause);
  } else {
    Sleep(pause);
  }
}

void WindowsTerminal::discardTypeahead() { FlushConsoleInputBuffer(standardInput()); }

void WindowsTerminal::waitForKey() {
  const HANDLE in = standardInput();
  DWORD saved;
  if (!GetConsoleMode(in, &saved)) return;
  SetConsoleMode(in, (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT)) | ENABLE_PROCESSED_INPUT);
  HANDLE waits[2] = {in, static_cast<HANDLE>(terminationEvent())};
  const DWORD count = waits[1] != nullptr ? 2 : 1;
  for (;;) {
    // The input handle is signalled while an input record waits: the read
    // below then takes it without blocking.
    if (WaitForMultipleObjects(count, waits, FALSE, INFINITE) != WAIT_OBJECT_0) break;
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputA(in, &record, 1, &got)) break;
    if (got == 1 && isKeyPress(record)) break;
  }
  SetConsoleMode(in, saved);
}

void WindowsDiagnostics::writeLine(std::string_view line) noexcept { writeWhole(GetStdHandle(STD_ERROR_HANDLE), line); }

}  // namespace orbitrax
