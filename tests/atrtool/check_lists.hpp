// Asteroid lists for the tests of atrtool check: lines of the shipped list
// with a field replaced, and one list that holds every finding check knows.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/asteroid_lines.hpp"

namespace orbitrax::atrtool::tests {

// The line with columns first..last replaced by text, right-aligned in them.
inline std::string withField(std::string line, std::size_t first, std::size_t last, std::string_view text) {
  const std::size_t width = last - first + 1;
  if (text.size() > width) throw std::invalid_argument("text wider than its columns");
  line.replace(first - 1, width, std::string(width - text.size(), ' ') + std::string(text));
  return line;
}

// A list of 28 lines that holds every error and every warning of check
// once, in this order, each line a line of the shipped list with one
// change; CR LF line ends but for line 18; after line 28 a Ctrl-Z and
// bytes that are no line.
inline std::string everyFinding() {
  const auto l = support::fixtureLines(28);
  const std::vector<std::string> lines = {
      l[0],                                        // 1: no finding
      withField(l[1], 80, 87, "0.5x2345"),         // 2: text after the number
      withField(l[2], 61, 68, "ABCDEFGH"),         // 3: no number
      withField(l[3], 98, 105, ""),                // 4: a blank field
      "",                                          // 5: an empty line
      l[5].substr(0, 100),                         // 6: ends inside a field
      l[6].substr(0, 115),                         // 7: ends before a field
      l[7].substr(0, 124),                         // 8: ends inside the last field
      withField(l[8], 80, 87, "0,078636"),         // 9: a decimal comma
      withField(l[9], 53, 54, "13"),               // 10: a month
      withField(l[10], 56, 59, "0"),               // 11: a day
      withField(l[11], 80, 87, "1.2"),             // 12: e of 1 or more
      withField(l[12], 80, 87, "-0.1"),            // 13: e below 0
      withField(l[13], 70, 78, "2.7 66"),          // 14: a blank inside the number
      withField(l[14], 89, 96, "\t73.5316"),       // 15: a tab
      withField(l[15], 69, 69, "9"),               // 16: a column between fields
      l[16] + "   extra data",                     // 17: text after column 127
      l[17].substr(0, 3) + std::string(2, '\0') + l[17].substr(3),  // 18: NUL bytes, and an LF
      withField(l[18], 70, 78, "1E999"),           // 19: overflow
      withField(l[19], 56, 59, "1.5%"),            // 20: type mismatch
      withField(l[20], 116, 121, "3.5E38"),        // 21: single-precision overflow
      withField(l[21], 70, 78, "0"),               // 22: division by zero
      withField(l[22], 70, 78, "-2.5"),            // 23: square root of a negative number
      withField(l[23], 70, 78, "4E205"),           // 24: periodYears beyond the double range
      withField(withField(l[24], 70, 78, "1000000"), 61, 68, "90"),  // 25: a passage beyond 16-bit years
      std::string(127, ' '),                       // 26: a line of blanks
      withField(l[26], 80, 87, "1.5"),             // 27: a warning after the stop
      l[27],                                       // 28: no finding
  };
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i == 17 ? "\n" : "\r\n");
  return text + "\x1A" "JUNK";
}

}  // namespace orbitrax::atrtool::tests
