// ProcessApi on Windows, for the standard streams (descriptors 0, 1 and 2
// of WindowsFileApi, which are the process's standard handles): a terminal
// is a console (GetConsoleMode), one that takes escape sequences a console
// whose mode has ENABLE_VIRTUAL_TERMINAL_PROCESSING (Windows Terminal, a
// shell that turns it on; not the console's default, which would show
// them), its width the console window's, a regular
// file a disk file that is no directory (GetFileType, the handle's
// attributes); the environment is the C library's (getenv). Any other
// descriptor is no terminal and no regular file.
#pragma once

#include "common/process_api.hpp"

namespace orbitrax {

class WindowsProcessApi final : public ProcessApi {
 public:
  bool isTerminal(int fd) override;
  bool terminalTakesEscapes(int fd) override;
  unsigned terminalColumns(int fd) override;
  bool isRegularFile(int fd) override;
  std::optional<std::string> environmentVariable(const char* name) override;
};

}  // namespace orbitrax
