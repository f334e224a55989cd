#include "driver/command_tail.hpp"

namespace orbitrax {

std::string joinArguments(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

PreparedTail prepareCommandTail(std::string_view tail) {
  PreparedTail out;
  std::size_t i = 0;
  while (i < tail.size() && tail[i] == ' ') ++i;
  for (; i < tail.size(); ++i) {
    const char c = tail[i];
    if (c == '\r' || c == '\0') break;
    out.typed += c;
    out.capitalised += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
  }
  return out;
}

std::vector<WordSpan> splitCommandLine(std::string_view tail, std::size_t maxWords) {
  std::vector<WordSpan> words;
  bool open = false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char c = tail[i];
    if (c == ' ' || c == '\t') {
      open = false;
      continue;
    }
    if (!open) {
      if (words.size() == maxWords) break;
      words.push_back({i, 0});
      open = true;
    }
    ++words.back().length;
  }
  return words;
}

CommandWords wordsFromCommandTail(std::string_view commandTail) {
  const PreparedTail prepared = prepareCommandTail(commandTail);
  const auto spans = splitCommandLine(prepared.capitalised, 2);
  CommandWords words;
  words.wordCount = spans.size();
  for (std::size_t w = 0; w < spans.size(); ++w) {
    words.typed[w] = prepared.typed.substr(spans[w].offset, spans[w].length);
    words.capitalised[w] = prepared.capitalised.substr(spans[w].offset, spans[w].length);
  }
  return words;
}

bool sourceNameAcceptable(std::string_view name) noexcept {
  const auto point = name.find('.');
  const std::size_t stem = point == std::string_view::npos ? name.size() : point;
  return stem <= kLongestSourceStem;
}

bool destinationNameAcceptable(std::string_view name) noexcept {
  if (name.size() < 4 || name.size() > kLongestDestinationName) return false;
  return name.substr(name.size() - 4) == ".ATR";
}

}  // namespace orbitrax
