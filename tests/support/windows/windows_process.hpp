// Programs run as child processes on Windows (CreateProcess), for the
// tests of the Windows build: the command line is given as Windows hands it
// over, standard output and error are caught in files of their own and
// read once the program has ended, and the exit code is the whole 32-bit
// one (0xC000013A after Ctrl-C).
//
//   support::ProcessOptions o;
//   o.commandTail = " SKY.TXT SKY.ATR";
//   o.cwd = dir.path();
//   support::StartedProcess p(support::converterProgram(), o);
//   const support::ProcessResult r = p.finish();
//
// Failures of the helpers themselves throw std::runtime_error.
#pragma once

#include <string>
#include <string_view>

namespace orbitrax::support {

struct ProcessOptions {
  // What follows the program's quoted path on the command line, as it is
  // (so usually starting with a blank).
  std::string commandTail;
  std::string cwd;                // empty: the test's
  std::string stdinPath = "NUL";  // opened for reading
  // Standard output: caught (nothing set), this existing file (written from
  // its start, or at its end with stdoutAppends), none at all, or the write
  // end of a pipe whose read end is closed.
  std::string stdoutPath;
  bool stdoutAppends = false;
  bool noStdout = false;
  bool stdoutBrokenPipe = false;
  // CREATE_NEW_PROCESS_GROUP: Ctrl-Break can be sent to the child alone
  // (GenerateConsoleCtrlEvent), Ctrl-C is ignored in it.
  bool newProcessGroup = false;
};

struct ProcessResult {
  unsigned long exitCode = 0;
  std::string stdoutBytes;  // empty unless caught
  std::string stderrBytes;
};

class StartedProcess {
 public:
  StartedProcess(const std::string& program, const ProcessOptions& options);
  ~StartedProcess();  // a child still running is ended (TerminateProcess)
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;

  unsigned long id() const noexcept { return id_; }
  // Whether the child has ended within the milliseconds given.
  bool endsWithin(unsigned long milliseconds);
  // Waits for the child and collects what it wrote.
  ProcessResult finish();

 private:
  void* process_ = nullptr;
  void* out_ = nullptr;  // the files the child writes to, read by finish()
  void* err_ = nullptr;
  unsigned long id_ = 0;
};

// The converter under test (the build's orbitrax.exe).
std::string converterProgram();

// The program's path as Windows takes it ("/build/x.exe" made whole on the
// current drive).
std::string windowsPath(const std::string& path);

// One argument as the C runtime reads it back: as it is when it holds no
// blank, tab or '"' and is not empty, else quoted with its quotes (and the
// backslashes before them) escaped.
std::string quotedArgument(std::string_view argument);

}  // namespace orbitrax::support
