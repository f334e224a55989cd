#include "driver/posix/posix_console.hpp"

#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "common/failure.hpp"
#include "common/posix/posix_signals.hpp"

namespace orbitrax {

// A pipe or a terminal can block the write; once a terminating signal is
// caught the write fails with EINTR (the run then ends by the signal).
void PosixConsole::write(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  const bool canBlock = left > 0 && descriptorCanBlock(fd_);
  while (left > 0) {
    const ssize_t n = writeUnlessTerminated(fd_, p, left, canBlock);
    if (n < 0) raiseSystemFailure(FileOperation::Write, errno);
    if (n == 0) raiseFileFailure(FileOperation::Write, FailureKind::DeviceIoError);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

bool PosixTerminal::inputAndOutputAreTerminals() { return ::isatty(inFd_) == 1 && ::isatty(outFd_) == 1; }

void PosixTerminal::pauseBriefly() {
  const timespec t{pauseMilliseconds_ / 1000, (pauseMilliseconds_ % 1000) * 1000000L};
  waitUntilReady(-1, 0, &t);
}

void PosixTerminal::discardTypeahead() { ::tcflush(inFd_, TCIFLUSH); }

// The key wait's mode (no line mode, no echo; signals from the keyboard
// still work) is set only while the wait lasts. Every way out restores the
// saved settings: a key, the end of the input or an error, a terminating
// signal (Ctrl-C, Ctrl-\; the run then ends by it). Ctrl-Z restores them
// before the process stops, and the wait sets its mode again and goes on
// waiting once the process is continued.
void PosixTerminal::waitForKey() {
  termios saved;
  if (::tcgetattr(inFd_, &saved) != 0) {
    char key;
    readUnlessTerminated(inFd_, &key, 1, true);
    return;
  }
  termios keyMode = saved;
  keyMode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;
  SuspendCatcher suspend;
  ::tcsetattr(inFd_, TCSANOW, &keyMode);
  for (;;) {
    const Wake wake = waitUntilReady(inFd_, POLLIN, nullptr);
    if (wake == Wake::Terminate) break;
    if (wake == Wake::Suspend) {
      ::tcsetattr(inFd_, TCSANOW, &saved);
      suspend.suspendNow();
      ::tcsetattr(inFd_, TCSANOW, &keyMode);
      continue;
    }
    char key;
    if (::read(inFd_, &key, 1) < 0 && errno == EINTR) continue;  // the wait looks at the signals again
    break;
  }
  ::tcsetattr(inFd_, TCSANOW, &saved);
}

}  // namespace orbitrax
