// The diagnostics on a POSIX descriptor.
#pragma once

#include "driver/diagnostics.hpp"

namespace orbitrax {

// One write(2) a line to a descriptor (standard error: fd 2), which may
// wait for room like the console; it gives up once a terminating signal is
// caught.
class PosixDiagnostics final : public Diagnostics {
 public:
  explicit PosixDiagnostics(int fd = 2) : fd_(fd) {}
  void writeLine(std::string_view line) noexcept override;
  int descriptor() const noexcept override { return fd_; }

 private:
  int fd_;
};

}  // namespace orbitrax
