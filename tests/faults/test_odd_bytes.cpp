// Odd bytes in the source: 0x1A and NULs in odd places, a 1 GB line, a line
// of 100,000 commas, and every one of the 256 byte values in every column.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.hpp"
#include "conversion/asteroid_columns.hpp"
#include "conversion/asteroid_fields.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/numeric_text.hpp"
#include "fault_support.hpp"
#include "support/failures.hpp"

namespace orbitrax::faults {
namespace {


std::string bytes(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (auto p : parts) s += p;
  return s;
}
const std::string kNul(1, '\0');

using support::kindName;

// What a run over these lines must leave: the record of every line up to the
// first one that cannot be converted, and whether the run got through.
struct ExpectedRun {
  std::string records;
  bool completes = true;
};

ExpectedRun expectedRun(const std::vector<std::string>& lines) {
  ExpectedRun run;
  for (const auto& line : lines) {
    if (line.empty()) continue;  // an empty line takes no record
    try {
      run.records += expectedRecord(line);
    } catch (const Failure&) {
      run.completes = false;
      break;
    }
  }
  return run;
}

void expectRunOver(const std::string& sourceBytes, const ExpectedRun& expected) {
  TempDir dir;
  dir.write("SKY.TXT", sourceBytes);
  const auto r = runIn(dir, {"SKY.TXT", "SKY.ATR"});
  EXPECT_EQ(r.termSignal, 0);
  EXPECT_EQ(r.stdoutBytes, kBanner + (expected.completes ? closingText("SKY.ATR") : kReadWriteFailure));
  EXPECT_EQ(r.exitStatus, expected.completes ? 0 : 1);
  const std::string atr = dir.read("SKY.ATR");
  EXPECT_EQ(atr.size(), expected.records.size());
  EXPECT_TRUE(atr == expected.records) << "destination bytes differ";
}

// ---- 0x1A and NULs ----

TEST(OddBytes, CtrlZAndNulsInOddPlaces) {
  const auto l = fixtureLines(3);
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> lines;  // as the converter must see them
  };
  const std::vector<Case> cases = {
      {"NUL inside a numeric field is dropped, the columns do not shift",
       bytes({l[0].substr(0, 72), kNul, l[0].substr(72), "\r\n", l[1]}), {l[0], l[1]}},
      {"a thousand NULs at the start, at column 28/29 and before the line end",
       bytes({std::string(1000, '\0'), l[0].substr(0, 28), std::string(1000, '\0'), l[0].substr(28),
              std::string(1000, '\0'), "\r\n"}),
       {l[0]}},
      {"a line of NULs only is empty and skipped", bytes({l[0], "\r\n", std::string(50, '\0'), "\r\n", l[1]}),
       {l[0], l[1]}},
      {"CR NUL LF is one line end", bytes({l[0], "\r", kNul, "\n", l[1]}), {l[0], l[1]}},
      {"CR NUL CR ends a line and an empty one", bytes({l[0], "\r", kNul, "\r", l[1]}), {l[0], l[1]}},
      {"0x1A right after a CR ends the data", bytes({l[0], "\r\x1A\n", l[1], "\r\n"}), {l[0]}},
      {"0x1A as the first byte: no line at all", bytes({"\x1A", l[0], "\r\n"}), {}},
      {"0x1A after NULs only: no line at all", bytes({std::string(10, '\0'), "\x1A", l[0]}), {}},
      {"0x1A inside a numeric field cuts the last line there", bytes({l[0], "\r\n", l[1].substr(0, 75), "\x1A", l[1].substr(75)}),
       {l[0], l[1].substr(0, 75)}},
      {"0x1A right after column 127 of a longer line", bytes({l[0], "\x1A", "rest\r\n", l[1]}), {l[0]}},
      {"NULs and 0x1A past column 127 change nothing kept", bytes({l[0], kNul, kNul, "xyz", "\x1A", "\r\n", l[1]}),
       {l[0] + "xyz"}},
      {"NUL between the CR LF of every line", bytes({l[0], "\r", kNul, "\n", l[1], "\r", kNul, "\n", l[2], "\r", kNul, "\n"}),
       {l[0], l[1], l[2]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectRunOver(c.source, expectedRun(c.lines));
  }
}

// ---- Very long lines ----

// One line of 1 GiB and 127 bytes: a real asteroid line, then every byte
// value except the line structure's (CR, LF, NUL, 0x1A) over and over; then
// a second line. Only the first 127 bytes of the long line count.
TEST(OddBytes, GigabyteLine) {
  TempDir dir;
  struct statvfs fs;
  ASSERT_EQ(::statvfs(dir.path().c_str(), &fs), 0);
  if (static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < 3ULL << 30)
    GTEST_SKIP() << "less than 3 GB free for the 1 GB line";
  const auto l = fixtureLines(2);
  {
    std::string block;
    while (block.size() < (1u << 20)) {
      for (int b = 1; b < 256 && block.size() < (1u << 20); ++b)
        if (b != '\r' && b != '\n' && b != 0x1A) block.push_back(static_cast<char>(b));
    }
    FILE* f = std::fopen(dir.file("BIG.TXT").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(l[0].data(), 1, l[0].size(), f), l[0].size());
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), f), block.size());
    std::fputs("\r\n", f);
    std::fputs(l[1].c_str(), f);
    ASSERT_EQ(std::fclose(f), 0);
  }
  const auto r = runIn(dir, {"BIG.TXT", "BIG.ATR"});
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("BIG.ATR"));
  EXPECT_EQ(r.exitStatus, 0);
  expectRecordsFor(dir.read("BIG.ATR"), {l[0], l[1]});
}

// A line of 100,000 commas has no number in any field (the first comma of a
// field is its point, the next one ends the number): every field reads 0, and
// a semi-major axis of 0 is a division by zero in the mean daily motion.
// The same commas after a whole asteroid line lie beyond column 127.
TEST(OddBytes, HundredThousandCommas) {
  const auto l = fixtureLines(2);
  const std::string commas(100000, ',');
  OrbitRecord record{};
  LineValues values{};
  try {
    convertLine(commas, record, values);
    ADD_FAILURE() << "a line of commas converted";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind, FailureKind::DivisionByZero);
  }
  {
    SCOPED_TRACE("a line of commas alone");
    ExpectedRun expected;
    expected.records = expectedRecord(l[0]);
    expected.completes = false;
    expectRunOver(bytes({l[0], "\r\n", commas, "\r\n", l[1], "\r\n"}), expected);
  }
  {
    SCOPED_TRACE("commas after column 127");
    expectRunOver(bytes({l[0], commas, "\r\n", l[1], "\r\n"}), expectedRun({l[0], l[1]}));
  }
}

// ---- Every byte value in every column ----

// The numeric field whose columns hold `column`, or none.
const FieldColumns* fieldAt(std::size_t column) {
  for (const auto& f : kAsteroidColumns)
    if (f.heldAs != HeldAs::Text && column >= f.firstColumn && column <= f.lastColumn()) return &f;
  return nullptr;
}

std::optional<FailureKind> parseFailure(std::string_view text, bool single) {
  return support::failureOf([&] {
    const double v = parseNumericField(text);
    if (single) holdAsSingle(v);
  });
}

struct Outcome {
  std::optional<std::string> record;
  std::optional<FailureKind> failure;
};

Outcome convert(const std::string& line) {
  Outcome o;
  try {
    o.record = expectedRecord(line);
  } catch (const Failure& f) {
    o.failure = f.kind;
  }
  return o;
}

// Record byte ranges (offset, size) of the fields copied unchanged.
const std::map<AsteroidField, std::pair<std::size_t, std::size_t>> kCopiedAt = {
    {AsteroidField::copiedDouble1, {43, 8}},
    {AsteroidField::copiedDouble2, {51, 8}},
    {AsteroidField::copiedDouble3, {59, 8}},
    {AsteroidField::copiedSingle1, {93, 4}},
    {AsteroidField::copiedSingle2, {97, 4}}};

// Every byte value in every column 1 to 128 of a real line, through the
// line conversion. Each case is checked against what its column allows:
// - name columns: the record differs from the original line's in that name
//   byte only;
// - columns outside every field (and column 128): the record is unchanged;
// - field columns: when the field's own parse fails, the conversion fails
//   with that kind; otherwise it either fails in the orbit derivation
//   (division by zero, illegal function call, overflow) or fills a record
//   whose name and copied fields are unchanged, except the field itself
//   when it is copied, which holds the parse's value.
struct ByteCase {
  std::size_t column;
  int byte;
  std::string line;
  Outcome outcome;
};

std::vector<ByteCase> everyByteInEveryColumn() {
  const std::string base = fixtureLines(1)[0];
  std::vector<ByteCase> cases;
  for (std::size_t column = 1; column <= 128; ++column)
    for (int b = 0; b < 256; ++b) {
      std::string line = base;
      if (column > line.size()) line.resize(column, ' ');
      line[column - 1] = static_cast<char>(b);
      Outcome o = convert(line);
      cases.push_back({column, b, std::move(line), std::move(o)});
    }
  return cases;
}

bool isLineStructure(int b) { return b == '\r' || b == '\n' || b == 0 || b == 0x1A; }

TEST(EveryByteValue, EveryColumnThroughTheLineConversion) {
  const std::string baseRecord = expectedRecord(fixtureLines(1)[0]);
  std::map<std::string, int> tally;
  for (const auto& c : everyByteInEveryColumn()) {
    SCOPED_TRACE("column " + std::to_string(c.column) + ", byte " + std::to_string(c.byte));
    const Outcome& o = c.outcome;
    const std::string_view line = c.line;
    const FieldColumns* field = fieldAt(c.column);
    if (c.column <= 28 || field == nullptr) {
      ASSERT_TRUE(o.record.has_value());
      std::string expected = baseRecord;
      if (c.column <= 28) expected[2 + c.column - 1] = static_cast<char>(c.byte);
      ASSERT_TRUE(*o.record == expected);
    } else if (const auto parse = parseFailure(fieldText(line, *field), field->heldAs == HeldAs::Single)) {
      ASSERT_EQ(o.failure, parse);
    } else if (o.failure) {
      ASSERT_TRUE(*o.failure == FailureKind::DivisionByZero || *o.failure == FailureKind::IllegalFunctionCall ||
                  *o.failure == FailureKind::Overflow);
    } else {
      const std::string& r = *o.record;
      ASSERT_EQ(r.substr(2, 28), baseRecord.substr(2, 28));
      for (const auto& [copied, range] : kCopiedAt) {
        std::string want = baseRecord.substr(range.first, range.second);
        if (copied == field->field) {
          const double d = parseNumericField(fieldText(line, *field));
          if (field->heldAs == HeldAs::Single) {
            const float f = holdAsSingle(d);
            std::memcpy(want.data(), &f, 4);
          } else {
            std::memcpy(want.data(), &d, 8);
          }
        }
        ASSERT_EQ(r.substr(range.first, range.second), want) << support::fieldName(copied);
      }
    }
    ++tally[o.record ? "converts" : std::string(kindName(*o.failure))];
  }
  // What the 32,768 cases come to: a change in any count is a change in
  // what the converter makes of some line.
  const std::map<std::string, int> census = {
      {"converts", 32323}, {"DivisionByZero", 239}, {"IllegalFunctionCall", 1}, {"Overflow", 112}, {"TypeMismatch", 93}};
  EXPECT_EQ(tally, census);
}

// Every line above that converts and holds no byte of the line structure,
// in one run of the converter: its records must be the conversion's, byte
// for byte (the reader passes every other byte through unchanged, wherever
// it stands).
TEST(EveryByteValue, ConvertibleLinesInOneRun) {
  std::vector<std::string> lines;
  for (const auto& c : everyByteInEveryColumn())
    if (c.outcome.record && !isLineStructure(c.byte)) lines.push_back(c.line);
  std::string source;
  for (const auto& line : lines) source += line + "\r\n";
  const ExpectedRun run = expectedRun(lines);
  ASSERT_TRUE(run.completes);
  expectRunOver(source, run);
}

// One run per failure kind met above: the failing line comes after two good
// ones, which stay whole; the line after it is never converted.
TEST(EveryByteValue, OneRunPerFailureKind) {
  const auto l = fixtureLines(3);
  std::map<FailureKind, std::string> firstFailing;
  for (const auto& c : everyByteInEveryColumn())
    if (c.outcome.failure && !isLineStructure(c.byte) && !firstFailing.count(*c.outcome.failure))
      firstFailing[*c.outcome.failure] = c.line;
  EXPECT_TRUE(firstFailing.count(FailureKind::TypeMismatch));
  EXPECT_TRUE(firstFailing.count(FailureKind::IllegalFunctionCall));
  for (const auto& [kind, line] : firstFailing) {
    SCOPED_TRACE(std::string(kindName(kind)) + ": " + line);
    ExpectedRun expected;
    expected.records = expectedRecord(l[1]) + expectedRecord(l[2]);
    expected.completes = false;
    expectRunOver(bytes({l[1], "\r\n", l[2], "\r\n", line, "\r\n", l[1], "\r\n"}), expected);
  }
}

// The line structure's own bytes in a few columns, one run each: NUL is
// dropped (the columns after it move left by one), CR and LF cut the line in
// two, 0x1A ends the data there.
TEST(EveryByteValue, LineStructureBytesInFieldColumns) {
  const auto l = fixtureLines(2);
  for (const std::size_t column : {48u, 75u, 100u, 127u}) {
    for (const char b : {'\0', '\r', '\n', '\x1A'}) {
      SCOPED_TRACE("column " + std::to_string(column) + ", byte " + std::to_string(static_cast<int>(b)));
      std::string line = l[0];
      line[column - 1] = b;
      const std::string before = line.substr(0, column - 1);
      const std::string after = line.substr(column);
      std::vector<std::string> seen;
      if (b == '\0') seen = {before + after};
      if (b == '\r' || b == '\n') seen = {before, after};
      if (b == '\x1A') seen = {before};
      if (b != '\x1A') seen.push_back(l[1]);
      expectRunOver(line + "\r\n" + l[1] + "\r\n", expectedRun(seen));
    }
  }
}

}  // namespace
}  // namespace orbitrax::faults
