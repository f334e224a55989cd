#include "driver/console.hpp"

#include <algorithm>
#include <array>

namespace orbitrax {

// Built on the stack: printing needs no memory. Every console line fits
// (the longest is the closing line with a 12-byte name); a longer text
// would go as two writes.
void Console::printLine(std::string_view text) {
  std::array<char, 256> line;
  if (text.size() + 2 > line.size()) {
    write(text);
    write("\r\n");
    return;
  }
  std::copy(text.begin(), text.end(), line.begin());
  line[text.size()] = '\r';
  line[text.size() + 1] = '\n';
  write(std::string_view(line.data(), text.size() + 2));
}

}  // namespace orbitrax
