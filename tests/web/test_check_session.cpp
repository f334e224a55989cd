#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/asteroid_columns.hpp"
#include "findings/list_findings.hpp"
#include "support/asteroid_lines.hpp"
#include "support/fake_byte_source.hpp"
#include "web/check_session.hpp"

namespace orbitrax::web {
namespace {

using support::FakeByteSource;

std::string withField(std::string line, AsteroidField field, const std::string& text) {
  const FieldColumns& columns = columnsOf(field);
  std::string cell = text;
  cell.resize(columns.width, ' ');
  return line.replace(columns.firstColumn - 1, columns.width, cell);
}

// "LINE:COLUMN: severity: words", as atrtool check's lines after the name.
std::string shown(const Finding& f) {
  return std::to_string(f.line) + ":" + std::to_string(f.column) + ": " +
         (f.severity == Severity::Error ? "error: " : "warning: ") + f.words;
}

struct Checked {
  std::vector<std::string> findings;
  SessionState state = SessionState::Converting;
  std::size_t steps = 0;
};

Checked checkAll(const std::string& list, bool withFacts, std::size_t piece, CheckLimits limits = {},
                 std::size_t failAt = std::string::npos) {
  findings::ListFacts facts;
  if (withFacts) {
    FakeByteSource first(list, piece);
    std::vector<std::uint8_t> chunk(LineReader::kDefaultChunkSize);
    facts = findings::gatherFacts(first, chunk);
  }
  FakeByteSource source(list, piece, failAt);
  CheckSession session(source, facts, limits);
  Checked checked;
  while (checked.state == SessionState::Converting) {
    checked.state = session.step();
    ++checked.steps;
    for (const Finding& f : session.findings()) {
      EXPECT_EQ(f.record, 0u);
      checked.findings.push_back(shown(f));
    }
  }
  return checked;
}

// A list with findings of every source: the mark, an error (after which
// the check goes on), a warning that needs the facts of the whole list (a
// decimal comma where the rest use points), and a Ctrl-Z with text behind
// it, which a file's check counts as far as one more read reaches. Whatever
// the steps, the findings are the same, in check's order.
TEST(CheckSession, GivesChecksFindingsInItsOrderWhateverTheSteps) {
  auto lines = support::fixtureLines(6);
  lines[1] = withField(lines[1], AsteroidField::semiMajorAxis, "");
  lines[3] = withField(lines[3], AsteroidField::eccentricity, "0,078636");
  const std::string list = "\xEF\xBB\xBF" + support::joinedLines(lines) + "\x1A" "more text";
  std::vector<std::string> expected = {
      "1:1: warning: the list begins with a UTF-8 byte-order mark, which is skipped",
      "2:70: error: division by zero in the orbit derivation: semiMajorAxis (columns 70-78) is blank, which reads as 0",
      "4:81: warning: eccentricity (columns 80-87) is \"0,078636\": a decimal comma, where the rest of the list uses "
      "points",
      "",
  };
  for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
    expected[3] = piece == 1 ? "7:1: warning: a Ctrl-Z (0x1A) ends the list here; at least 1 byte after it is not read"
                             : "7:1: warning: a Ctrl-Z (0x1A) ends the list here; the 9 bytes after it are not read";
    for (const std::size_t parts : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE(testing::Message() << piece << "-byte reads, " << parts << " parts a step");
      const Checked checked = checkAll(list, true, piece, CheckLimits{kMaxRecordCount, parts});
      EXPECT_EQ(checked.state, SessionState::Finished);
      EXPECT_EQ(checked.findings, expected);
      EXPECT_GE(checked.steps, parts == 1 ? 8u : 1u);
    }
  }
  // Without the facts, the decimal comma is not told.
  const Checked unknown = checkAll(list, false, 4096);
  EXPECT_EQ(unknown.findings, (std::vector<std::string>{expected[0], expected[1], expected[3]}));
}

TEST(CheckSession, SummarisesAsCheckDoes) {
  auto lines = support::fixtureLines(8);
  lines[6] = withField(lines[6], AsteroidField::semiMajorAxis, "2.O704222");
  FakeByteSource source(support::joinedLines(lines) + "\r\n", 100);
  const findings::ListFacts facts;
  CheckSession session(source, facts, CheckLimits{5, 2});
  while (session.step() == SessionState::Converting) {
  }
  EXPECT_EQ(session.state(), SessionState::Finished);
  EXPECT_EQ(session.stopCause(), StopCause::None);
  EXPECT_EQ(session.counts().lines(), 9u);
  EXPECT_EQ(session.counts().records(), 5u);
  EXPECT_EQ(session.counts().stopLine(), 6u);  // the record the file cannot hold
  EXPECT_EQ(session.counts().errors(), 1u);
  EXPECT_EQ(session.counts().warnings(), 1u);
}

// A read that fails stops the check; the findings of the lines before it
// stay given.
TEST(CheckSession, AReadFailureStopsAfterTheLinesBeforeIt) {
  auto lines = support::fixtureLines(20);
  lines[4] = withField(lines[4], AsteroidField::semiMajorAxis, "x.5775402");
  const std::string list = support::joinedLines(lines);
  struct Case {
    std::size_t failAt;
    std::string words;
    std::size_t findings;
  };
  // Lines of 127 bytes and CR LF: the read at byte 129 * n comes after line
  // n and its line end.
  for (const Case& c : {Case{0, "read failed", 0}, Case{129 * 10 + 50, "read failed after line 10", 1}}) {
    SCOPED_TRACE(c.failAt);
    FakeByteSource source(list, 1000, c.failAt);
    const findings::ListFacts facts;
    CheckSession session(source, facts, CheckLimits{kMaxRecordCount, 1});
    std::size_t found = 0;
    while (session.step() == SessionState::Converting) found += session.findings().size();
    found += session.findings().size();
    EXPECT_EQ(session.state(), SessionState::Stopped);
    EXPECT_EQ(session.stopCause(), StopCause::SourceRead);
    EXPECT_EQ(session.stopWords(), c.words);
    EXPECT_EQ(found, c.findings);
    EXPECT_EQ(session.step(), SessionState::Stopped);
    EXPECT_TRUE(session.findings().empty());
  }
}

}  // namespace
}  // namespace orbitrax::web
