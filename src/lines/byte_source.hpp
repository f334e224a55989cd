// Where the line reader gets its bytes from: the source file in a run, a
// fake in the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbitrax {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to count (> 0) bytes into buffer and returns how many; 0 only at
  // the end of the data. Raises orbitrax::Failure on a read error.
  virtual std::size_t readSome(std::uint8_t* buffer, std::size_t count) = 0;
};

}  // namespace orbitrax
