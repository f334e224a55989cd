#include "driver/diagnostics.hpp"

#include "common/termination_signals.hpp"

namespace orbitrax {
namespace {

class Discarded final : public Diagnostics {
 public:
  void writeLine(std::string_view) noexcept override {}
  int descriptor() const noexcept override { return -1; }
};

}  // namespace

std::string_view DiagnosticLine::finished() noexcept {
  const std::size_t used = text_.view().size();
  bytes_[used] = '\n';
  return std::string_view(bytes_.data(), used + 1);
}

void Diagnostics::aboutFile(std::string_view name, std::string_view message) noexcept {
  DiagnosticLine line;
  line.append("orbitrax: ").text().appendName(name);
  writeLine(line.append(": ").append(message).finished());
}

void Diagnostics::aboutPlace(std::string_view name, std::uint64_t lineNumber, std::uint64_t column,
                             std::string_view message) noexcept {
  DiagnosticLine line;
  line.append("orbitrax: ").text().appendName(name).append(':').appendDecimal(lineNumber).append(':').appendDecimal(
      column);
  writeLine(line.append(": ").append(message).finished());
}

void Diagnostics::say(std::string_view message) noexcept {
  DiagnosticLine line;
  writeLine(line.append("orbitrax: ").append(message).finished());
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
