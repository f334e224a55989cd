// What every command works with: the file system, what the process's
// streams are open on and its environment, and standard output and
// standard error as sinks.
#pragma once

#include <string_view>

#include "atrtool/text_sink.hpp"
#include "common/file_api.hpp"
#include "common/process_api.hpp"

namespace orbitrax::atrtool {

struct ToolContext {
  FileApi& files;
  ProcessApi& process;
  TextSink& out;
  TextSink& err;
  int outFd = 1;  // standard output's descriptor: its file, its terminal
};

// Raises ToolError "PATH: input file is output file" when the input open as
// fd is the regular file that standard output writes: the output would be
// read back as input (`dump A.ATR >>A.ATR` would grow without end, `check
// L.TXT >>L.TXT` would add its report to the list). By the identity of the
// two open files, so that no other name or link of the file gets past it.
// A terminal, a pipe or a device (/dev/null) on both sides is no such loop.
// Call before anything is written.
void refuseInputThatIsOutput(const ToolContext& context, int fd, std::string_view path);

struct ToolError;

// The end of a command that a ToolError stopped: what standard output
// holds is written out (a failure to do so is the error already, or one
// more that cannot be told), then "atrtool: " and the message go to
// standard error. Returns status.
int endWithToolError(const ToolContext& context, const ToolError& error, int status) noexcept;

}  // namespace orbitrax::atrtool
