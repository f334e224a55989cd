#include "atrtool/text_sink.hpp"

#include <unistd.h>

#include <cerrno>

#include "atrtool/tool_error.hpp"

namespace orbitrax::atrtool {

void writeDiagnostic(TextSink& err, std::string_view message) noexcept {
  try {
    std::string line = "atrtool: ";
    line += message;
    line += '\n';
    err.write(line);
    err.flush();
  } catch (...) {
  }
}

void FdTextSink::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) flush();
  if (bytes.size() >= kBufferSize) {
    writeAll(bytes);
    return;
  }
  buffer_ += bytes;
}

void FdTextSink::flush() {
  // Emptied first: a failing write does not leave the same bytes to be
  // tried again by the next flush.
  std::string held;
  held.swap(buffer_);
  writeAll(held);
}

void FdTextSink::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseSystemError("write error", errno);
    }
    if (n == 0) raiseSystemError("write error", EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace orbitrax::atrtool
