// ProcessApi on POSIX: isatty(3), the TIOCGWINSZ ioctl, fstat(2) and
// getenv(3).
#pragma once

#include "common/process_api.hpp"

namespace orbitrax {

class PosixProcessApi final : public ProcessApi {
 public:
  bool isTerminal(int fd) override;
  bool terminalTakesEscapes(int fd) override { return isTerminal(fd); }
  unsigned terminalColumns(int fd) override;
  bool isRegularFile(int fd) override;
  std::optional<std::string> environmentVariable(const char* name) override;
};

}  // namespace orbitrax
