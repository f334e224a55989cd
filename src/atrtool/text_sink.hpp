// Where atrtool's text goes: standard output and standard error behind one
// small interface, so that the commands can be tested without a process.
#pragma once

#include <string>
#include <string_view>

namespace orbitrax::atrtool {

class TextSink {
 public:
  virtual ~TextSink() = default;
  // Takes the bytes; may hold them until flush(). Raises ToolError
  // ("write error: <reason>") when the bytes cannot be written.
  virtual void write(std::string_view bytes) = 0;
  // Writes out whatever is held; raises as write does.
  virtual void flush() = 0;
};

// Writes "atrtool: " + message + LF and flushes, as three writes of the
// sink (so that it takes no memory of its own: it also reports that memory
// ran out); a failure to do so is ignored, since nothing is left to report
// it on.
void writeDiagnostic(TextSink& err, std::string_view message) noexcept;

// write(2) on a descriptor, through a buffer of `capacity` bytes had at
// construction and kept to the end (writes and flushes take no memory);
// holds nothing after flush(). Retries EINTR and short writes.
class FdTextSink final : public TextSink {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  explicit FdTextSink(int fd, std::size_t capacity = kBufferSize);
  void write(std::string_view bytes) override;
  void flush() override;

 private:
  void writeAll(std::string_view bytes);
  int fd_;
  std::size_t capacity_;
  std::string buffer_;
};

}  // namespace orbitrax::atrtool
