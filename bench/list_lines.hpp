// The lines of an orbit list's text for the per-line benchmarks: each line
// without its line end (LF or CR LF), empty lines left out. The views point
// into text, which must outlive them.
#pragma once

#include <string_view>
#include <vector>

namespace orbitrax::bench {

inline std::vector<std::string_view> listLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace orbitrax::bench
