#include "atrtool/text_sink.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "atrtool/tool_error.hpp"

namespace orbitrax::atrtool {

void writeDiagnostic(TextSink& err, std::string_view message) noexcept {
  try {
    err.write("atrtool: ");
    err.write(message);
    err.write("\n");
    err.flush();
  } catch (...) {
  }
}

FdTextSink::FdTextSink(int fd, std::size_t capacity) : fd_(fd), capacity_(capacity) { buffer_.reserve(capacity); }

// The buffer never grows past the capacity it was given, so it is never
// reallocated.
void FdTextSink::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > capacity_) flush();
  if (bytes.size() >= capacity_) {
    writeAll(bytes);
    return;
  }
  buffer_ += bytes;
}

void FdTextSink::flush() {
  // Emptied however the write ends: a failing write does not leave the same
  // bytes to be tried again by the next flush. The capacity stays.
  struct Emptied {
    std::string& buffer;
    ~Emptied() { buffer.clear(); }
  } emptied{buffer_};
  writeAll(buffer_);
}

void FdTextSink::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    // At most 1 GiB a call: the count is an unsigned int in Windows' C
    // library.
    const auto count = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), std::size_t{1} << 30));
    const ssize_t n = ::write(fd_, bytes.data(), count);
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseSystemError("write error", errno);
    }
    if (n == 0) raiseSystemError("write error", EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace orbitrax::atrtool
