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
//   stdoutPath         this file, opened for writing ("/dev/full")
//   stdoutClosed       fd 1 closed in the child
//   stdoutBrokenPipe   the write end of a pipe whose read end is closed
//
// The program runs through the launcher the build names
// (ORBITRAX_TEST_LAUNCHER: the emulator of a cross build, whose test
// programs cannot exec the target's programs themselves), when there is one.
//
// Failures of the helper itself throw std::runtime_error.
#pragma once

#include <string>
#include <vector>

namespace orbitrax::support {

struct ProgramOptions {
  std::vector<std::string> args;  // argv[1..]; argv[0] is the binary's name
  std::string cwd;                // empty: the test's
  std::string stdoutPath;
  bool stdoutClosed = false;
  bool stdoutBrokenPipe = false;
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

// Whether the built programs run under an emulator (a launcher is named).
// What the host sees of such a process is the emulator's: its system calls
// in /proc, its handling of the signals it keeps for itself, its own
// descriptors and address space. Tests that watch the converter through
// those skip there.
bool runsUnderEmulator();

}  // namespace orbitrax::support
