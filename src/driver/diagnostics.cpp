#include "driver/diagnostics.hpp"

#include <algorithm>

#include "common/termination_signals.hpp"

namespace orbitrax {
namespace {

class Discarded final : public Diagnostics {
 public:
  void writeLine(std::string_view) noexcept override {}
  int descriptor() const noexcept override { return -1; }
};

}  // namespace

DiagnosticLine& DiagnosticLine::append(std::string_view part) noexcept {
  const std::size_t take = std::min(part.size(), bytes_.size() - 1 - used_);
  std::copy_n(part.data(), take, bytes_.data() + used_);
  used_ += take;
  return *this;
}

std::string_view DiagnosticLine::finished() noexcept {
  bytes_[used_] = '\n';
  return std::string_view(bytes_.data(), used_ + 1);
}

void Diagnostics::aboutFile(std::string_view name, std::string_view message) noexcept {
  DiagnosticLine line;
  writeLine(line.append("orbitrax: ").append(name).append(": ").append(message).finished());
}

void PosixDiagnostics::writeLine(std::string_view line) noexcept {
  const bool canBlock = descriptorCanBlock(fd_);
  while (!line.empty()) {
    const ssize_t n = writeUnlessTerminated(fd_, line.data(), line.size(), canBlock);
    if (n <= 0) return;
    line.remove_prefix(static_cast<std::size_t>(n));
  }
}

Diagnostics& discardedDiagnostics() noexcept {
  static Discarded discarded;
  return discarded;
}

}  // namespace orbitrax
