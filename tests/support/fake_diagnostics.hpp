// A fake of the driver's diagnostics.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/diagnostics.hpp"

namespace orbitrax::support {

// Records every line; claims to write to `fd`.
class RecordingDiagnostics : public Diagnostics {
 public:
  std::vector<std::string> lines;
  int fd = -1;
  void writeLine(std::string_view line) noexcept override { lines.emplace_back(line); }
  int descriptor() const noexcept override { return fd; }
};

}  // namespace orbitrax::support
