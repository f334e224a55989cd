#include "common/posix/posix_process_api.hpp"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace orbitrax {

bool PosixProcessApi::isTerminal(int fd) { return ::isatty(fd) == 1; }

unsigned PosixProcessApi::terminalColumns(int fd) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool PosixProcessApi::isRegularFile(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// The process sets no variable, so the pointer getenv gives stays valid
// while it is copied.
std::optional<std::string> PosixProcessApi::environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace orbitrax
