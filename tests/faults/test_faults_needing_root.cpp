// Faults at the destination that need root: a real, small medium that fills
// up at the first, a middle and the last record; a write-protected medium;
// a directory without write access, reached as another user. Each test
// skips where it cannot have what it needs.
//
// After every fault the destination holds whole records only: exactly the
// records written before the failing one, in order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "fault_support.hpp"

namespace orbitrax::faults {
namespace {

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
  const auto all = fixtureLines(120);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SmallMedium medium(dir, 8192);
    if (!medium.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const auto lines = firstOf(all, c.lines);
    dir.write("SKY.TXT", joinedLines(lines));
    if (c.prefilled) medium.fill();
    const auto r = runIn(dir, {"SKY.TXT", "m/D.ATR"});
    EXPECT_EQ(r.stdoutBytes, kBanner + (c.completes ? closingText("M/D.ATR") : kReadWriteFailure));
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
  dir.write("SKY.TXT", joinedLines(fixtureLines(3)));
  dir.write("m/OLD.ATR", kPriorDestination);
  ASSERT_TRUE(medium.remountReadOnly());
  for (const char* name : {"m/OLD.ATR", "m/NEW.ATR"}) {
    SCOPED_TRACE(name);
    const auto r = runIn(dir, {"SKY.TXT", name});
    EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
    EXPECT_EQ(r.exitStatus, 1);
  }
  EXPECT_EQ(dir.read("m/OLD.ATR"), kPriorDestination);
  EXPECT_FALSE(dir.exists("m/NEW.ATR"));
}

// A directory the user may read but not write: the destination cannot be
// created there.
TEST(ReadOnlyDestination, DirectoryWithoutWriteAccessCreatesNothing) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "another user: Wine runs a program for the owner of its prefix alone";
  if (!support::runningAsRoot()) GTEST_SKIP() << "needs root to drop to another user";
  TempDir dir;
  dir.makeWorldAccessible();
  dir.write("SKY.TXT", joinedLines(fixtureLines(3)));
  ASSERT_EQ(::chmod(dir.file("SKY.TXT").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(dir.file("ro").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir.file("ro").c_str(), 0555), 0);
  RunOptions o;
  o.args = {"SKY.TXT", "ro/D.ATR"};
  o.cwd = dir.path();
  o.dropToNobody = true;
  const auto r = runConverter(o);
  EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_FALSE(dir.exists("ro/D.ATR"));
}

}  // namespace
}  // namespace orbitrax::faults
