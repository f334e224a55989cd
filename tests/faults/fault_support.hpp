// Support for the fault-injection tests: a small tmpfs medium, and a FIFO
// source fed from a thread while the converter runs; and the names of the
// test support they use.
#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/asteroid_lines.hpp"
#include "support/console_texts.hpp"
#include "support/expected_records.hpp"
#include "support/files.hpp"
#include "support/run_converter.hpp"

namespace orbitrax::faults {

using support::expectedRecord;
using support::expectRecordsFor;
using support::firstOf;
using support::fixtureLines;
using support::joinedLines;
using support::RunOptions;
using support::RunResult;
using support::runConverter;
using support::runIn;
using support::TempDir;
using support::console::closingText;
using support::console::crlf;
using support::console::kBanner;
using support::console::kReadWriteFailure;
using support::console::kSourceNotOpened;
using support::console::kUsage;

// An older destination, longer than anything the fault runs write.
inline const std::string kPriorDestination(20 * 101 + 7, '\xEE');

// A tmpfs of `bytes` (whole pages) mounted on a fresh directory, unmounted at
// the end. Needs root (CAP_SYS_ADMIN); mounted() is false where it cannot be
// had, and the test skips.
class SmallMedium {
 public:
  SmallMedium(const TempDir& dir, std::size_t bytes) : path_(dir.file("m")) {
    ::mkdir(path_.c_str(), 0755);
    const std::string data = "size=" + std::to_string(bytes) + ",mode=0777";
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, data.c_str()) == 0;
  }
  ~SmallMedium() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallMedium(const SmallMedium&) = delete;
  SmallMedium& operator=(const SmallMedium&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& path() const { return path_; }
  bool remountReadOnly() {
    return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  // Fills every free byte with a file of its own.
  void fill() const {
    const int fd = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'F');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Waits until the file at path exists and holds at least `size` bytes; false
// after 20 s (a synchronisation point with the running converter, not a
// timing check).
inline bool waitForSize(const std::string& path, off_t size) {
  for (int i = 0; i < 2000; ++i) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && st.st_size >= size) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// For a thread that feeds a FIFO: should the converter end before reading
// everything, a write gives EPIPE instead of killing the whole test program
// (the signal stays blocked, and so pending, on this thread alone).
inline void blockBrokenPipeInThisThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Opens the FIFO at path for writing once the converter has opened it for
// reading, as a blocking descriptor; -1 after 20 s, so that a converter that
// never opens it cannot hang the test. Call from the feeding thread, after
// blockBrokenPipeInThisThread().
inline int openFifoForFeeding(const std::string& path) {
  int fd = -1;
  for (int i = 0; i < 2000 && fd < 0; ++i) {
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd >= 0) ::fcntl(fd, F_SETFL, 0);
  return fd;
}

inline bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace orbitrax::faults
