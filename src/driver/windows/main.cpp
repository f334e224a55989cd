// The converter's entry point on Windows: the whole run on the process.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string_view>

#include "common/windows/console_control.hpp"
#include "common/windows/windows_file_api.hpp"
#include "driver/program_info.hpp"
#include "driver/run.hpp"
#include "driver/windows/windows_command_line.hpp"
#include "driver/windows/windows_console.hpp"

namespace orbitrax {
namespace {

// The command tail from the command line as Windows hands it over; a tail
// of exactly --help or --version is answered before anything else;
// otherwise the console control handler is installed and runConversion
// runs on the standard handles and the real file system. After a control
// event the process ends with STATUS_CONTROL_C_EXIT, whenever in the run
// it came. A missing standard handle needs nothing in its place: no file
// WindowsFileApi opens is ever descriptor 0, 1 or 2.
int runOrbitrax() {
  // The C runtime's descriptors, which the help and the version are written
  // through, write their bytes unchanged (no LF made CR LF).
  for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
  WindowsDiagnostics diagnostics;
  // Valid as long as the process: the tail needs no memory of its own.
  const std::string_view tail = commandTailOf(GetCommandLineA());
  if (const InfoRequest request = infoRequestOf(onlyWordsOf(tail)); request != InfoRequest::None)
    return answerInfoRequest(request, 1, diagnostics);
  installConsoleControlHandler();
  WindowsConsole console;
  WindowsTerminal terminal;
  WindowsFileApi files;
  const ProcessTerminationSignals signals;
  // The tail as the one argument after the program's name: it ends the
  // command line, so it is a C string as it stands.
  const char* const words[] = {"", tail.data()};
  const int status = heapHasRoom()
                         ? runConversion(tail, console, terminal, files, signals, diagnostics)
                         : fatalWithoutFiles(FailureKind::OutOfMemory, 2, words, console, terminal, files, diagnostics);
  if (signals.caught() != 0) return static_cast<int>(kControlEventExitStatus);
  return status;
}

}  // namespace
}  // namespace orbitrax

int main() { return orbitrax::runOrbitrax(); }
