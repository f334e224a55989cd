#include "driver/diagnostics.hpp"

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

std::size_t Diagnostics::roomForName(std::size_t others) noexcept {
  constexpr std::size_t kText = DiagnosticLine::kMaxLine - 1;
  return others + kShortestName < kText ? kText - others : kShortestName;
}

void Diagnostics::aboutFile(std::string_view name, std::string_view message) noexcept {
  constexpr std::string_view kSeparator = ": ";
  DiagnosticLine line;
  line.append(kProgram).text().appendName(name, roomForName(kProgram.size() + kSeparator.size() + message.size()));
  writeLine(line.append(kSeparator).append(message).finished());
}

void Diagnostics::aboutPlace(std::string_view name, std::uint64_t lineNumber, std::uint64_t column,
                             std::string_view message) noexcept {
  FixedText<64> place;
  place.builder().append(':').appendDecimal(lineNumber).append(':').appendDecimal(column).append(": ");
  DiagnosticLine line;
  line.append(kProgram).text().appendName(name, roomForName(kProgram.size() + place.view().size() + message.size()));
  writeLine(line.append(place.view()).append(message).finished());
}

void Diagnostics::say(std::string_view message) noexcept {
  DiagnosticLine line;
  writeLine(line.append(kProgram).append(message).finished());
}

Diagnostics& discardedDiagnostics() noexcept {
  static Discarded discarded;
  return discarded;
}

}  // namespace orbitrax
