// SourceFile: the source text, opened for reading only and read in order.
//
// Every file call goes through a FileApi, so the run sequence can be tested
// with a fake; every failure raises orbitrax::Failure with the errno's kind.
// The file is closed by close() on every path of the run; the destructor
// only closes one that is still open, ignoring errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/file_api.hpp"
#include "lines/byte_source.hpp"

namespace orbitrax {

class SourceFile final : public ByteSource {
 public:
  explicit SourceFile(FileApi& files) : files_(files) {}
  ~SourceFile() override { closeIgnoringErrors(); }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // open(path, O_RDONLY|O_CLOEXEC|O_NOCTTY): an existing file, never created.
  // A directory opens on POSIX but is no source: it is closed again and the
  // open fails as EISDIR would (AccessDenied).
  void open(const std::string& path);

  // Reads fd, opened elsewhere (standard input), which it never closes: a
  // directory fails as open's does (AccessDenied). Such a source is read
  // once: rewind() gives false.
  void readOpenDescriptor(int fd);

  // read(2): up to count bytes, 0 only at the end of the file.
  std::size_t readSome(std::uint8_t* buffer, std::size_t count) override;

  // Back to the first byte, for a second reading; false when the file
  // cannot be read again from its start (a pipe, a FIFO, a terminal).
  bool rewind() noexcept;

  // Closes the file (one it opened); it counts as closed afterwards even
  // when close reports an error, which then raises.
  void close();
  // Closes the file if it is open and reports nothing (the fatal report's
  // clean-up).
  void closeIgnoringErrors() noexcept;

  bool isOpen() const noexcept { return fd_ >= 0; }
  // The open descriptor, -1 while closed.
  int descriptor() const noexcept { return fd_; }

 private:
  FileApi& files_;
  int fd_ = -1;
  bool owned_ = false;  // opened here, so closed here
};

}  // namespace orbitrax
