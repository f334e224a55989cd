// runProgram on Windows: the arguments quoted as the C runtime reads them
// back, over StartedProcess.
#include "support/run_program.hpp"

#include <windows.h>

#include <stdexcept>

#include "support/windows/windows_process.hpp"

namespace orbitrax::support {

std::vector<std::string> launcherWords() { return {}; }

bool runsUnderEmulator() { return false; }

bool testsWindowsPrograms() { return true; }

std::string thisProgramsFile() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) throw std::runtime_error("GetModuleFileName failed");
  return std::string(path, n);
}

ProgramRun runProgram(const std::string& binary, const ProgramOptions& options) {
  ProcessOptions o;
  for (const auto& arg : options.args) o.commandTail += " " + quotedArgument(arg);
  o.cwd = options.cwd;
  o.stdoutPath = options.stdoutPath;
  o.noStdout = options.stdoutClosed;
  o.stdoutBrokenPipe = options.stdoutBrokenPipe;
  StartedProcess process(binary, o);
  const ProcessResult r = process.finish();
  ProgramRun run;
  run.exitStatus = static_cast<int>(r.exitCode);
  run.stdoutBytes = r.stdoutBytes;
  run.stderrBytes = r.stderrBytes;
  return run;
}

}  // namespace orbitrax::support
