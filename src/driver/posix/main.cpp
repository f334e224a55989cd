// The converter's entry point on POSIX: the whole run on the process.
#include <unistd.h>

#include <new>
#include <string>

#include "common/posix/posix_file_api.hpp"
#include "common/posix/posix_signals.hpp"
#include "driver/command_tail.hpp"
#include "driver/posix/posix_console.hpp"
#include "driver/posix/posix_diagnostics.hpp"
#include "driver/program_info.hpp"
#include "driver/run.hpp"

namespace orbitrax {
namespace {

// First opens a closed standard input or standard error on /dev/null
// (openClosedStandardStreams); joins argv[1..] with single blanks; answers
// a tail of exactly --help or --version (program_info.hpp); otherwise
// installs the terminating-signal handlers (and ignores SIGPIPE and
// SIGXFSZ) and runs runConversion on fd 0/1/2 and the real file system.
// Returns the exit status; after a terminating signal it ends the process by
// that signal instead, whenever in the run the signal came.
int runOrbitrax(int argc, char** argv) {
  // A command tail of exactly --help or --version (argv[1] alone: the tail
  // is argv[1..] joined with blanks) is answered before anything else, with
  // every signal as the caller gave it: as with any Unix tool,
  // `orbitrax --help | head -n 1` ends quietly.
  openClosedStandardStreams();
  PosixDiagnostics diagnostics(STDERR_FILENO);
  if (argc == 2) {
    if (const InfoRequest request = infoRequestOf(argv[1]); request != InfoRequest::None)
      return answerInfoRequest(request, STDOUT_FILENO, diagnostics);
  }
  installTerminationHandlers();
  PosixConsole console(STDOUT_FILENO);
  PosixTerminal terminal(STDIN_FILENO, STDOUT_FILENO);
  PosixFileApi files;
  const ProcessTerminationSignals signals;
  int status = kExitFailure;
  if (!heapHasRoom()) {
    status = fatalWithoutFiles(FailureKind::OutOfMemory, argc, argv, console, terminal, files, diagnostics);
  } else {
    std::string tail;
    bool joined = true;
    try {
      tail = joinArguments(argc, argv);
    } catch (const std::bad_alloc&) {
      joined = false;
    }
    status = joined ? runConversion(tail, console, terminal, files, signals, diagnostics)
                    : fatalWithoutFiles(FailureKind::OutOfMemory, argc, argv, console, terminal, files, diagnostics);
  }
  if (const int signal = signals.caught(); signal != 0) endProcessBySignal(signal);
  return status;
}

}  // namespace
}  // namespace orbitrax

int main(int argc, char** argv) { return orbitrax::runOrbitrax(argc, argv); }
