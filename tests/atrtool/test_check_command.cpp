// atrtool check on fake files: a source read once (a pipe), reads that fail,
// the record limit, and what is read of the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atrtool/check_command.hpp"
#include "check_lists.hpp"
#include "fake_sinks.hpp"
#include "support/asteroid_lines.hpp"
#include "support/fake_process_api.hpp"

namespace orbitrax::atrtool {
namespace {

struct CheckRun {
  int status;
  std::string out;
  std::string err;
};

CheckRun check(tests::PieceFiles& files, const CheckOptions& options = {},
               const std::vector<std::string>& paths = {"S.TXT"}, support::FakeProcessApi process = {}) {
  tests::StringSink out;
  tests::StringSink err;
  const int status = runCheck(ToolContext{files, process, out, err, 1}, paths, options);
  return {status, out.bytes, err.bytes};
}

// The lines of a report, without the summary.
std::vector<std::string> findings(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  for (std::size_t end; (end = out.find('\n', pos)) != std::string::npos; pos = end + 1)
    if (!out.substr(pos).starts_with("summary:")) lines.push_back(out.substr(pos, end - pos));
  return lines;
}

// A source that cannot be read again from its start is read once: every
// finding but the two that compare a line with the whole list.
TEST(Check, APipeIsReadOnceWithoutTheComparisonsWithTheList) {
  tests::PieceFiles seekable;
  seekable.files["S.TXT"].bytes = tests::everyFinding();
  tests::PieceFiles pipe;
  pipe.files["S.TXT"].bytes = tests::everyFinding();
  pipe.files["S.TXT"].seekable = false;
  pipe.piece = 100;
  const CheckRun all = check(seekable);
  const CheckRun once = check(pipe);
  EXPECT_EQ(once.status, 1);
  // A pipe is not read past its Ctrl-Z: the bytes after it are those seen.
  std::vector<std::string> expected;
  for (auto line : findings(all.out)) {
    if (line.find("decimal comma") != std::string::npos || line.find("where the list's lines end") != std::string::npos)
      continue;
    if (const std::size_t the = line.find("; the 4 bytes after it"); the != std::string::npos)
      line.replace(the, 6, "; at least ");
    expected.push_back(line);
  }
  EXPECT_EQ(findings(once.out), expected);
  EXPECT_EQ(expected.size(), findings(all.out).size() - 2);
  EXPECT_EQ(once.out.substr(once.out.rfind("summary:")),
            "summary: 28 lines; orbitrax would write 17 records and stop at line 19; 8 errors, 17 warnings\n");
}

// A list read twice, then closed; nothing written.
TEST(Check, ReadsTheListTwiceAndClosesIt) {
  tests::PieceFiles files;
  files.files["S.TXT"].bytes = support::joinedLines(support::fixtureLines(3));
  EXPECT_EQ(check(files).status, 0);
  EXPECT_EQ(files.log, (std::vector<std::string>{"open S.TXT RDONLY", "close S.TXT"}));
  EXPECT_EQ(files.openCount(), 0u);
}

// Line ends compare with the list's usual one only where one kind leads.
TEST(Check, LineEndsAgainstTheUsualOne) {
  const auto l = support::fixtureLines(4);
  struct Case {
    std::string text;
    std::vector<std::string> findings;
  };
  const Case cases[] = {
      {l[0] + "\r\n" + l[1] + "\n" + l[2] + "\r\n", {"S.TXT:2:128: warning: the line ends in LF, where the list's lines end in CR LF"}},
      {l[0] + "\n" + l[1] + "\r" + l[2] + "\n" + l[3], {"S.TXT:2:128: warning: the line ends in CR, where the list's lines end in LF"}},
      {l[0] + "\n" + l[1] + "\r\n", {}},  // no kind leads
      {l[0] + "\r\n" + l[1], {}},         // no line end at the end of the data
  };
  for (const auto& c : cases) {
    tests::PieceFiles files;
    files.files["S.TXT"].bytes = c.text;
    EXPECT_EQ(findings(check(files).out), c.findings);
  }
}

// A read that fails: the findings so far, then the reason, status 1.
TEST(Check, AReadThatFails) {
  tests::PieceFiles files;
  auto lines = support::fixtureLines(4);
  lines[0] = tests::withField(lines[0], 53, 54, "13");
  files.files["S.TXT"].bytes = support::joinedLines(lines);
  files.piece = 129;  // a line and its CR LF a read
  files.failingRead = 7;  // in the second reading, after its first line
  const CheckRun run = check(files);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "S.TXT:1:53: warning: epochMonth (columns 53-54) is \"13\": not a month from 1 to 12\n");
  EXPECT_EQ(run.err, "atrtool: S.TXT: cannot read: Input/output error\n");
  EXPECT_EQ(files.openCount(), 0u);
}

// The record beyond the limit is where orbitrax stops: an error at column
// 1; the lines after it are still checked.
TEST(Check, TheRecordLimit) {
  tests::PieceFiles files;
  auto lines = support::fixtureLines(6);
  lines[5] = tests::withField(lines[5], 70, 78, "0");
  files.files["S.TXT"].bytes = support::joinedLines({lines[0], lines[1], "", lines[2], lines[3], lines[4], lines[5]});
  CheckOptions options;
  options.recordLimit = 3;
  const CheckRun run = check(files, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "S.TXT:5:1: error: record 4 would not fit: an .atr file holds at most 3 records\n"
            "S.TXT:7:70: error: division by zero in the orbit derivation: semiMajorAxis (columns 70-78) is \"0\", "
            "which reads as 0\n"
            "summary: 7 lines; orbitrax would write 3 records and stop at line 5; 2 errors, 0 warnings\n");
}

// A Ctrl-Z inside a line ends it there; data after it is named at that
// column. One followed by nothing but blanks and line ends is no finding.
// What follows it is read no further than one more chunk: here, read in
// pieces of 50 bytes, the last case's one more read does not reach the end,
// so the count is a lower bound.
TEST(Check, DataAfterACtrlZ) {
  const auto l = support::fixtureLines(2);
  struct Case {
    std::string text;
    std::vector<std::string> findings;
  };
  const Case cases[] = {
      {l[0] + "\r\n" + l[1] + "\x1A" "more\r\n",
       {"S.TXT:2:128: warning: a Ctrl-Z (0x1A) ends the list here; the 6 bytes after it are not read"}},
      {l[0] + "\r\n\x1A", {}},
      {l[0] + "\r\n\x1A\x1A\r\n  \r\n", {}},
      {"\x1A" + l[0],
       {"S.TXT:1:1: warning: a Ctrl-Z (0x1A) ends the list here; at least 99 bytes after it are not read"}},
  };
  for (const auto& c : cases) {
    tests::PieceFiles files;
    files.files["S.TXT"].bytes = c.text;
    files.piece = 50;
    EXPECT_EQ(findings(check(files).out), c.findings);
  }
}

// Several lists: each one's findings and its summary, named, then the
// total; a list that cannot be read is told of on standard error and the
// next one checked.
TEST(Check, SeveralListsAndTheirTotal) {
  tests::PieceFiles files;
  auto lines = support::fixtureLines(3);
  files.files["A.TXT"].bytes = support::joinedLines(lines);
  lines[1] = tests::withField(lines[1], 70, 78, "0");
  lines[2] = tests::withField(lines[2], 53, 54, "13");
  files.files["B.TXT"].bytes = support::joinedLines(lines);
  const CheckRun run = check(files, {}, {"A.TXT", "NO.TXT", "B.TXT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "summary: A.TXT: 3 lines; orbitrax would write 3 records; 0 errors, 0 warnings\n"
            "B.TXT:2:70: error: division by zero in the orbit derivation: semiMajorAxis (columns 70-78) is \"0\", "
            "which reads as 0\n"
            "B.TXT:3:53: warning: epochMonth (columns 53-54) is \"13\": not a month from 1 to 12\n"
            "summary: B.TXT: 3 lines; orbitrax would write 1 record and stop at line 2; 1 error, 1 warning\n"
            "total: 3 files, 6 lines; orbitrax would stop in 1 file; 1 error, 1 warning; 1 file could not be read\n");
  EXPECT_EQ(run.err, "atrtool: NO.TXT: cannot open: No such file or directory\n");
  EXPECT_EQ(files.openCount(), 0u);
  const CheckRun clean = check(files, {}, {"A.TXT", "A.TXT"});
  EXPECT_EQ(clean.status, 0);
  EXPECT_TRUE(clean.out.ends_with("total: 2 files, 6 lines; orbitrax would convert them all; 0 errors, 0 warnings\n"))
      << clean.out;
  CheckOptions strict;
  strict.strict = true;
  EXPECT_EQ(check(files, strict, {"A.TXT", "B.TXT"}).status, 1);
}

// Standard input, "-": read once, never closed, named "(standard input)".
TEST(Check, StandardInput) {
  tests::PieceFiles files;
  auto lines = support::fixtureLines(2);
  lines[1] = tests::withField(lines[1], 80, 87, "0.5x2345");
  files.files["IN"].bytes = support::joinedLines(lines);
  files.attach(0, "IN");
  const CheckRun run = check(files, {}, {"-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "(standard input):2:83: warning: eccentricity (columns 80-87) is \"0.5x2345\": \"x2345\" after the number "
            "is ignored, so it reads as 0.5\n"
            "summary: 2 lines; orbitrax would write 2 records; 0 errors, 1 warning\n");
  EXPECT_TRUE(files.log.empty());
}

// Standard output into the list checked, or a failing standard output: the
// first is refused before anything is written, and the next list checked;
// the second ends the report.
TEST(Check, StandardOutputIntoTheListOrFailing) {
  tests::PieceFiles files;
  files.files["L.TXT"].bytes = support::joinedLines(support::fixtureLines(2));
  files.files["M.TXT"].bytes = support::joinedLines(support::fixtureLines(1));
  files.attach(1, "L.TXT");
  support::FakeProcessApi process;
  process.regularFiles.insert(1);
  const CheckRun run = check(files, {}, {"L.TXT", "M.TXT"}, process);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "atrtool: L.TXT: input file is output file\n");
  EXPECT_EQ(run.out,
            "summary: M.TXT: 1 line; orbitrax would write 1 record; 0 errors, 0 warnings\n"
            "total: 2 files, 1 line; orbitrax would convert them all; 0 errors, 0 warnings; 1 file could not be read\n");
  EXPECT_EQ(files.files["L.TXT"].bytes, support::joinedLines(support::fixtureLines(2)));

  support::FakeProcessApi none;
  tests::StringSink out;
  out.failWith = ENOSPC;
  tests::StringSink err;
  EXPECT_EQ(runCheck(ToolContext{files, none, out, err, 1}, {"M.TXT", "M.TXT", "M.TXT"}, {}), 1);
  EXPECT_EQ(err.bytes, "atrtool: write error: No space left on device\n");
}

// In colour: the words error and warning only.
TEST(Check, Colours) {
  tests::PieceFiles files;
  auto lines = support::fixtureLines(2);
  lines[0] = tests::withField(lines[0], 53, 54, "13");
  lines[1] = tests::withField(lines[1], 70, 78, "0");
  files.files["S.TXT"].bytes = support::joinedLines(lines);
  CheckOptions options;
  options.color = true;
  EXPECT_EQ(check(files, options).out,
            "S.TXT:1:53: \x1B[1;35mwarning\x1B[m: epochMonth (columns 53-54) is \"13\": not a month from 1 to 12\n"
            "S.TXT:2:70: \x1B[1;31merror\x1B[m: division by zero in the orbit derivation: semiMajorAxis (columns "
            "70-78) is \"0\", which reads as 0\n"
            "summary: 2 lines; orbitrax would write 1 record and stop at line 2; 1 error, 1 warning\n");
}

// A byte-order mark at the start is one warning, at 1:1; the findings of
// the rest have the lines and columns they have without it, the mark read
// in pieces of any size (or in a pipe, read once).
TEST(Check, AByteOrderMarkIsOneWarningAndMovesNothing) {
  auto lines = support::fixtureLines(2);
  lines[0] = tests::withField(lines[0], 53, 54, "13");
  const std::string list = support::joinedLines(lines);
  const std::string mark = "\xEF\xBB\xBF";
  for (const std::size_t piece : {1u, 2u, 4u, 0u}) {
    for (const bool seekable : {true, false}) {
      SCOPED_TRACE(testing::Message() << "pieces of " << piece << (seekable ? "" : ", a pipe"));
      tests::PieceFiles files;
      files.files["S.TXT"].bytes = mark + list;
      files.files["S.TXT"].seekable = seekable;
      files.piece = piece;
      const CheckRun run = check(files);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out,
                "S.TXT:1:1: warning: the list begins with a UTF-8 byte-order mark, which is skipped\n"
                "S.TXT:1:53: warning: epochMonth (columns 53-54) is \"13\": not a month from 1 to 12\n"
                "summary: 2 lines; orbitrax would write 2 records; 0 errors, 2 warnings\n");
    }
  }
}

}  // namespace
}  // namespace orbitrax::atrtool
