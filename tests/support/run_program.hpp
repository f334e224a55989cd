// Runs any built program as a child process and keeps both of its output
// streams, for the end-to-end tests of the companion program and of the
// converter's --help and --version.
//
//   support::ProgramOptions o;
//   o.args = {"dump", "A.ATR"};
//   o.cwd = dir.path();
//   const auto r = support::runProgram(binary, o);
//   // r.exitStatus, r.termSignal, r.stdoutBytes, r.stderrBytes
//
// The child starts with every signal at its default action and none blocked,
// whatever the test process has set, so that what it does with a signal is
// its own doing. Standard input is /dev/null; what the helper opens for the
// child is close-on-exec apart from the child's own 0-2.
//
// ProgramOptions, standard output (standard error is always caught):
//   (nothing set)      caught in a memory file
//   stdoutPath         this file, opened for writing ("/dev/full"), with
//                      stdoutAppend for appending (>>)
//   stdoutClosed       fd 1 closed in the child
//   stdoutBrokenPipe   the write end of a pipe whose read end is closed
//   terminalColumns    a pseudo-terminal of that many columns, in raw mode
//                      (no line-end translation), read until the child ends
// standard input:
//   (nothing set)      /dev/null
//   stdinPath          this file, opened for reading
//   stdinBytes         the read end of a pipe the helper writes these
//                      bytes into and then closes
// and the environment: the test's, with `environment` ("NAME=VALUE" to set,
// "NAME" to unset) applied.
//
// The program runs through the launcher the build names
// (ORBITRAX_TEST_LAUNCHER: the emulator of a cross build, whose test
// programs cannot exec the target's programs themselves), when there is one
// and the program is not `native`.
//
// Failures of the helper itself throw std::runtime_error.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbitrax::support {

struct ProgramOptions {
  std::vector<std::string> args;  // argv[1..]; argv[0] is the binary's name
  std::string cwd;                // empty: the test's
  std::string stdoutPath;
  bool stdoutAppend = false;
  bool stdoutClosed = false;
  bool stdoutBrokenPipe = false;
  // The binary is one this build made for the machine it runs on: run
  // directly, not through the launcher.
  bool native = false;
  unsigned short terminalColumns = 0;
  std::string stdinPath;
  std::optional<std::string> stdinBytes;
  std::vector<std::string> environment;
};

struct ProgramRun {
  int exitStatus = -1;  // exit status, or -1 when a signal ended the child
  int termSignal = 0;   // that signal, else 0
  std::string stdoutBytes;
  std::string stderrBytes;
};

ProgramRun runProgram(const std::string& binary, const ProgramOptions& options);

// The launcher's words (its path first), none when the build names none.
std::vector<std::string> launcherWords();

// Whether the programs under test are Windows programs, run under Wine
// through the launcher: what only POSIX has (signals by number, resource
// limits, terminals, other users, /dev/full, /proc) cannot be shown
// through them, and the tests that need it skip.
bool testsWindowsPrograms();

// Whether arguments reach the Windows programs under test as other words:
// the command line Wine builds for such a program quotes an argument that
// holds a blank, a tab or a '"', or is empty, and the converter, which
// splits its command line with no quoting (as on DOS), keeps the quotes as
// bytes of its words. Arguments one by one exist only on POSIX; the Windows
// build's own tests give the converter whole command lines instead.
inline bool windowsQuotesAny(const std::vector<std::string>& args) {
  if (!testsWindowsPrograms()) return false;
  for (const auto& a : args)
    if (a.empty() || a.find_first_of(" \t\"") != std::string::npos) return true;
  return false;
}

// Leaves a case of a table test out, with a line on standard output that
// says which and why.
inline void skipCase(std::string_view which, std::string_view why) {
  std::printf("[  SKIPPED CASE ] %.*s: %.*s\n", static_cast<int>(which.size()), which.data(),
              static_cast<int>(why.size()), why.data());
}

// The file of the program that is running (the test program itself).
std::string thisProgramsFile();

// Whether the built programs run under an emulator (a launcher is named).
// What the host sees of such a process is the emulator's: its system calls
// in /proc, its handling of the signals it keeps for itself, its own
// descriptors and address space. Tests that watch the converter through
// those skip there.
bool runsUnderEmulator();

}  // namespace orbitrax::support
