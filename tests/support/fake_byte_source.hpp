// FakeByteSource: bytes handed out at most `step` at a time, as a pipe or a
// slow file gives them; optionally a read error at an offset.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "common/failure.hpp"
#include "lines/byte_source.hpp"

namespace orbitrax::support {

class FakeByteSource : public ByteSource {
 public:
  // A read that starts at failAt raises DeviceIoError; reads before it stop
  // there.
  FakeByteSource(std::string bytes, std::size_t step, std::size_t failAt = std::string::npos)
      : bytes_(std::move(bytes)), step_(step), failAt_(failAt) {}
  std::size_t readSome(std::uint8_t* buffer, std::size_t count) override {
    if (pos_ == failAt_) raiseFailure(FailureKind::DeviceIoError);
    std::size_t n = std::min({count, step_, bytes_.size() - pos_});
    if (failAt_ != std::string::npos && pos_ < failAt_) n = std::min(n, failAt_ - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  // How many bytes have been read.
  std::size_t pos() const { return pos_; }

 private:
  std::string bytes_;
  std::size_t step_;
  std::size_t failAt_;
  std::size_t pos_ = 0;
};

}  // namespace orbitrax::support
