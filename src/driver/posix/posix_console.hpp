// The console and the terminal on POSIX descriptors.
#pragma once

#include "driver/console.hpp"

namespace orbitrax {

// Writes to a descriptor (standard output: fd 1), unbuffered.
class PosixConsole final : public Console {
 public:
  explicit PosixConsole(int fd = 1) : fd_(fd) {}
  void write(std::string_view bytes) override;
  int descriptor() const noexcept override { return fd_; }

 private:
  int fd_;
};

// isatty/termios on two descriptors (0 and 1 by default).
class PosixTerminal final : public Terminal {
 public:
  PosixTerminal(int inFd = 0, int outFd = 1, int pauseMilliseconds = 500)
      : inFd_(inFd), outFd_(outFd), pauseMilliseconds_(pauseMilliseconds) {}
  bool inputAndOutputAreTerminals() override;
  void pauseBriefly() override;
  void discardTypeahead() override;
  void waitForKey() override;

 private:
  int inFd_;
  int outFd_;
  int pauseMilliseconds_;
};

}  // namespace orbitrax
