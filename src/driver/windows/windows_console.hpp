// The console, the terminal and the diagnostics' stream on the process's
// standard handles.
//
// The console writes its bytes as they are (WriteFile on the standard
// output handle: CR LF stays CR LF, never the CR CR LF of a text-mode
// stream) and is redirected when that handle is not a console. The
// fatal report waits for a key on the console input handle.
#pragma once

#include "driver/console.hpp"
#include "driver/diagnostics.hpp"

namespace orbitrax {

// Standard output; its descriptor for WindowsFileApi is 1.
class WindowsConsole final : public Console {
 public:
  void write(std::string_view bytes) override;
  int descriptor() const noexcept override { return 1; }
};

// Standard input and output as the Windows console. Both are terminals
// when both handles are consoles (GetConsoleMode works on them).
class WindowsTerminal final : public Terminal {
 public:
  explicit WindowsTerminal(int pauseMilliseconds = 500) : pauseMilliseconds_(pauseMilliseconds) {}
  bool inputAndOutputAreTerminals() override;
  void pauseBriefly() override;
  // FlushConsoleInputBuffer.
  void discardTypeahead() override;
  // Echo and line input off while it waits (Ctrl-C stays an event, which
  // ends the wait); the next key pressed down, other than Shift, Ctrl, Alt
  // or a lock key on its own, ends it. The mode is restored on every way
  // out.
  void waitForKey() override;

 private:
  int pauseMilliseconds_;
};

// Standard error, one WriteFile a line; its descriptor for WindowsFileApi
// is 2. It gives up once a request to end has come.
class WindowsDiagnostics final : public Diagnostics {
 public:
  void writeLine(std::string_view line) noexcept override;
  int descriptor() const noexcept override { return 2; }
};

}  // namespace orbitrax
