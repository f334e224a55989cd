#include "atrtool/color.hpp"

namespace orbitrax::atrtool {

std::optional<ColorChoice> colorChoiceNamed(std::string_view name) noexcept {
  if (name == "auto") return ColorChoice::Auto;
  if (name == "always") return ColorChoice::Always;
  if (name == "never") return ColorChoice::Never;
  return std::nullopt;
}

bool colorWanted(ColorChoice choice, ProcessApi& process, int outFd) {
  switch (choice) {
    case ColorChoice::Always: return true;
    case ColorChoice::Never: return false;
    case ColorChoice::Auto: break;
  }
  if (!process.terminalTakesEscapes(outFd)) return false;
  if (const auto noColor = process.environmentVariable("NO_COLOR"); noColor && !noColor->empty()) return false;
  const auto term = process.environmentVariable("TERM");
  return !(term && *term == "dumb");
}

void appendColored(std::string& out, std::string_view text, std::string_view color, bool on) {
  if (on) out += color;
  out += text;
  if (on) out += kColorEnd;
}

}  // namespace orbitrax::atrtool
