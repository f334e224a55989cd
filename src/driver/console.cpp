#include "driver/console.hpp"

#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "common/failure.hpp"

namespace orbitrax {

void Console::printLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text);
  line.append("\r\n");
  write(line);
}

void PosixConsole::write(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseFailure(failureKindFromErrno(errno));
    }
    if (n == 0) raiseFailure(FailureKind::DeviceIoError);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

bool PosixTerminal::inputAndOutputAreTerminals() { return ::isatty(inFd_) == 1 && ::isatty(outFd_) == 1; }

void PosixTerminal::pauseBriefly() {
  timespec t{pauseMilliseconds_ / 1000, (pauseMilliseconds_ % 1000) * 1000000L};
  while (::nanosleep(&t, &t) < 0 && errno == EINTR) {
  }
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
  char key;
  while (::read(inFd_, &key, 1) < 0 && errno == EINTR) {
  }
  if (haveSettings) ::tcsetattr(inFd_, TCSANOW, &saved);
}

}  // namespace orbitrax
