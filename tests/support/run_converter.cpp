#include "support/run_converter.hpp"

#include "support/run_program.hpp"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifndef ORBITRAX_BINARY
#error "ORBITRAX_BINARY must name the orbitrax executable"
#endif

namespace orbitrax::support {
namespace {

// The binary to run as uid 65534: a copy in a world-readable temporary
// directory, since the build tree may lie where that user cannot reach
// (CI's clone, for example, under a private home). Made once per process.
const std::string& binaryForNobody() {
  struct Copy {
    TempDir dir;
    std::string path;
    Copy() : path(dir.file("orbitrax")) {
      ::chmod(dir.path().c_str(), 0755);
      std::filesystem::copy_file(converterBinary(), path, std::filesystem::copy_options::overwrite_existing);
      ::chmod(path.c_str(), 0755);
    }
  };
  static const Copy copy;
  return copy.path;
}

}  // namespace

const char* converterBinary() { return ORBITRAX_BINARY; }

ConverterCommand::ConverterCommand(const std::vector<std::string>& args, const std::string& binary) {
  words_ = launcherWords();
  if (words_.empty()) {
    path_ = binary;
    words_.push_back(binary.substr(binary.rfind('/') + 1));
  } else {
    path_ = words_.front();
    words_.push_back(binary);
  }
  words_.insert(words_.end(), args.begin(), args.end());
  for (auto& w : words_) argv_.push_back(w.data());
  argv_.push_back(nullptr);
}

void ConverterCommand::exec() const { ::execv(path_.c_str(), argv_.data()); }

bool runningAsRoot() { return ::geteuid() == 0; }

void setChildSignalActions(std::span<const int> ignored) noexcept {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int i : ignored)
      if (i == sig) action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);  // fails harmlessly for the C library's own signals
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
}

RunResult runIn(const TempDir& dir, std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  o.cwd = dir.path();
  o.captureStderr = true;
  return runConverter(o);
}

Capture::Capture(bool asPipe) {
  if (asPipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    reader_ = fds[0];
    writer_ = fds[1];
  } else {
    reader_ = writer_ = ::memfd_create("orbitrax-output", MFD_CLOEXEC);
    if (reader_ < 0) throw std::runtime_error("memfd_create failed");
  }
}

Capture::Capture(Capture&& other) noexcept
    : reader_(std::exchange(other.reader_, -1)), writer_(std::exchange(other.writer_, -1)) {}

Capture& Capture::operator=(Capture&& other) noexcept {
  std::swap(reader_, other.reader_);
  std::swap(writer_, other.writer_);
  return *this;
}

Capture::~Capture() { closeAll(); }

std::string Capture::drain() {
  if (reader_ < 0) return {};
  if (writer_ != reader_) ::close(writer_);
  else ::lseek(reader_, 0, SEEK_SET);
  writer_ = -1;
  std::string bytes;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(reader_, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<std::size_t>(n));
  closeAll();
  return bytes;
}

void Capture::closeAll() noexcept {
  if (writer_ >= 0 && writer_ != reader_) ::close(writer_);
  if (reader_ >= 0) ::close(reader_);
  reader_ = writer_ = -1;
}

StartedRun startConverter(const RunOptions& options) {
  StartedRun run;
  const bool asNobody = options.dropToNobody && ::geteuid() == 0 && options.program.empty();
  const std::string binary = asNobody                  ? binaryForNobody()
                             : options.program.empty() ? std::string(converterBinary())
                                                       : options.program;
  const bool outToCapture = !options.stdoutClosed && options.stdoutPath.empty() && !options.stdoutToDevFull &&
                            options.stdoutDescriptor < 0;
  if (outToCapture) run.out = Capture(options.fileSizeLimit.has_value());
  if (options.captureStderr) run.err = Capture(options.fileSizeLimit.has_value());
  const int outWriter = run.out.writer();
  const int errWriter = run.err.writer();
  const ConverterCommand command(options.args, binary);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Child: only async-signal-safe calls from here on.
    auto die = [](const char* what) {
      // Status 127 tells the failure even when the message cannot be written.
      [[maybe_unused]] const ssize_t written = ::write(2, what, std::strlen(what));
      ::_exit(127);
    };
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) die("e2e: chdir failed\n");
    const int in = ::open(options.stdinPath.c_str(), O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0) die("e2e: stdin failed\n");
    if (in != 0) ::close(in);
    if (options.stdoutClosed) {
      ::close(1);
    } else if (!options.stdoutPath.empty()) {
      const int file = ::open(options.stdoutPath.c_str(), options.stdoutReadWrite ? O_RDWR : O_WRONLY | O_APPEND);
      if (file < 0 || ::dup2(file, 1) < 0) die("e2e: stdoutPath failed\n");
      if (file != 1) ::close(file);
    } else if (options.stdoutToDevFull) {
      const int full = ::open("/dev/full", O_WRONLY);
      if (full < 0 || ::dup2(full, 1) < 0) die("e2e: /dev/full failed\n");
      if (full != 1) ::close(full);
    } else if (options.stdoutDescriptor >= 0) {
      if (::dup2(options.stdoutDescriptor, 1) < 0) die("e2e: stdoutDescriptor failed\n");
    } else if (::dup2(outWriter, 1) < 0) {
      die("e2e: stdout failed\n");
    }
    if (errWriter >= 0 && ::dup2(errWriter, 2) < 0) die("e2e: stderr failed\n");
    if (options.stderrToStdout && ::dup2(1, 2) < 0) die("e2e: 2>&1 failed\n");
    if (!options.stderrPath.empty()) {
      const int flags = O_WRONLY | O_CREAT | (options.stderrAppend ? O_APPEND : O_TRUNC);
      const int file = ::open(options.stderrPath.c_str(), flags, 0644);
      if (file < 0 || ::dup2(file, 2) < 0) die("e2e: stderrPath failed\n");
      if (file != 2) ::close(file);
    }
    if (options.stdinClosed) ::close(0);
    if (options.stderrClosed) ::close(2);
    ::close_range(3, ~0U, 0);  // nothing inherited beyond 0-2 (fd limits count from here)
    if (asNobody) {
      const gid_t nogroup = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setresgid(nogroup, nogroup, nogroup) != 0 ||
          ::setresuid(65534, 65534, 65534) != 0)
        die("e2e: dropping to uid 65534 failed\n");
    }
    setChildSignalActions(options.ignoredSignals);
    if (options.fileSizeLimit) {
      const rlimit l{*options.fileSizeLimit, *options.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &l) != 0) die("e2e: RLIMIT_FSIZE failed\n");
    }
    if (options.addressSpaceLimit) {
      const rlimit l{*options.addressSpaceLimit, *options.addressSpaceLimit};
      if (::setrlimit(RLIMIT_AS, &l) != 0) die("e2e: RLIMIT_AS failed\n");
    }
    if (options.openFilesLimit) {
      const rlimit l{*options.openFilesLimit, *options.openFilesLimit};
      if (::setrlimit(RLIMIT_NOFILE, &l) != 0) die("e2e: RLIMIT_NOFILE failed\n");
    }
    command.exec();
    die("e2e: exec failed\n");
  }
  run.pid = pid;
  return run;
}

RunResult finishRun(StartedRun& run, std::optional<std::chrono::milliseconds> limit) {
  RunResult result;
  int status = 0;
  if (limit) {
    const auto deadline = std::chrono::steady_clock::now() + *limit;
    while (::waitpid(run.pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        result.hung = true;
        ::kill(run.pid, SIGKILL);
      }
      ::usleep(2000);
    }
  } else {
    while (::waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
  result.stdoutBytes = run.out.drain();
  result.stderrBytes = run.err.drain();
  return result;
}

RunResult runConverter(const RunOptions& options) {
  StartedRun run = startConverter(options);
  return finishRun(run);
}

}  // namespace orbitrax::support
