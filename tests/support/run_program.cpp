#include "support/run_program.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

#ifndef ORBITRAX_TEST_LAUNCHER
#error "ORBITRAX_TEST_LAUNCHER must name the launcher of the built programs (empty for none)"
#endif
#ifndef ORBITRAX_TESTED_PLATFORM
#error "ORBITRAX_TESTED_PLATFORM must name what the tested programs were built for (empty: this build's platform)"
#endif

extern char** environ;

namespace orbitrax::support {
namespace {

std::string readAllFrom(int fd) {
  std::string bytes;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

// posix_spawn's settings, released on every way out.
struct SpawnSettings {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
};

// The test's environment with the changes applied: "NAME=VALUE" sets,
// "NAME" unsets.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> variables;
  for (char** v = environ; *v != nullptr; ++v) variables.emplace_back(*v);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(variables, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) variables.push_back(change);
  }
  return variables;
}

// Writes the bytes into fd and closes it, on a thread of its own, so that a
// child that reads slowly or not at all cannot hold the test up; SIGPIPE is
// blocked there, so a child that stops reading ends the writing (EPIPE).
std::thread writeAndClose(int fd, std::string bytes) {
  return std::thread([fd, bytes = std::move(bytes)] {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
}

}  // namespace

std::vector<std::string> launcherWords() {
  const std::string launcher = ORBITRAX_TEST_LAUNCHER;
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < launcher.size()) {
    const std::size_t end = std::min(launcher.find(' ', start), launcher.size());
    if (end > start) words.push_back(launcher.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

bool runsUnderEmulator() { return !launcherWords().empty(); }

std::string thisProgramsFile() { return "/proc/self/exe"; }

bool testsWindowsPrograms() { return std::string_view(ORBITRAX_TESTED_PLATFORM) == "windows"; }

ProgramRun runProgram(const std::string& binary, const ProgramOptions& options) {
  const int out = ::memfd_create("program-stdout", MFD_CLOEXEC);
  const int err = ::memfd_create("program-stderr", MFD_CLOEXEC);
  if (out < 0 || err < 0) throw std::runtime_error("memfd_create failed");
  int pipeEnds[2] = {-1, -1};
  if (options.stdoutBrokenPipe) {
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    ::close(pipeEnds[0]);
  }
  int input[2] = {-1, -1};
  if (options.stdinBytes && ::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int master = -1;
  int slave = -1;
  if (options.terminalColumns > 0) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = options.terminalColumns;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  }

  SpawnSettings spawn;
  if (options.stdinBytes) {
    posix_spawn_file_actions_adddup2(&spawn.actions, input[0], 0);
  } else {
    const char* in = options.stdinPath.empty() ? "/dev/null" : options.stdinPath.c_str();
    posix_spawn_file_actions_addopen(&spawn.actions, 0, in, O_RDONLY, 0);
  }
  if (options.stdoutClosed) {
    posix_spawn_file_actions_addclose(&spawn.actions, 1);
  } else if (options.stdoutBrokenPipe) {
    posix_spawn_file_actions_adddup2(&spawn.actions, pipeEnds[1], 1);
  } else if (slave >= 0) {
    posix_spawn_file_actions_adddup2(&spawn.actions, slave, 1);
  } else if (!options.stdoutPath.empty()) {
    posix_spawn_file_actions_addopen(&spawn.actions, 1, options.stdoutPath.c_str(),
                                     O_WRONLY | (options.stdoutAppend ? O_APPEND : 0), 0);
  } else {
    posix_spawn_file_actions_adddup2(&spawn.actions, out, 1);
  }
  posix_spawn_file_actions_adddup2(&spawn.actions, err, 2);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&spawn.actions, options.cwd.c_str());
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&spawn.attributes, &all);
  posix_spawnattr_setsigmask(&spawn.attributes, &none);
  posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> words = options.native ? std::vector<std::string>{} : launcherWords();
  const std::string path = words.empty() ? binary : words.front();
  words.push_back(words.empty() ? binary.substr(binary.rfind('/') + 1) : binary);
  words.insert(words.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = environmentWith(options.environment);
  std::vector<char*> envp;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &spawn.actions, &spawn.attributes, argv.data(), envp.data());
  if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
  if (slave >= 0) ::close(slave);
  if (input[0] >= 0) ::close(input[0]);
  std::thread writer;
  if (input[1] >= 0) writer = writeAndClose(input[1], *options.stdinBytes);
  if (spawned != 0) {
    if (writer.joinable()) writer.join();
    if (master >= 0) ::close(master);
    ::close(out);
    ::close(err);
    throw std::runtime_error("posix_spawn of " + binary + " failed");
  }
  // The terminal's output, until the child and every copy of the slave
  // are gone (EIO).
  std::string terminalBytes;
  if (master >= 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      terminalBytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(master);
  }
  if (writer.joinable()) writer.join();
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  ProgramRun run;
  if (WIFEXITED(wstatus)) run.exitStatus = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) run.termSignal = WTERMSIG(wstatus);
  run.stdoutBytes = master >= 0 ? terminalBytes : readAllFrom(out);
  run.stderrBytes = readAllFrom(err);
  ::close(out);
  ::close(err);
  return run;
}

}  // namespace orbitrax::support
