// Test doubles for atrtool's unit tests: a TextSink that keeps the bytes
// (or fails with an errno), and a FileApi fake whose reads can come in
// small pieces or fail after a number of calls.
#pragma once

#include <algorithm>
#include <cerrno>
#include <string>

#include "support/fake_file_api.hpp"
#include "atrtool/text_sink.hpp"
#include "atrtool/tool_error.hpp"

namespace orbitrax::atrtool::tests {

class StringSink final : public TextSink {
 public:
  std::string bytes;
  int failWith = 0;  // errno of every write once set
  void write(std::string_view b) override {
    if (failWith != 0) raiseSystemError("write error", failWith);
    bytes += b;
  }
  void flush() override {
    if (failWith != 0) raiseSystemError("write error", failWith);
  }
};

class PieceFiles final : public support::FakeFileApi {
 public:
  std::size_t piece = 0;    // at most this many bytes a read (0: no limit)
  int failingRead = 0;      // the read call (from 1) that fails with EIO (0: none)
  std::size_t largestRequest = 0;
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    largestRequest = std::max(largestRequest, count);
    if (failingRead != 0 && ++reads_ == failingRead) {
      errno = EIO;
      return -1;
    }
    return FakeFileApi::read(fd, buffer, piece == 0 ? count : std::min(count, piece));
  }

 private:
  int reads_ = 0;
};

}  // namespace orbitrax::atrtool::tests
