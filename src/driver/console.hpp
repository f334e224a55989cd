// Console output and the keyboard of the fatal report, behind small
// interfaces (each platform's adapters in driver/posix/posix_console.hpp
// and driver/windows/windows_console.hpp, fakes in the tests).
#pragma once

#include <string>
#include <string_view>

namespace orbitrax {

class Console {
 public:
  virtual ~Console() = default;
  // Writes the bytes whole (one write(2) in the normal case); raises
  // orbitrax::Failure (kind from errno) when the write fails.
  virtual void write(std::string_view bytes) = 0;
  // The descriptor the console writes to, or -1 when it writes to none.
  virtual int descriptor() const noexcept = 0;

  // printLine: text and CR LF, as one write (two for a text of more than 254
  // bytes), with no heap. printText: text alone.
  void printLine(std::string_view text);
  void printText(std::string_view text) { write(text); }
};

// What the fatal report needs of the terminal. Errors are ignored.
class Terminal {
 public:
  virtual ~Terminal() = default;
  // Asked once per report: standard input and output are both terminals.
  virtual bool inputAndOutputAreTerminals() = 0;
  // Cut short by a terminating signal.
  virtual void pauseBriefly() = 0;
  // Discards keys typed ahead.
  virtual void discardTypeahead() = 0;
  // Waits for one key without echo; the terminal's settings are restored on
  // every way out (a key, a terminating signal), and before the process
  // stops on Ctrl-Z; once continued it waits again.
  virtual void waitForKey() = 0;
};

}  // namespace orbitrax
