// Two runs of the converter on one destination. The first holds the
// destination's lock from its opening to its end; it is held at a known
// point (its FIFO source gets three lines, then nothing until the test goes
// on), so the second run certainly starts while the first is writing. The
// second must neither cut nor write the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_support.hpp"

namespace orbitrax::faults {
namespace {

TEST(ConcurrentRuns, SecondRunOnALockedDestinationChangesNothing) {
  const auto lines = fixtureLines(7);
  const std::vector<std::string> others(lines.begin() + 3, lines.end());
  TempDir dir;
  dir.write("OTHER.TXT", joinedLines(others));
  FifoFedRun first(dir, "SLOW.TXT", "D.ATR", firstOf(lines, 3));
  ASSERT_TRUE(first.firstRecordsWritten());

  // The same file through another spelling: the lock is the file's.
  RunOptions o;
  o.args = {"OTHER.TXT", "./D.ATR"};
  o.cwd = dir.path();
  o.captureStderr = true;
  const auto second = runConverter(o);
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(second.stdoutBytes, kBanner + kReadWriteFailure);
  EXPECT_EQ(second.stderrBytes, "orbitrax: ./D.ATR: cannot lock for writing: another run is writing it\n");
  expectRecordsFor(dir.read("D.ATR"), firstOf(lines, 3));

  // Its line on standard error goes into neither file of the refused run:
  // appended to its source (2>>OTHER.TXT) or to the locked destination
  // (2>>D.ATR), which holds the first run's records.
  for (const char* into : {"OTHER.TXT", "D.ATR"}) {
    SCOPED_TRACE(std::string("2>>") + into);
    RunOptions appended = o;
    appended.captureStderr = false;
    appended.stderrPath = dir.file(into);
    appended.stderrAppend = true;
    const auto refused = runConverter(appended);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.stdoutBytes, kBanner + kReadWriteFailure);
    EXPECT_EQ(dir.read("OTHER.TXT"), joinedLines(others));
    expectRecordsFor(dir.read("D.ATR"), firstOf(lines, 3));
  }

  const auto r = first.finish({lines.begin() + 3, lines.end()});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("D.ATR"));
  expectRecordsFor(dir.read("D.ATR"), lines);

  // The first run's end frees the lock: a third run replaces the file.
  const auto third = runConverter(o);
  EXPECT_EQ(third.exitStatus, 0);
  EXPECT_EQ(third.stdoutBytes, kBanner + closingText("./D.ATR"));
  EXPECT_EQ(third.stderrBytes, "");
  expectRecordsFor(dir.read("D.ATR"), others);
}

}  // namespace
}  // namespace orbitrax::faults
