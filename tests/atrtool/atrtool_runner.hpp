// Runs the built atrtool (ATRTOOL_BINARY) as a child process and keeps what
// it writes: standard output and standard error each in a memory file, the
// exit status or the signal that ended it.
//
//   auto r = runAtrtool({"dump", "A.ATR"}, dir.path());
//   r.status, r.termSignal, r.out, r.err
//
// stdoutPath, when given, is opened for writing as the child's standard
// output instead (r.out stays empty), as "/dev/full" for a full medium.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef ATRTOOL_BINARY
#error "ATRTOOL_BINARY must name the atrtool executable"
#endif

extern char** environ;

namespace orbitrax::atrtool::testing {

struct ToolRun {
  int status = -1;     // exit status, -1 when a signal ended the child
  int termSignal = 0;  // that signal
  std::string out;
  std::string err;
};

inline std::string readAll(int fd) {
  std::string bytes;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

inline ToolRun runAtrtool(const std::vector<std::string>& args, const std::string& cwd,
                          const std::string& stdoutPath = "") {
  const int out = ::memfd_create("atrtool-stdout", MFD_CLOEXEC);
  const int err = ::memfd_create("atrtool-stderr", MFD_CLOEXEC);
  if (out < 0 || err < 0) throw std::runtime_error("memfd_create failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdoutPath.empty()) {
    posix_spawn_file_actions_adddup2(&actions, out, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<std::string> words{"atrtool"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, ATRTOOL_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("posix_spawn failed");
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  ToolRun run;
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) run.termSignal = WTERMSIG(wstatus);
  run.out = readAll(out);
  run.err = readAll(err);
  ::close(out);
  ::close(err);
  return run;
}

}  // namespace orbitrax::atrtool::testing
