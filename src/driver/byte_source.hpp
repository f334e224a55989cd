// Where the line reader gets its bytes from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/file_api.hpp"

namespace orbitrax {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to count (> 0) bytes into buffer and returns how many; 0 only at
  // the end of the data. Raises orbitrax::Failure on a read error.
  virtual std::size_t readSome(std::uint8_t* buffer, std::size_t count) = 0;
};

// read(2) on an open descriptor through a FileApi; errors raise with the
// errno's kind. Does not own the descriptor.
class FdByteSource final : public ByteSource {
 public:
  FdByteSource(FileApi& files, int fd) : files_(files), fd_(fd) {}
  std::size_t readSome(std::uint8_t* buffer, std::size_t count) override;

 private:
  FileApi& files_;
  int fd_;
};

}  // namespace orbitrax
