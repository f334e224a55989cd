#include "support/held_runs.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "recordfile/orbit_record.hpp"
#include "support/asteroid_lines.hpp"
#include "support/run_program.hpp"

namespace orbitrax::support {
namespace {

// Fills the pipe until it takes no byte more; returns the bytes written.
std::size_t fill(int writer) {
  ::fcntl(writer, F_SETFL, O_NONBLOCK);
  std::size_t filled = 0;
  const std::string block(4096, 'P');
  for (std::size_t size : {block.size(), std::size_t{1}}) {  // a page may still take a smaller write
    for (;;) {
      const ssize_t n = ::write(writer, block.data(), size);
      if (n <= 0) break;
      filled += static_cast<std::size_t>(n);
    }
  }
  ::fcntl(writer, F_SETFL, 0);
  return filled;
}

// True once /proc/<pid>/syscall shows the process blocked in write(1, ...)
// or in the ppoll that waits for room on a descriptor that can block.
bool blockedOnStdout(pid_t pid) {
  for (int i = 0; i < 2000; ++i) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fd;
    if (in >> number >> fd && ((number == SYS_write && fd == "0x1") || number == SYS_ppoll)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

bool waitForSize(const std::string& path, off_t size, std::chrono::microseconds step) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && st.st_size >= size) return true;
    std::this_thread::sleep_for(step);
  }
  return false;
}

void blockBrokenPipeInThisThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int openFifoForFeeding(const std::string& path) {
  int fd = -1;
  for (int i = 0; i < 2000 && fd < 0; ++i) {
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd >= 0) ::fcntl(fd, F_SETFL, 0);
  return fd;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

FifoFedRun::FifoFedRun(const TempDir& dir, const std::string& fifo, const std::string& destination,
                       const std::vector<std::string>& firstLines, RunOptions options)
    : destinationPath_(dir.file(destination)), firstLines_(firstLines.size()) {
  if (::mkfifo(dir.file(fifo).c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
  options.args = {fifo, destination};
  options.cwd = dir.path();
  // Wine opens a FIFO for a Windows program without waiting for a writer,
  // and a read then finds the end of the data: the writer is there first
  // (O_RDWR, which does not wait for a reader either).
  const int early = testsWindowsPrograms() ? ::open(dir.file(fifo).c_str(), O_RDWR | O_CLOEXEC) : -1;
  run_ = startConverter(options);
  feeder_ = std::thread([path = dir.file(fifo), early, first = joinedLines(firstLines),
                         rest = rest_.get_future()]() mutable {
    blockBrokenPipeInThisThread();
    const int fd = early >= 0 ? early : openFifoForFeeding(path);
    if (fd < 0) return;
    writeAll(fd, first);
    writeAll(fd, rest.get());  // fails once the converter has ended: no matter
    ::close(fd);
  });
}

FifoFedRun::~FifoFedRun() {
  if (feeder_.joinable()) finish();
}

bool FifoFedRun::firstRecordsWritten() const {
  return waitForSize(destinationPath_, static_cast<off_t>(firstLines_ * kOrbitRecordSize));
}

RunResult FifoFedRun::finish(const std::vector<std::string>& restLines) {
  rest_.set_value(joinedLines(restLines));
  feeder_.join();
  return finishRun(run_, std::chrono::seconds(20));
}

HeldRun::HeldRun(const TempDir& dir, const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  reader_ = fds[0];
  filled_ = fill(fds[1]);
  RunOptions o;
  o.args = args;
  o.cwd = dir.path();
  o.stdoutDescriptor = fds[1];
  try {
    run_ = startConverter(o);
  } catch (...) {
    ::close(fds[1]);
    throw;
  }
  ::close(fds[1]);
  held_ = blockedOnStdout(run_.pid);
}

HeldRun::~HeldRun() {
  if (run_.pid > 0 && !released_) release();
  if (reader_ >= 0) ::close(reader_);
}

const RunResult& HeldRun::release() {
  released_ = true;
  std::string all;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(reader_, buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
  result_ = finishRun(run_);
  result_.stdoutBytes = all.size() >= filled_ ? all.substr(filled_) : std::string();
  return result_;
}

}  // namespace orbitrax::support
