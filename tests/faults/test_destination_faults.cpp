// Faults at the destination, injected into runs of the built converter: a
// full medium (by file-size limit and by a real, small medium) at the first,
// a middle and the last record; a read-only medium and directory; the
// destination's directory removed while the converter runs.
//
// After every fault the destination holds whole records only: exactly the
// records written before the failing one, in order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fault_support.hpp"

namespace orbitrax::faults {
namespace {

using e2e::expectRecordsFor;

// An older destination, longer than anything these runs write.
const std::string kPriorDestination(20 * 101 + 7, '\xEE');

struct FullMediumCase {
  const char* what;
  rlim_t limit;           // RLIMIT_FSIZE
  std::size_t lines;      // lines in the source
  std::size_t kept;       // whole records expected afterwards
  bool completes;         // normal completion instead of the read/write route
};

// Seven lines; the limit lands before, inside or after the records.
const FullMediumCase kFileSizeCases[] = {
    {"nothing fits", 0, 7, 0, false},
    {"first record cut", 50, 7, 0, false},
    {"first record fits exactly, second refused", 101, 7, 1, false},
    {"middle record cut", 3 * 101 + 40, 7, 3, false},
    {"last record cut", 6 * 101 + 100, 7, 6, false},
    {"last record fits exactly", 7 * 101, 7, 7, true},
};

TEST(FullMedium, FileSizeLimitKeepsOnlyWholeRecords) {
  const auto all = asteroidLines(7);
  for (const auto& c : kFileSizeCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto lines = firstOf(all, c.lines);
    dir.write("SKY.TXT", joinedCrLf(lines));
    dir.write("SKY.ATR", kPriorDestination);
    RunOptions o;
    o.args = {"SKY.TXT", "SKY.ATR"};
    o.cwd = dir.path();
    o.fileSizeLimit = c.limit;
    const auto r = e2e::runOrbitrax(o);
    EXPECT_EQ(r.termSignal, 0);
    EXPECT_EQ(r.stdoutBytes, bannerText() + (c.completes ? closingText("SKY.ATR") : kReadWriteFailure));
    EXPECT_EQ(r.exitStatus, c.completes ? 0 : 1);
    expectRecordsFor(dir.read("SKY.ATR"), firstOf(lines, c.kept));
  }
}

// A real medium of two pages (8192 bytes): 81 records fit whole (8181 bytes),
// the 82nd gets 11 bytes and then the medium is full.
TEST(FullMedium, SmallMediumKeepsOnlyWholeRecords) {
  struct MediumCase {
    const char* what;
    bool prefilled;  // another file takes every free byte first
    std::size_t lines;
    std::size_t kept;
    bool completes;
  };
  const MediumCase cases[] = {
      {"medium already full: first record refused", true, 3, 0, false},
      {"middle record cut", false, 120, 81, false},
      {"last record cut", false, 82, 81, false},
      {"last record fits", false, 81, 81, true},
  };
  const auto all = asteroidLines(120);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SmallMedium medium(dir, 8192);
    if (!medium.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const auto lines = firstOf(all, c.lines);
    dir.write("SKY.TXT", joinedCrLf(lines));
    if (c.prefilled) medium.fill();
    const auto r = runIn(dir, {"SKY.TXT", "m/D.ATR"});
    EXPECT_EQ(r.stdoutBytes, bannerText() + (c.completes ? closingText("M/D.ATR") : kReadWriteFailure));
    EXPECT_EQ(r.exitStatus, c.completes ? 0 : 1);
    expectRecordsFor(dir.read("m/D.ATR"), firstOf(lines, c.kept));
  }
}

// A write-protected medium: the older destination is not touched, a missing
// one is not created.
TEST(ReadOnlyDestination, WriteProtectedMediumChangesNothing) {
  TempDir dir;
  SmallMedium medium(dir, 64 * 1024);
  if (!medium.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  dir.write("SKY.TXT", joinedCrLf(asteroidLines(3)));
  dir.write("m/OLD.ATR", kPriorDestination);
  ASSERT_TRUE(medium.remountReadOnly());
  for (const char* name : {"m/OLD.ATR", "m/NEW.ATR"}) {
    SCOPED_TRACE(name);
    const auto r = runIn(dir, {"SKY.TXT", name});
    EXPECT_EQ(r.stdoutBytes, bannerText() + kReadWriteFailure);
    EXPECT_EQ(r.exitStatus, 1);
  }
  EXPECT_EQ(dir.read("m/OLD.ATR"), kPriorDestination);
  EXPECT_FALSE(dir.exists("m/NEW.ATR"));
}

// A directory the user may read but not write: the destination cannot be
// created there.
TEST(ReadOnlyDestination, DirectoryWithoutWriteAccessCreatesNothing) {
  if (!e2e::runningAsRoot()) GTEST_SKIP() << "needs root to drop to another user";
  TempDir dir;
  dir.makeWorldAccessible();
  dir.write("SKY.TXT", joinedCrLf(asteroidLines(3)));
  ASSERT_EQ(::chmod(dir.file("SKY.TXT").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(dir.file("ro").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir.file("ro").c_str(), 0555), 0);
  RunOptions o;
  o.args = {"SKY.TXT", "ro/D.ATR"};
  o.cwd = dir.path();
  o.dropToNobody = true;
  const auto r = e2e::runOrbitrax(o);
  EXPECT_EQ(r.stdoutBytes, bannerText() + kReadWriteFailure);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_FALSE(dir.exists("ro/D.ATR"));
}

// The destination and its directory are removed while the converter runs,
// between two lines of a FIFO source. The open descriptor still reaches the
// file, so the run ends normally and every record lands, whole, in a file
// that no name reaches any more. The test holds the file open to read it.
TEST(VanishingDirectory, RemovedWhileRunningRecordsStillWhole) {
  TempDir dir;
  const auto lines = asteroidLines(7);
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.file("SKY.TXT").c_str(), 0644), 0);

  std::atomic<int> held{-1};
  std::atomic<bool> removed{false};
  std::thread feeder([&] {
    blockBrokenPipeInThisThread();
    const int fd = openFifoForFeeding(dir.file("SKY.TXT"));
    if (fd < 0) return;
    writeAll(fd, joinedCrLf(firstOf(lines, 3)));
    if (waitForSize(dir.file("sub/D.ATR"), 3 * 101)) {
      held = ::open(dir.file("sub/D.ATR").c_str(), O_RDONLY | O_CLOEXEC);
      removed = ::unlink(dir.file("sub/D.ATR").c_str()) == 0 && ::rmdir(dir.file("sub").c_str()) == 0;
    }
    writeAll(fd, joinedCrLf({lines.begin() + 3, lines.end()}));
    ::close(fd);
  });
  const auto r = runIn(dir, {"SKY.TXT", "sub/D.ATR"});
  feeder.join();

  ASSERT_TRUE(removed.load());
  EXPECT_EQ(r.stdoutBytes, bannerText() + closingText("SUB/D.ATR"));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_FALSE(dir.exists("sub"));
  std::string bytes;
  char buf[4096];
  ssize_t n;
  while ((n = ::pread(held, buf, sizeof buf, static_cast<off_t>(bytes.size()))) > 0)
    bytes.append(buf, static_cast<std::size_t>(n));
  ::close(held);
  expectRecordsFor(bytes, lines);
}

}  // namespace
}  // namespace orbitrax::faults
