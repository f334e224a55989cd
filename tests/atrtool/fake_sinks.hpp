// Test doubles for atrtool's unit tests: a TextSink that keeps the bytes
// (or fails with an errno), a FileApi fake whose reads can come in small
// pieces or fail after a number of calls, and a rig of them all for a
// command's ToolContext.
#pragma once

#include <algorithm>
#include <cerrno>
#include <string>

#include "atrtool/text_sink.hpp"
#include "atrtool/tool_context.hpp"
#include "atrtool/tool_error.hpp"
#include "support/fake_file_api.hpp"
#include "support/fake_process_api.hpp"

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

// The files, the process and both sinks of one command's run. Standard
// output is descriptor 1, neither a terminal nor a regular file until the
// test makes it one (process.terminals, process.regularFiles,
// files.attach(1, PATH)).
struct ToolRig {
  PieceFiles files;
  support::FakeProcessApi process;
  StringSink out;
  StringSink err;
  ToolContext context() { return ToolContext{files, process, out, err, 1}; }
};

}  // namespace orbitrax::atrtool::tests
