#include "driver/posix/posix_diagnostics.hpp"

#include "common/posix/posix_signals.hpp"

namespace orbitrax {

void PosixDiagnostics::writeLine(std::string_view line) noexcept {
  const bool canBlock = descriptorCanBlock(fd_);
  while (!line.empty()) {
    const ssize_t n = writeUnlessTerminated(fd_, line.data(), line.size(), canBlock);
    if (n <= 0) return;
    line.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace orbitrax
