// The programs under test, built for another platform (the Windows build's,
// run under Wine), against this build's own on the same lists of random
// and mutated lines: the same destination bytes, console bytes, line on
// standard error and exit status, run by run; and atrtool's check and dump
// of them alike. Built where the tested programs are another build's
// (ORBITRAX_TESTED_CONVERTER).
//
// The lines are the shipped list's, some as they are and most changed: a
// field given one of the texts that reach the parse's and the derivation's
// edges (overflow, a type suffix, a decimal comma, a zero semi-major axis,
// out-of-range dates), bytes replaced anywhere up to past column 127, lines
// cut short or lengthened. A run stops at its first failing line, so each
// list ends at one (the library in process says which) or after 250 lines.
// ORBITRAX_COMPARISON_SEED replays a set, ORBITRAX_COMPARISON_LINES sizes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/failure.hpp"
#include "conversion/asteroid_columns.hpp"
#include "support/asteroid_lines.hpp"
#include "support/expected_records.hpp"
#include "support/files.hpp"
#include "support/run_program.hpp"

#ifndef ORBITRAX_TESTED_CONVERTER
#error "ORBITRAX_TESTED_CONVERTER, ORBITRAX_TESTED_ATRTOOL, ORBITRAX_NATIVE_CONVERTER, ORBITRAX_NATIVE_ATRTOOL: the programs"
#endif

namespace orbitrax {
namespace {

using support::ProgramOptions;
using support::ProgramRun;
using support::TempDir;

std::size_t fromEnvironment(const char* name, std::size_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) : fallback;
}

// Texts at the edges of what a field reads: numbers the parse takes, ones it
// refuses (overflow, a type suffix), ones the derivation fails on (a zero or
// negative semi-major axis, an eccentricity of 1 or more), dates out of
// range, and the odd characters between.
const std::vector<std::string> kFieldTexts = {
    "0",      "-0",      "1",        "2",        "1E308",    "1E309",   "1E999",   "-1E999",   "1E-320",
    "4.9E-324", "2.5E-45", "3.4E38",  "3.5E38",   "65535",    "32767",   "32768",   "-32769",   "9999",
    "0,5",    "1,2,3",   "1.5D2",    "1.5#",     "1.5!",     "1.5%",    "&HFF",    "&O17",     "1E",
    "E5",     ".",       ",",        "-",        "+",        "1e2",     " 1 2",    "12:30",    "0.99999999",
    "1.00000001", "-1",  "-2.5",     "13",       "99",       "1582",    "-4713",   "29",       "31",
    "2.7666190", "0.078636", "334.3272", "1D308",  "1D309",    "&",       "+-1",     "1..2",     "1,,2",
};

// One line changed, or as it is.
std::string mutated(const std::string& line, std::mt19937& random) {
  std::string out = line;
  const unsigned kind = std::uniform_int_distribution<unsigned>(0, 9)(random);
  if (kind < 3) return out;  // as it is
  if (kind < 7) {            // a field's text
    const auto& columns = kAsteroidColumns[std::uniform_int_distribution<std::size_t>(1, 11)(random)];
    std::string text = kFieldTexts[std::uniform_int_distribution<std::size_t>(0, kFieldTexts.size() - 1)(random)];
    if (text.size() > columns.width) text.resize(columns.width);
    std::string field(columns.width, ' ');
    const bool right = std::uniform_int_distribution<int>(0, 1)(random) == 1;
    field.replace(right ? columns.width - text.size() : 0, text.size(), text);
    out.replace(columns.firstColumn - 1, columns.width, field);
    return out;
  }
  if (kind < 9) {  // bytes anywhere, even beyond the last field
    static const std::string kBytes = std::string("0123456789.,+-EeDd &#!%\t:;x") + '\0' + "\x7F\x80\xE9\xFF";
    const int count = std::uniform_int_distribution<int>(1, 4)(random);
    for (int i = 0; i < count; ++i) {
      const std::size_t at = std::uniform_int_distribution<std::size_t>(0, 139)(random);
      if (at >= out.size()) out.resize(at + 1, ' ');
      out[at] = kBytes[std::uniform_int_distribution<std::size_t>(0, kBytes.size() - 1)(random)];
    }
    return out;
  }
  // Cut short (empty lines among them), or lengthened.
  const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 160)(random);
  out.resize(length, '7');
  return out;
}

// The line as the reader gives it: its NULs dropped.
std::string asRead(const std::string& line) {
  std::string out;
  for (const char c : line)
    if (c != '\0') out += c;
  return out;
}

bool fails(const std::string& line) {
  const std::string read = asRead(line);
  if (read.empty()) return false;  // skipped, no record
  try {
    support::expectedRecord(read);
    return false;
  } catch (const Failure&) {
    return true;
  }
}

ProgramRun runIn(const TempDir& dir, const std::string& program, bool native, std::vector<std::string> args) {
  ProgramOptions o;
  o.args = std::move(args);
  o.cwd = dir.path();
  o.native = native;
  return support::runProgram(program, o);
}

// One run of each program on the same files; every byte compared.
void expectTheSameRuns(const std::string& tested, const std::string& native, const std::vector<std::string>& args,
                       const std::string& list, const std::string& atr = "") {
  const auto prepare = [&](const TempDir& dir) {
    dir.write("SKY.TXT", list);
    if (!atr.empty()) dir.write("SKY.ATR", atr);
  };
  auto there = std::make_unique<TempDir>();
  TempDir here;
  prepare(*there);
  prepare(here);
  ProgramRun a = runIn(*there, tested, false, args);
  // Under Wine a program now and then never runs: wine64 ends with status 1
  // and nothing on either stream (seen in one of several parallel suites
  // on a loaded machine). Every run compared here writes to its standard
  // output, a pipe that can be written (the converter its banner first,
  // atrtool its report), so an empty one from the Windows program is
  // Wine's failure: that run is made once more, from the same files, and
  // a second empty one is a fault like any other difference.
  if (support::testsWindowsPrograms() && a.stdoutBytes.empty()) {
    std::printf("the Windows program printed nothing under Wine; its run is made once more\n");
    there = std::make_unique<TempDir>();
    prepare(*there);
    a = runIn(*there, tested, false, args);
  }
  const ProgramRun b = runIn(here, native, true, args);
  EXPECT_EQ(a.exitStatus, b.exitStatus);
  EXPECT_EQ(a.stdoutBytes, b.stdoutBytes);
  EXPECT_EQ(a.stderrBytes, b.stderrBytes);
  EXPECT_TRUE(support::contentsOf(there->path()) == support::contentsOf(here.path())) << "the files differ";
}

TEST(SameAsNative, RandomAndMutatedLines) {
  const std::size_t lineCount = fromEnvironment("ORBITRAX_COMPARISON_LINES", 3000);
  const unsigned seed = static_cast<unsigned>(fromEnvironment("ORBITRAX_COMPARISON_SEED", std::random_device{}()));
  SCOPED_TRACE("ORBITRAX_COMPARISON_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const auto fixture = support::allFixtureLines();
  std::vector<std::string> lines;
  std::uniform_int_distribution<std::size_t> pick(0, fixture.size() - 1);
  for (std::size_t i = 0; i < lineCount; ++i) lines.push_back(mutated(fixture[pick(random)], random));

  // The lists, each ending at its first failing line or after 250.
  std::vector<std::vector<std::string>> lists(1);
  std::size_t failing = 0;
  for (const auto& line : lines) {
    lists.back().push_back(line);
    const bool failed = fails(line);
    failing += failed ? 1 : 0;
    if (failed || lists.back().size() == 250) lists.emplace_back();
  }
  if (lists.back().empty()) lists.pop_back();
  std::printf("%zu lines, %zu of them failing, in %zu runs\n", lines.size(), failing, lists.size());
  EXPECT_GT(failing, lines.size() / 20);

  std::string passing;  // every line that converts, for one list of them all
  for (std::size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE("list " + std::to_string(i + 1) + " of " + std::to_string(lists.size()));
    const std::string list = support::joinedLines(lists[i]);
    expectTheSameRuns(ORBITRAX_TESTED_CONVERTER, ORBITRAX_NATIVE_CONVERTER, {"SKY.TXT", "SKY.ATR"}, list);
    if (::testing::Test::HasFailure()) return;  // the first list that differs says enough
    for (const auto& line : lists[i])
      if (!fails(line)) passing += line + "\r\n";
  }

  // atrtool reads the same list and the same records alike.
  SCOPED_TRACE("atrtool");
  expectTheSameRuns(ORBITRAX_TESTED_ATRTOOL, ORBITRAX_NATIVE_ATRTOOL, {"check", "SKY.TXT"},
                    support::joinedLines(lines));
  TempDir converted;
  converted.write("SKY.TXT", passing);
  const ProgramRun native = runIn(converted, ORBITRAX_NATIVE_CONVERTER, true, {"SKY.TXT", "SKY.ATR"});
  ASSERT_EQ(native.exitStatus, 0) << native.stderrBytes;
  const std::string records = converted.read("SKY.ATR");
  for (const char* format : {"--format=csv", "--format=jsonl", "--format=table"})
    expectTheSameRuns(ORBITRAX_TESTED_ATRTOOL, ORBITRAX_NATIVE_ATRTOOL, {"dump", format, "SKY.ATR"}, "", records);
}

}  // namespace
}  // namespace orbitrax
