// Runs of the built converter as a child process, for the end-to-end tests.
//
//   support::TempDir dir;
//   dir.write("SKY.TXT", lines);
//   const auto r = support::runIn(dir, {"SKY.TXT", "SKY.ATR"});
//   // r.exitStatus, r.termSignal, r.stdoutBytes, r.stderrBytes;
//   // dir.read("SKY.ATR")
//
// RunOptions:
//   args               argv[1..]; argv[0] is the program's file name
//   program            the built program to run instead of the converter
//                      (atrtool, under the same limits)
//   cwd                working directory of the child (empty: the test's)
//   fileSizeLimit      RLIMIT_FSIZE in bytes (SIGXFSZ at its default, as every
//                      signal: the converter itself must keep a write past
//                      the limit from killing it)
//   openFilesLimit     RLIMIT_NOFILE; the child holds only fds 0-2 (all others
//                      are closed before exec) and the dynamic loader needs
//                      fd 3 while it runs, so keep it >= 4
//   addressSpaceLimit  RLIMIT_AS in bytes (flat-memory tests)
//   stdoutToDevFull    stdout is /dev/full (stdoutBytes stays empty)
//   stdoutPath         stdout is this existing file, opened for appending
//                      (>>FILE; stdoutBytes stays empty; read the file instead)
//   stdoutReadWrite    with stdoutPath: opened for reading and writing at
//                      offset 0 instead (1<>FILE)
//   stdoutDescriptor   stdout is this descriptor of the test process (a pipe
//                      the test holds; stdoutBytes stays empty)
//   stdoutClosed       fd 1 is closed in the child (stdoutBytes stays empty)
//   stderrToStdout     stderr is the same open file as stdout (2>&1)
//   captureStderr      stderr is caught in RunResult::stderrBytes (otherwise
//                      the child writes to the test's own stderr)
//   stderrPath         stderr is this file, opened as the shell opens it for
//                      2>FILE (created, cut to length 0) or, with
//                      stderrAppend, for 2>>FILE
//   stderrClosed       fd 2 is closed in the child (2>&-)
//   stdinPath          default /dev/null
//   stdinClosed        fd 0 is closed in the child (<&-)
//   ignoredSignals     signals set to SIG_IGN in the child, as a shell does for
//                      a background job (SIGINT, SIGQUIT) or nohup (SIGHUP)
//   dropToNobody       run as uid/gid 65534 when the test runs as root (root
//                      ignores file permissions); a copy of the binary in a
//                      world-readable place is run then; call
//                      dir.makeWorldAccessible() so that user reaches the
//                      files. When not root, or with program, the option
//                      changes nothing.
//
// Every other signal is at its default action in the child and none is
// blocked, whatever the test process inherited (ignored signals and the
// signal mask survive fork and exec), and core dumps are off.
//
// startConverter and finishRun are the two halves of runConverter, for a
// test that acts on the child while it runs (StartedRun::pid).
//
// Failures of the helper itself throw std::runtime_error; a failure in the
// child before exec shows as exit status 127 with a line on stderr. Nothing
// here is thread-safe.
//
// Every run goes through the launcher the build names (ORBITRAX_TEST_LAUNCHER:
// words separated by spaces, such as the emulator qemu-aarch64 in a cross
// build, where the test process cannot exec the converter itself; empty
// otherwise). A test that forks and execs the converter on its own does it
// through ConverterCommand.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace orbitrax::support {

struct RunOptions {
  std::vector<std::string> args;
  std::string program;
  std::string cwd;
  std::optional<rlim_t> fileSizeLimit;
  std::optional<rlim_t> openFilesLimit;
  std::optional<rlim_t> addressSpaceLimit;
  bool stdoutToDevFull = false;
  std::string stdoutPath;
  bool stdoutReadWrite = false;
  int stdoutDescriptor = -1;
  bool stdoutClosed = false;
  bool stderrToStdout = false;
  bool captureStderr = false;
  std::string stderrPath;
  bool stderrAppend = false;
  bool stderrClosed = false;
  std::string stdinPath = "/dev/null";
  bool stdinClosed = false;
  std::vector<int> ignoredSignals;
  bool dropToNobody = false;
};

struct RunResult {
  int exitStatus = -1;      // exit status, or -1 when killed by a signal
  int termSignal = 0;       // the signal that killed it, else 0
  std::string stdoutBytes;  // everything written to stdout
  std::string stderrBytes;  // everything written to stderr, with captureStderr
  bool hung = false;        // still running at finishRun's limit, then killed
};

// Output of a child, read after the child has ended: a memory file, or a
// pipe under a file-size limit, which binds the memory file too (the
// converter writes far less than a pipe holds).
class Capture {
 public:
  Capture() = default;
  explicit Capture(bool asPipe);
  Capture(Capture&& other) noexcept;
  Capture& operator=(Capture&& other) noexcept;
  ~Capture();
  // The descriptor the child writes to, -1 when inactive.
  int writer() const { return writer_; }
  // Everything written, once no writer is left; empty when inactive.
  std::string drain();

 private:
  void closeAll() noexcept;
  int reader_ = -1;
  int writer_ = -1;
};

// A child started by startConverter and not yet waited for.
struct StartedRun {
  pid_t pid = -1;
  Capture out;
  Capture err;  // active only with RunOptions::captureStderr
};

// The path of the built converter.
const char* converterBinary();

// The command line that runs binary with args (argv[1..]): the launcher's
// words, then binary, whose argv[0] is its file name ("orbitrax") when
// there is no launcher.
// Built before fork: exec() is async-signal-safe.
class ConverterCommand {
 public:
  explicit ConverterCommand(const std::vector<std::string>& args, const std::string& binary = converterBinary());
  ConverterCommand(const ConverterCommand&) = delete;
  ConverterCommand& operator=(const ConverterCommand&) = delete;

  // execv of the command; returns only when that failed.
  void exec() const;

 private:
  std::string path_;
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

// Starts the converter with the options; finishRun waits for it.
StartedRun startConverter(const RunOptions& options);

// Waits for a started child and collects what it wrote. With a limit, a
// child still running after it is killed (SIGKILL) and marked hung.
RunResult finishRun(StartedRun& run, std::optional<std::chrono::milliseconds> limit = std::nullopt);

// Runs the converter with the options and waits for it.
RunResult runConverter(const RunOptions& options);

// Runs the converter in dir with args, standard error caught, nothing else
// set.
RunResult runIn(const TempDir& dir, std::vector<std::string> args);

bool runningAsRoot();

// For a forked child before exec, as runConverter's child does it (only
// async-signal-safe calls): every signal at its default action except those
// in `ignored`, which are ignored; none blocked; no core dumps.
void setChildSignalActions(std::span<const int> ignored = {}) noexcept;

}  // namespace orbitrax::support
