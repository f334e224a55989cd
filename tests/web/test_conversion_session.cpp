#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "conversion/asteroid_columns.hpp"
#include "support/asteroid_lines.hpp"
#include "support/fake_byte_source.hpp"
#include "support/files.hpp"
#include "web/conversion_session.hpp"

namespace orbitrax::web {
namespace {

using support::FakeByteSource;

// What a session gave over all its steps.
struct Given {
  std::string records;
  std::vector<Finding> findings;
  SessionState state = SessionState::Converting;
  std::size_t largestStep = 0;  // bytes of records in one step
};

Given convertAll(ConversionSession& session) {
  Given given;
  do {
    given.state = session.step();
    const auto records = session.records();
    given.records.append(reinterpret_cast<const char*>(records.data()), records.size());
    given.largestStep = std::max(given.largestStep, records.size());
    for (const Finding& f : session.findings()) given.findings.push_back(f);
  } while (given.state == SessionState::Converting);
  return given;
}

Given convertAll(const std::string& list, std::size_t piece = 4096, SessionLimits limits = {}) {
  FakeByteSource source(list, piece);
  ConversionSession session(source, limits);
  return convertAll(session);
}

// A fixture line with a field's text put at the field's first column (the
// rest of the field blank).
std::string withField(std::string line, AsteroidField field, const std::string& text) {
  const FieldColumns& columns = columnsOf(field);
  std::string cell = text;
  cell.resize(columns.width, ' ');
  return line.replace(columns.firstColumn - 1, columns.width, cell);
}

TEST(ConversionSession, GivesTheFixtureRecordsWhateverPiecesTheListComesIn) {
  const std::string list = support::readFileBytes(support::fixturePath("asteroids.txt"));
  const std::string expected = support::readFileBytes(support::fixturePath("asteroids.atr"));
  std::mt19937_64 random(24);
  struct Case {
    std::size_t piece;  // bytes a read gives at most
    std::size_t recordsPerStep;
  };
  for (const Case c : {Case{1, 4096}, Case{3, 7}, Case{128, 1}, Case{129, 4096}, Case{65536, 4096},
                       Case{list.size(), 10000}, Case{static_cast<std::size_t>(random() % 5000 + 1), 333}}) {
    SCOPED_TRACE(testing::Message() << "pieces of " << c.piece << " bytes, " << c.recordsPerStep << " records a step");
    FakeByteSource source(list, c.piece);
    ConversionSession session(source, SessionLimits{kMaxRecordCount, c.recordsPerStep});
    const Given given = convertAll(session);
    EXPECT_EQ(given.state, SessionState::Finished);
    EXPECT_TRUE(given.records == expected) << given.records.size() << " bytes of records";
    EXPECT_LE(given.largestStep, c.recordsPerStep * kOrbitRecordSize);
    EXPECT_TRUE(given.findings.empty());
    EXPECT_EQ(session.recordsGiven(), 7098u);
    EXPECT_EQ(session.linesRead(), 7098u);
    EXPECT_EQ(session.stopCause(), StopCause::None);
    // An ended session gives nothing more.
    EXPECT_EQ(session.step(), SessionState::Finished);
    EXPECT_TRUE(session.records().empty());
  }
}

TEST(ConversionSession, StopsAtTheFailingLineWithOrbitraxsWords) {
  const auto lines = support::fixtureLines(4);
  const std::string expectedRecords =
      support::readFileBytes(support::fixturePath("asteroids.atr")).substr(0, 3 * kOrbitRecordSize);
  struct Case {
    std::string failing;
    std::uint64_t column;
    std::string words;
  };
  const Case cases[] = {
      {withField(lines[3], AsteroidField::semiMajorAxis, "1E999"), 70,
       "overflow: semiMajorAxis (columns 70-78) is \"1E999\""},
      {withField(lines[3], AsteroidField::semiMajorAxis, ""), 70,
       "division by zero in the orbit derivation: semiMajorAxis (columns 70-78) is blank, which reads as 0"},
      {withField(lines[3], AsteroidField::semiMajorAxis, "-2.5"), 70,
       "square root of a negative number in the orbit derivation: semiMajorAxis is -2.5"},
      {withField(lines[3], AsteroidField::eccentricity, "1.5%"), 80,
       "type mismatch: eccentricity (columns 80-87) is \"1.5%\""},
      {withField(lines[3], AsteroidField::copiedSingle1, "3.5E38"), 116,
       "single-precision overflow: copiedSingle1 (columns 116-121) is \"3.5E38\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    // An empty line before the failing one counts in the line numbers and
    // takes no record.
    const std::string list = lines[0] + "\r\n" + lines[1] + "\r\n\r\n" + lines[2] + "\r\n" + c.failing + "\r\n" +
                             lines[3] + "\r\n";
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
      FakeByteSource source(list, piece);
      ConversionSession session(source, SessionLimits{kMaxRecordCount, 2});
      const Given given = convertAll(session);
      EXPECT_EQ(given.state, SessionState::Stopped);
      EXPECT_TRUE(given.records == expectedRecords);
      EXPECT_EQ(session.stopCause(), StopCause::Line);
      EXPECT_EQ(session.stopWords(), c.words);
      ASSERT_EQ(given.findings.size(), 1u);
      EXPECT_EQ(given.findings[0].severity, Severity::Error);
      EXPECT_EQ(given.findings[0].line, 5u);
      EXPECT_EQ(given.findings[0].column, c.column);
      EXPECT_EQ(given.findings[0].words, c.words);
      EXPECT_EQ(session.linesRead(), 5u);
      EXPECT_EQ(session.step(), SessionState::Stopped);
      EXPECT_TRUE(session.records().empty());
      EXPECT_TRUE(session.findings().empty());
    }
  }
}

TEST(ConversionSession, AReadFailureStopsAfterTheLinesBeforeIt) {
  const std::string list = support::joinedLines(support::fixtureLines(20));
  const std::string fixture = support::readFileBytes(support::fixturePath("asteroids.atr"));
  struct Case {
    std::size_t failAt;
    std::uint64_t lines;
    std::string words;
  };
  // Lines of 127 bytes and CR LF: the read at byte 129 * n comes after line
  // n and its line end.
  for (const Case& c : {Case{0, 0, "read failed"}, Case{129 * 10, 10, "read failed after line 10"},
                        Case{129 * 10 + 50, 10, "read failed after line 10"}}) {
    SCOPED_TRACE(c.failAt);
    FakeByteSource source(list, 1000, c.failAt);
    ConversionSession session(source);
    const Given given = convertAll(session);
    EXPECT_EQ(given.state, SessionState::Stopped);
    EXPECT_EQ(session.stopCause(), StopCause::SourceRead);
    EXPECT_EQ(session.stopWords(), c.words);
    EXPECT_EQ(session.linesRead(), c.lines);
    EXPECT_TRUE(given.records == fixture.substr(0, c.lines * kOrbitRecordSize));
    EXPECT_TRUE(given.findings.empty());
  }
}

TEST(ConversionSession, StopsAtTheRecordADestinationCannotHold) {
  const auto lines = support::fixtureLines(8);
  const std::string fixture = support::readFileBytes(support::fixturePath("asteroids.atr"));
  const SessionLimits fiveRecords{5, 3};
  const Given full = convertAll(support::joinedLines(lines), 4096, fiveRecords);
  EXPECT_EQ(full.state, SessionState::Stopped);
  EXPECT_TRUE(full.records == fixture.substr(0, 5 * kOrbitRecordSize));
  EXPECT_TRUE(full.findings.empty());
  FakeByteSource source(support::joinedLines(lines), 4096);
  ConversionSession session(source, fiveRecords);
  convertAll(session);
  EXPECT_EQ(session.stopCause(), StopCause::RecordLimit);
  EXPECT_EQ(session.stopWords(), "cannot write record 6: an .atr file holds at most 5 records");
  EXPECT_EQ(session.linesRead(), 6u);

  // The line beyond the limit is converted first: its own failure is the
  // one told, as orbitrax tells it.
  auto failing = lines;
  failing[5] = withField(lines[5], AsteroidField::semiMajorAxis, "");
  FakeByteSource failingSource(support::joinedLines(failing), 4096);
  ConversionSession failingSession(failingSource, fiveRecords);
  const Given given = convertAll(failingSession);
  EXPECT_EQ(failingSession.stopCause(), StopCause::Line);
  ASSERT_EQ(given.findings.size(), 1u);
  EXPECT_EQ(given.findings[0].line, 6u);
}

// The warnings orbitrax says: the byte-order mark, skipped, and text the
// parse ignores, each with the record of its line, in the steps of their
// lines; the records those of the list without the mark.
TEST(ConversionSession, WarnsAsOrbitraxWarns) {
  auto lines = support::fixtureLines(5);
  const std::string fixture = support::readFileBytes(support::fixturePath("asteroids.atr"));
  lines[1] = withField(lines[1], AsteroidField::semiMajorAxis, "2.O704222");
  lines[3] = withField(lines[3], AsteroidField::copiedSingle1, "1 2x");
  const std::string list = "\xEF\xBB\xBF" + lines[0] + "\r\n\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" +
                           lines[3] + "\r\n" + lines[4] + "\r\n";
  for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
    SCOPED_TRACE(piece);
    FakeByteSource source(list, piece);
    ConversionSession session(source, SessionLimits{kMaxRecordCount, 2});
    std::vector<std::pair<std::size_t, Finding>> found;  // the step of each
    std::size_t steps = 0;
    std::string records;
    for (SessionState state = SessionState::Converting; state == SessionState::Converting; ++steps) {
      state = session.step();
      records.append(reinterpret_cast<const char*>(session.records().data()), session.records().size());
      for (const Finding& f : session.findings()) found.emplace_back(steps, f);
    }
    EXPECT_EQ(records.size(), 5 * kOrbitRecordSize);
    EXPECT_EQ(records.substr(0, kOrbitRecordSize), fixture.substr(0, kOrbitRecordSize));
    ASSERT_EQ(found.size(), 4u);
    const auto expect = [&](std::size_t i, std::size_t step, std::uint64_t line, std::uint64_t column,
                            std::uint64_t record, const std::string& words) {
      SCOPED_TRACE(i);
      EXPECT_EQ(found[i].first, step);
      EXPECT_EQ(found[i].second.severity, Severity::Warning);
      EXPECT_EQ(found[i].second.line, line);
      EXPECT_EQ(found[i].second.column, column);
      EXPECT_EQ(found[i].second.record, record);
      EXPECT_EQ(found[i].second.words, words);
    };
    expect(0, 0, 1, 1, 0, "the list begins with a UTF-8 byte-order mark, which is skipped");
    expect(1, 0, 3, 72, 2,
           "semiMajorAxis (columns 70-78) is \"2.O704222\": \"O704222\" after the number is ignored, so it reads as 2");
    expect(2, 1, 5, 117, 4,
           "copiedSingle1 (columns 116-121) is \"1 2x\": the blank inside the number is ignored, so it reads as 12");
    expect(3, 1, 5, 119, 4, "copiedSingle1 (columns 116-121) is \"1 2x\": \"x\" after the number is ignored, so it reads as 12");
  }
}

TEST(ConversionSession, ListsWithoutALineToConvertFinishWithNoRecord) {
  for (const std::string& list : {std::string(), std::string("\r\n\r\n\r\n"), std::string("\x1A" "1 Ceres\r\n"),
                                 std::string("\0\0", 2)}) {
    const Given given = convertAll(list, 1);
    EXPECT_EQ(given.state, SessionState::Finished);
    EXPECT_TRUE(given.records.empty());
  }
}

}  // namespace
}  // namespace orbitrax::web
