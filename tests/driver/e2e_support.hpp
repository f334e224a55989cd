// End-to-end test support: run the orbitrax binary as a child process.
// Header-only; for any test folder (the test CMake defines ORBITRAX_BINARY).
//
//   orbitrax::e2e::TempDir dir;                 // fresh directory, removed after
//   dir.write("sky.txt", "1 Ceres ...\r\n");    // write input files
//   orbitrax::e2e::RunOptions o;
//   o.args = {"sky.txt", "sky.atr"};            // argv[1..]; argv[0] is "orbitrax"
//   o.cwd = dir.path();                         // default: the current directory
//   auto r = orbitrax::e2e::runOrbitrax(o);     // r.exitStatus, r.stdoutBytes
//   std::string atr = dir.read("sky.atr");      // read back a file's bytes
//
// From another test folder: #include "../driver/e2e_support.hpp" (and
// "../driver/expected_records.hpp" for the expected .atr bytes).
//
// RunOptions:
//   args               argv[1..]
//   cwd                working directory of the child (empty: the test's)
//   fileSizeLimit      RLIMIT_FSIZE in bytes, SIGXFSZ ignored, so a write past
//                      it is short or fails with EFBIG instead of killing
//   openFilesLimit     RLIMIT_NOFILE; the child holds only fds 0-2 (all others
//                      are closed before exec) and the dynamic loader needs
//                      fd 3 while it runs, so keep it >= 4
//   addressSpaceLimit  RLIMIT_AS in bytes (flat-memory tests)
//   stdoutToDevFull    stdout is /dev/full (stdoutBytes stays empty)
//   stdoutPath         stdout is this existing file, opened for appending
//                      (stdoutBytes stays empty; read the file instead)
//   stdoutClosed       fd 1 is closed in the child (stdoutBytes stays empty)
//   stdinPath          default /dev/null
//   dropToNobody       run as uid/gid 65534 when the test runs as root (root
//                      ignores file permissions); a copy of the binary in a
//                      world-readable place is run then; call
//                      dir.makeWorldAccessible() so that user reaches the
//                      files. When not root the option changes nothing.
// RunResult: exitStatus (-1 when killed), termSignal, stdoutBytes.
// Also: readFileBytes, writeFileBytes, fileExists, runningAsRoot, and the
// console texts bannerText(), usageText(), closingText(name), crlf(text).
//
// Failures of the helper itself throw std::runtime_error; a failure in the
// child before exec shows as exit status 127 with a line on stderr. Nothing
// here is thread-safe.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console_texts.hpp"

#ifndef ORBITRAX_BINARY
#error "ORBITRAX_BINARY must name the orbitrax executable"
#endif

namespace orbitrax::e2e {

inline std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool fileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A fresh directory under $TMPDIR (or /tmp), removed with its content.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/orbitrax-e2e-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    // Undo permission games (read-only files, closed directories) first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      ::chmod(it->path().c_str(), 0777);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, std::string_view bytes) const { writeFileBytes(file(name), bytes); }
  std::string read(const std::string& name) const { return readFileBytes(file(name)); }
  bool exists(const std::string& name) const { return fileExists(file(name)); }
  // Lets any user (uid 65534 after dropToNobody) enter and create files.
  void makeWorldAccessible() const { ::chmod(path_.c_str(), 0777); }

 private:
  std::string path_;
};

struct RunOptions {
  std::vector<std::string> args;            // argv[1..]
  std::string cwd;                          // empty: the test's current directory
  std::optional<rlim_t> fileSizeLimit;      // RLIMIT_FSIZE in bytes; SIGXFSZ ignored
  std::optional<rlim_t> openFilesLimit;     // RLIMIT_NOFILE
  std::optional<rlim_t> addressSpaceLimit;  // RLIMIT_AS in bytes
  bool stdoutToDevFull = false;             // stdout is /dev/full (stdoutBytes stays empty)
  std::string stdoutPath;                   // stdout appends to this existing file
  bool stdoutClosed = false;                // fd 1 closed in the child
  std::string stdinPath = "/dev/null";
  bool dropToNobody = false;                // setresgid/setresuid(65534) when root
};

struct RunResult {
  int exitStatus = -1;      // exit status, or -1 when killed by a signal
  int termSignal = 0;       // the signal that killed it, else 0
  std::string stdoutBytes;  // everything written to stdout
};

inline bool runningAsRoot() { return ::geteuid() == 0; }

// The binary to run as uid 65534: a copy in a world-readable temporary
// directory, since the build tree may lie where that user cannot reach
// (CI's clone, for example, under a private home). Made once per process.
inline const std::string& binaryForNobody() {
  struct Copy {
    std::string dir, path;
    Copy() {
      const char* base = std::getenv("TMPDIR");
      std::string pattern = std::string(base && *base ? base : "/tmp") + "/orbitrax-e2e-bin-XXXXXX";
      std::vector<char> buf(pattern.begin(), pattern.end());
      buf.push_back('\0');
      if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      dir = buf.data();
      ::chmod(dir.c_str(), 0755);
      path = dir + "/orbitrax";
      std::filesystem::copy_file(ORBITRAX_BINARY, path, std::filesystem::copy_options::overwrite_existing);
      ::chmod(path.c_str(), 0755);
    }
    ~Copy() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  };
  static const Copy copy;
  return copy.path;
}

// Runs ORBITRAX_BINARY with the options and waits for it.
inline RunResult runOrbitrax(const RunOptions& options) {
  RunResult result;
  const bool asNobody = options.dropToNobody && ::geteuid() == 0;
  const std::string binary = asNobody ? binaryForNobody() : std::string(ORBITRAX_BINARY);
  // stdout is caught in a memory file; under a file-size limit, which binds
  // that file too, in a pipe instead (the console writes far less than a
  // pipe holds, so it is read after the child has ended).
  int out = -1;
  int outWriter = -1;
  if (options.fileSizeLimit) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    out = fds[0];
    outWriter = fds[1];
  } else {
    out = ::memfd_create("orbitrax-stdout", MFD_CLOEXEC);
    if (out < 0) throw std::runtime_error("memfd_create failed");
    outWriter = out;
  }
  std::vector<std::string> argvStrings{"orbitrax"};
  argvStrings.insert(argvStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Child: only async-signal-safe calls from here on.
    auto die = [](const char* what) {
      ::write(2, what, std::strlen(what));
      ::_exit(127);
    };
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) die("e2e: chdir failed\n");
    const int in = ::open(options.stdinPath.c_str(), O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0) die("e2e: stdin failed\n");
    if (in != 0) ::close(in);
    if (options.stdoutClosed) {
      ::close(1);
    } else if (!options.stdoutPath.empty()) {
      const int file = ::open(options.stdoutPath.c_str(), O_WRONLY | O_APPEND);
      if (file < 0 || ::dup2(file, 1) < 0) die("e2e: stdoutPath failed\n");
      if (file != 1) ::close(file);
    } else if (options.stdoutToDevFull) {
      const int full = ::open("/dev/full", O_WRONLY);
      if (full < 0 || ::dup2(full, 1) < 0) die("e2e: /dev/full failed\n");
      if (full != 1) ::close(full);
    } else if (::dup2(outWriter, 1) < 0) {
      die("e2e: stdout failed\n");
    }
    ::close_range(3, ~0U, 0);  // nothing inherited beyond 0-2 (fd limits count from here)
    if (asNobody) {
      const gid_t nogroup = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setresgid(nogroup, nogroup, nogroup) != 0 ||
          ::setresuid(65534, 65534, 65534) != 0)
        die("e2e: dropping to uid 65534 failed\n");
    }
    if (options.fileSizeLimit) {
      ::signal(SIGXFSZ, SIG_IGN);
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
    ::execv(binary.c_str(), argv.data());
    die("e2e: exec failed\n");
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
  if (outWriter != out) ::close(outWriter);
  else ::lseek(out, 0, SEEK_SET);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(out, buf, sizeof buf)) > 0) result.stdoutBytes.append(buf, static_cast<std::size_t>(n));
  ::close(out);
  return result;
}

}  // namespace orbitrax::e2e
