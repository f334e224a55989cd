// Support for the fault-injection tests: a small tmpfs medium, and the names
// of the test support they use (among them the FIFO source fed from a thread
// while the converter runs, and the converter held in its first write).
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
#include "support/held_runs.hpp"
#include "support/run_converter.hpp"
#include "support/run_program.hpp"

namespace orbitrax::faults {

using support::blockBrokenPipeInThisThread;
using support::expectedRecord;
using support::expectRecordsFor;
using support::FifoFedRun;
using support::finishRun;
using support::firstOf;
using support::fixtureLines;
using support::HeldRun;
using support::joinedLines;
using support::openFifoForFeeding;
using support::RunOptions;
using support::RunResult;
using support::runConverter;
using support::runIn;
using support::startConverter;
using support::TempDir;
using support::waitForSize;
using support::writeAll;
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

}  // namespace orbitrax::faults
