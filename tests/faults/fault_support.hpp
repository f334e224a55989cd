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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "recordfile/orbit_record.hpp"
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

// A whole number from the environment variable, or the fallback where it
// is unset or empty (the sizes of the random runs).
inline std::size_t fromEnvironment(const char* name, std::size_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) : fallback;
}

// A big source for ends at random moments of a run: the shipped list
// repeated to `lines` lines, written into dir as `name`. Returns the
// records a whole run of it writes, the fixture's repeated.
inline std::string writeRepeatedList(const TempDir& dir, const std::string& name, std::size_t lines) {
  const std::string list = support::readFileBytes(support::fixturePath("asteroids.txt"));
  const std::string listRecords = support::readFileBytes(support::fixturePath("asteroids.atr"));
  const std::size_t listLines = listRecords.size() / kOrbitRecordSize;
  EXPECT_EQ(list.size(), listLines * 129);
  std::string source;
  std::string expected;
  for (std::size_t done = 0; done < lines;) {
    const std::size_t take = std::min(listLines, lines - done);
    source.append(list, 0, take * 129);
    expected.append(listRecords, 0, take * kOrbitRecordSize);
    done += take;
  }
  dir.write(name, source);
  return expected;
}

// What a run that was ended left in its destination, which held `older`
// (no whole record) before it: that untouched, the first records of a whole
// run's, or all of them; anything else (a partial record, other records)
// fails the test, as Damaged.
enum class RunLeft { Untouched, Partway, Everything, Damaged };
inline RunLeft whatTheRunLeft(const std::string& atr, const std::string& older, const std::string& expected) {
  if (atr == older) return RunLeft::Untouched;
  if (atr.size() % kOrbitRecordSize != 0) {
    ADD_FAILURE() << "a partial record: " << atr.size() << " bytes";
    return RunLeft::Damaged;
  }
  if (atr.size() > expected.size() || expected.compare(0, atr.size(), atr) != 0) {
    ADD_FAILURE() << "not the first records of the list: " << atr.size() << " bytes";
    return RunLeft::Damaged;
  }
  return atr.size() == expected.size() ? RunLeft::Everything : RunLeft::Partway;
}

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
