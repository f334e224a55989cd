// No free file handle when the source or the destination is opened. These
// runs lower the converter's descriptor limit, which the sanitizer runtimes
// cannot live with, so they run in the normal build only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fault_support.hpp"

namespace orbitrax::faults {
namespace {

// The dynamic loader needs a descriptor of its own while it loads the
// libraries, and it is free again before main runs, so a limit set before
// exec cannot take the source's descriptor away. Instead the converter is
// held in its first console write (its stdout is a pipe filled up
// beforehand), its descriptor limit is lowered from outside (prlimit), and
// then the pipe is drained. fds 0-2 are open: a limit of 3 leaves no handle
// for the source, a limit of 4 one for the source and none for the
// destination.

struct HeldRun {
  int exitStatus = -1;
  int termSignal = 0;
  std::string stdoutBytes;
  bool held = false;  // the converter was seen blocked in its first write
};

// True once /proc/<pid>/syscall shows the process blocked in write(1, ...).
bool blockedInConsoleWrite(pid_t pid) {
  for (int i = 0; i < 2000; ++i) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string number, fd;
    if (in >> number >> fd && number == "1" && fd == "0x1") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

HeldRun runWithDescriptorLimit(const TempDir& dir, const std::vector<std::string>& args, rlim_t limit) {
  HeldRun result;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return result;
  // Fill the pipe so that the converter's first write blocks.
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  std::size_t filled = 0;
  const std::string block(4096, 'P');
  for (;;) {
    const ssize_t n = ::write(fds[1], block.data(), block.size());
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  for (;;) {  // a page may still take a smaller write
    const ssize_t n = ::write(fds[1], block.data(), 1);
    if (n <= 0) break;
    filled += 1;
  }
  ::fcntl(fds[1], F_SETFL, 0);

  const support::ConverterCommand command(args);
  const std::string cwd = dir.path();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    if (::chdir(cwd.c_str()) != 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(fds[1], 1) < 0) ::_exit(127);
    ::close_range(3, ~0U, 0);
    command.exec();
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return result;
  }
  result.held = blockedInConsoleWrite(pid);
  if (result.held) {
    const rlimit l{limit, limit};
    result.held = ::prlimit(pid, RLIMIT_NOFILE, &l, nullptr) == 0;
  }
  std::string all;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
  result.stdoutBytes = all.size() >= filled ? all.substr(filled) : std::string();
  return result;
}

// No handle for the source: its route and the usage text; none for the
// destination: the read/write route. The older destination is untouched.
TEST(NoFreeFileHandle, AtTheSourceOrTheDestination) {
  struct Case {
    const char* what;
    rlim_t limit;
    std::string printed;  // after the banner
    int exitStatus;
  };
  const Case cases[] = {
      {"no handle for the source", 3, kSourceNotOpened + kUsage, 2},
      {"no handle for the destination", 4, kReadWriteFailure, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("SKY.TXT", joinedLines(fixtureLines(3)));
    dir.write("SKY.ATR", std::string(303, '\xEE'));
    const auto r = runWithDescriptorLimit(dir, {"SKY.TXT", "SKY.ATR"}, c.limit);
    ASSERT_TRUE(r.held) << "could not hold the converter in its first write";
    EXPECT_EQ(r.stdoutBytes, kBanner + c.printed);
    EXPECT_EQ(r.exitStatus, c.exitStatus);
    EXPECT_EQ(dir.read("SKY.ATR"), std::string(303, '\xEE'));
  }
}

// The same runs without the limit convert normally: the holding alone
// changes nothing.
TEST(NoFreeFileHandle, HoldingWithoutALowLimitConvertsNormally) {
  TempDir dir;
  const auto lines = fixtureLines(3);
  dir.write("SKY.TXT", joinedLines(lines));
  const auto r = runWithDescriptorLimit(dir, {"SKY.TXT", "SKY.ATR"}, 64);
  ASSERT_TRUE(r.held);
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("SKY.ATR"));
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("SKY.ATR"), lines);
}

}  // namespace
}  // namespace orbitrax::faults
