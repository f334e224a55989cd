// End-to-end runs under resource limits that the sanitizer runtimes cannot
// start under: a small address space (AddressSanitizer reserves terabytes of
// shadow memory at start) and no free file descriptor (the
// UndefinedBehaviorSanitizer runtime probes memory through a pipe).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/asteroid_lines.hpp"
#include "support/console_texts.hpp"
#include "support/expected_records.hpp"
#include "support/files.hpp"
#include "support/run_converter.hpp"
#include "support/run_program.hpp"

namespace orbitrax {
namespace {

using namespace support;
using namespace support::console;

// No free file handle for the destination (fds 0-2 and the source use all 4).
TEST(E2eDestination, NoFreeFileHandleTakesTheReadWriteRoute) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "resource limits (setrlimit) are POSIX's: Wine applies them to itself";
  TempDir dir;
  dir.write("SKY.TXT", joinedLines(fixtureLines(2), "\r\n"));
  RunOptions o;
  o.args = {"SKY.TXT", "SKY.ATR"};
  o.cwd = dir.path();
  o.openFilesLimit = 4;
  const auto r = runConverter(o);
  EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_FALSE(dir.exists("SKY.ATR"));
}

// A line is never held whole: a 300 MB line converts within a 64 MiB address
// space (the chunk is 64 KiB and only 127 bytes of a line are kept).
TEST(E2eLines, HugeLineConvertsInFlatMemory) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "resource limits (setrlimit) are POSIX's: Wine applies them to itself";
  TempDir dir;
  const auto lines = fixtureLines(2);
  {
    std::string block(1 << 20, 'A');
    FILE* f = std::fopen(dir.file("BIG.TXT").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(lines[0].c_str(), f);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), f), block.size());
    std::fputs(("\r\n" + lines[1] + "\r\n").c_str(), f);
    std::fclose(f);
  }
  RunOptions o;
  o.args = {"BIG.TXT", "BIG.ATR"};
  o.cwd = dir.path();
  o.addressSpaceLimit = 64u << 20;
  const auto r = runConverter(o);
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("BIG.ATR"));
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("BIG.ATR"), lines);
}

}  // namespace
}  // namespace orbitrax
