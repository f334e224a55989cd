#include "driver/windows/windows_command_line.hpp"

namespace orbitrax {
namespace {

bool isSeparator(char c) noexcept { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view commandTailOf(std::string_view commandLine) noexcept {
  bool quoted = false;
  std::size_t i = 0;
  for (; i < commandLine.size(); ++i) {
    const char c = commandLine[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && isSeparator(c)) {
      break;
    }
  }
  return commandLine.substr(i);
}

std::string_view onlyWordsOf(std::string_view commandTail) noexcept {
  while (!commandTail.empty() && isSeparator(commandTail.front())) commandTail.remove_prefix(1);
  while (!commandTail.empty() && isSeparator(commandTail.back())) commandTail.remove_suffix(1);
  return commandTail;
}

}  // namespace orbitrax
