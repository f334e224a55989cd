#include "driver/console.hpp"

#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "common/failure.hpp"
#include "common/termination_signals.hpp"

namespace orbitrax {

void Console::printLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text);
  line.append("\r\n");
  write(line);
}

// A pipe or a terminal can block the write; once a terminating signal is
// caught the write fails with EINTR (the run then ends by the signal).
void PosixConsole::write(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  const bool canBlock = left > 0 && descriptorCanBlock(fd_);
  while (left > 0) {
    const ssize_t n = writeUnlessTerminated(fd_, p, left, canBlock);
    if (n < 0) raiseFailure(failureKindFromErrno(errno));
    if (n == 0) raiseFailure(FailureKind::DeviceIoError);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

bool PosixTerminal::inputAndOutputAreTerminals() { return ::isatty(inFd_) == 1 && ::isatty(outFd_) == 1; }

// Cut short by a terminating signal.
void PosixTerminal::pauseBriefly() {
  const timespec t{pauseMilliseconds_ / 1000, (pauseMilliseconds_ % 1000) * 1000000L};
  waitUntilReady(-1, 0, &t);
}

void PosixTerminal::discardTypeahead() { ::tcflush(inFd_, TCIFLUSH); }

void PosixTerminal::waitForKey() {
  termios saved;
  const bool haveSettings = ::tcgetattr(inFd_, &saved) == 0;
  if (haveSettings) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(inFd_, TCSANOW, &raw);
  }
  // A key, the end of the input, an error or a terminating signal ends the
  // wait; the settings are restored on each of these ways out.
  char key;
  readUnlessTerminated(inFd_, &key, 1, true);
  if (haveSettings) ::tcsetattr(inFd_, TCSANOW, &saved);
}

}  // namespace orbitrax
