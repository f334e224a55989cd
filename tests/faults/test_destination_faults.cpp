// Faults at the destination, injected into runs of the built converter: a
// full medium (by a file-size limit) at the first, a middle and the last
// record, the destination's directory removed while the converter runs, and
// its name swapped between the source and a file while runs start.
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



struct FullMediumCase {
  const char* what;
  rlim_t limit;           // RLIMIT_FSIZE
  std::size_t lines;      // lines in the source
  std::size_t kept;       // whole records expected afterwards
  bool completes;         // normal completion instead of the read/write route
  const char* err;        // standard error
};

// The limit lands before, inside or after the records, or on a record
// boundary; a short write is cut back to the records before it. SIGXFSZ is
// at its default action: the converter must keep the write past the limit
// from killing it.
const FullMediumCase kFileSizeCases[] = {
    {"nothing fits", 0, 7, 0, false, "orbitrax: SKY.ATR: write failed at record 1: File too large\n"},
    {"first record cut", 50, 7, 0, false, "orbitrax: SKY.ATR: write failed at record 1: only part of it fit\n"},
    {"first record fits exactly, second refused", 101, 7, 1, false,
     "orbitrax: SKY.ATR: write failed after record 1: File too large\n"},
    {"short write inside record 3", 250, 5, 2, false,
     "orbitrax: SKY.ATR: write failed after record 2: only part of record 3 fit\n"},
    {"limit on the boundary after record 3", 303, 5, 3, false,
     "orbitrax: SKY.ATR: write failed after record 3: File too large\n"},
    {"middle record cut", 3 * 101 + 40, 7, 3, false,
     "orbitrax: SKY.ATR: write failed after record 3: only part of record 4 fit\n"},
    {"last record cut", 6 * 101 + 100, 7, 6, false,
     "orbitrax: SKY.ATR: write failed after record 6: only part of record 7 fit\n"},
    {"last record fits exactly", 7 * 101, 7, 7, true, ""},
    // ulimit -f 101: 101 blocks of 1,024 bytes, exactly 1,024 records.
    {"1,024 records fit exactly, the 1,025th is refused", 101 * 1024, 1100, 1024, false,
     "orbitrax: SKY.ATR: write failed after record 1024: File too large\n"},
};

TEST(FullMedium, FileSizeLimitKeepsOnlyWholeRecords) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "resource limits (setrlimit) are POSIX's: Wine applies them to itself";
  const auto all = fixtureLines(1100);
  for (const auto& c : kFileSizeCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto lines = firstOf(all, c.lines);
    dir.write("SKY.TXT", joinedLines(lines));
    dir.write("SKY.ATR", kPriorDestination);
    RunOptions o;
    o.args = {"SKY.TXT", "SKY.ATR"};
    o.cwd = dir.path();
    o.fileSizeLimit = c.limit;
    o.captureStderr = true;
    const auto r = runConverter(o);
    EXPECT_EQ(r.termSignal, 0);
    EXPECT_EQ(r.stdoutBytes, kBanner + (c.completes ? closingText("SKY.ATR") : kReadWriteFailure));
    EXPECT_EQ(r.stderrBytes, c.err);
    EXPECT_EQ(r.exitStatus, c.completes ? 0 : 1);
    expectRecordsFor(dir.read("SKY.ATR"), firstOf(lines, c.kept));
  }
}

// The destination and its directory are removed while the converter runs,
// between two lines of a FIFO source. The open descriptor still reaches the
// file, so the run ends normally and every record lands, whole, in a file
// that no name reaches any more. The test holds the file open to read it.
TEST(VanishingDirectory, RemovedWhileRunningRecordsStillWhole) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "a file and its folder removed while the file is open is POSIX's: Windows keeps both";
  TempDir dir;
  const auto lines = fixtureLines(7);
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.file("SKY.TXT").c_str(), 0644), 0);

  std::atomic<int> held{-1};
  std::atomic<bool> removed{false};
  std::thread feeder([&] {
    blockBrokenPipeInThisThread();
    const int fd = openFifoForFeeding(dir.file("SKY.TXT"));
    if (fd < 0) return;
    writeAll(fd, joinedLines(firstOf(lines, 3)));
    if (waitForSize(dir.file("sub/D.ATR"), 3 * 101)) {
      held = ::open(dir.file("sub/D.ATR").c_str(), O_RDONLY | O_CLOEXEC);
      removed = ::unlink(dir.file("sub/D.ATR").c_str()) == 0 && ::rmdir(dir.file("sub").c_str()) == 0;
    }
    writeAll(fd, joinedLines({lines.begin() + 3, lines.end()}));
    ::close(fd);
  });
  const auto r = runIn(dir, {"SKY.TXT", "sub/D.ATR"});
  feeder.join();

  ASSERT_TRUE(removed.load());
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("SUB/D.ATR"));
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

// Another process swaps the destination's name, over and over, between a
// symbolic link to the source and a regular file (rename(2) replaces the
// name at once), while runs start one after another: whatever the name
// names when a run tests it and when it opens it, the source is never cut.
// Each run either converts into one of the regular files or is refused as
// writing into its own source. The number of runs is fixed; nothing is
// timed.
TEST(SwappedDestination, RenamedBetweenTheSourceAndAFileNeverCutsTheSource) {
  TempDir dir;
  const std::string source = joinedLines(fixtureLines(3));
  dir.write("S.TXT", source);
  dir.write("D.ATR", "");
  // Stopped and joined on every way out of the test.
  struct Renamer {
    std::atomic<bool> stop{false};
    std::thread thread;
    explicit Renamer(const TempDir& dir)
        : thread([this, link = dir.file("link"), plain = dir.file("plain"), destination = dir.file("D.ATR")] {
            while (!stop) {
              // A round whose link cannot be made still renames: the race goes on.
              [[maybe_unused]] const int linked = ::symlink("S.TXT", link.c_str());
              ::rename(link.c_str(), destination.c_str());
              ::close(::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
              ::rename(plain.c_str(), destination.c_str());
            }
          }) {}
    ~Renamer() {
      stop = true;
      thread.join();
    }
  } renamer(dir);
  constexpr int kRuns = 400;
  int refused = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const auto r = runIn(dir, {"S.TXT", "D.ATR"});
    ASSERT_EQ(dir.read("S.TXT"), source) << "the source was cut or written";
    if (r.exitStatus == 0) {
      EXPECT_EQ(r.stdoutBytes, kBanner + closingText("D.ATR"));
      EXPECT_EQ(r.stderrBytes, "");
      continue;
    }
    ++refused;
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
    EXPECT_EQ(r.stderrBytes, "orbitrax: D.ATR: the destination is the source file\n");
  }
  RecordProperty("refused", refused);
}

}  // namespace
}  // namespace orbitrax::faults
