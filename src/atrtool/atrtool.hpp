// atrtool: the companion program that looks inside .atr files and checks
// lists before they are converted.
//
// runAtrtool reads the command line (command_line.hpp), runs the command and
// returns the exit status:
//   0  done; diff: the files are identical; check: no line orbitrax would
//      stop at (and, with --strict, no warning); info: whole records, all
//      plausible
//   1  dump, check, info: a file that cannot be opened or read, or that is
//      standard output's own file, standard output that cannot be written;
//      dump, info: a partial record at the end; diff: the files differ;
//      check: findings; info: not an .atr file
//   2  a usage error; diff: a file that cannot be opened or read
// --help writes the usage text to standard output, --version the line
// "atrtool (ORBITRAX) <version>"; both give 0. A usage error writes
// "atrtool: <message>" and "Try 'atrtool --help' for more information." to
// standard error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "atrtool/text_sink.hpp"
#include "atrtool/tool_context.hpp"
#include "common/file_api.hpp"
#include "common/process_api.hpp"

namespace orbitrax::atrtool {

inline constexpr int kExitUsage = 2;

// The text of --help, line ends included.
std::string_view helpText() noexcept;
// The line of --version, line end included.
std::string versionText();

// args are argv[1..]. Every file is reached through the context's files,
// what the streams are through its process; its out and err are standard
// output and standard error (out is flushed before the return). Memory that
// cannot be had ends the command with "atrtool: memory exhausted" and its
// failure status (exhaustedStatus).
int runAtrtool(const std::vector<std::string>& args, const ToolContext& context);

// main's work: runAtrtool on argv, with standard output and standard error
// on outFd and errFd, asking process what they are. Memory is tried first, with malloc, which fails
// without raising: a failure raised where no memory can be had for it would
// end the process ("terminate called ...", status 134). Where too little
// can be had, and wherever memory runs out later, the argument list's copy
// included, the run ends with "atrtool: memory exhausted" and the
// command's failure status.
int runAtrtoolProcess(int argc, const char* const* argv, FileApi& files, ProcessApi& process, int outFd,
                      int errFd);

// The failure status of a run out of memory, found without memory: that of
// the command the arguments name (the first that is no option): 2 for
// diff, whose 1 says that the files differ; 1 otherwise.
int exhaustedStatus(int argc, const char* const* argv) noexcept;

}  // namespace orbitrax::atrtool
