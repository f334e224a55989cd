#include "support/run_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string_view>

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

  SpawnSettings spawn;
  posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.stdoutClosed) {
    posix_spawn_file_actions_addclose(&spawn.actions, 1);
  } else if (options.stdoutBrokenPipe) {
    posix_spawn_file_actions_adddup2(&spawn.actions, pipeEnds[1], 1);
  } else if (!options.stdoutPath.empty()) {
    posix_spawn_file_actions_addopen(&spawn.actions, 1, options.stdoutPath.c_str(), O_WRONLY, 0);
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
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &spawn.actions, &spawn.attributes, argv.data(), environ);
  if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(out);
    ::close(err);
    throw std::runtime_error("posix_spawn of " + binary + " failed");
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  ProgramRun run;
  if (WIFEXITED(wstatus)) run.exitStatus = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) run.termSignal = WTERMSIG(wstatus);
  run.stdoutBytes = readAllFrom(out);
  run.stderrBytes = readAllFrom(err);
  ::close(out);
  ::close(err);
  return run;
}

}  // namespace orbitrax::support
