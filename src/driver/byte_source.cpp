#include "driver/byte_source.hpp"

#include <cerrno>

#include "common/failure.hpp"

namespace orbitrax {

std::size_t FdByteSource::readSome(std::uint8_t* buffer, std::size_t count) {
  const ssize_t n = files_.read(fd_, buffer, count);
  if (n < 0) raiseFailure(failureKindFromErrno(errno));
  return static_cast<std::size_t>(n);
}

}  // namespace orbitrax
