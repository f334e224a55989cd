// The memo of the repeating fields and of the epoch's Julian Day gives what
// a fresh parse and a fresh conversion give: on sequences of texts that
// repeat around failures, on the whole fixture list, and on lines mutated at
// random, each time against the same lines read with the memo emptied before
// every line.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.hpp"
#include "conversion/asteroid_columns.hpp"
#include "conversion/asteroid_fields.hpp"
#include "conversion/field_memo.hpp"
#include "conversion/julian_day.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_values.hpp"
#include "recordfile/orbit_record.hpp"
#include "support/asteroid_lines.hpp"
#include "support/failures.hpp"

namespace orbitrax {
namespace {

using support::LineBuilder;

// What a line leaves: the failure it raised, or its record's 101 bytes; and
// in both cases the working values and every record field the parse sets,
// as bit patterns (after a failure, the fields after the failing one keep
// what the line before left).
struct Outcome {
  std::optional<FailureKind> failure;
  EncodedRecord bytes{};
  std::vector<std::uint64_t> fields;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  if (o.failure) *os << support::kindName(*o.failure) << " ";
  *os << "fields";
  for (const std::uint64_t f : o.fields) *os << " " << std::hex << f << std::dec;
}

std::vector<AsteroidField> numericFields() {
  std::vector<AsteroidField> fields;
  for (const auto& c : kAsteroidColumns)
    if (c.heldAs != HeldAs::Text) fields.push_back(c.field);
  return fields;
}

template <typename Step>
Outcome outcomeOf(Step step, OrbitRecord& record, LineValues& values) {
  Outcome o;
  o.failure = support::failureOf(step);
  if (!o.failure) encodeRecord(record, o.bytes);
  for (const AsteroidField field : numericFields()) o.fields.push_back(support::storedBits(record, values, field));
  return o;
}

// The same lines twice, each pass with its own record and working values
// kept from line to line: once with the memo, once with the memo emptied
// before every line. Every line must leave the same outcome.
void expectMemoChangesNothing(const std::vector<std::string>& lines, bool wholeConversion) {
  OrbitRecord withRecord{};
  LineValues withValues{};
  OrbitRecord freshRecord{};
  LineValues freshValues{};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    auto read = [&](OrbitRecord& r, LineValues& v) {
      return [&] {
        if (wholeConversion) {
          convertLine(line, r, v);
        } else {
          readAsteroidFields(line, r, v);
        }
      };
    };
    const Outcome with = outcomeOf(read(withRecord, withValues), withRecord, withValues);
    freshValues.memo = FieldMemo{};
    const Outcome fresh = outcomeOf(read(freshRecord, freshValues), freshRecord, freshValues);
    ASSERT_EQ(with, fresh) << "line " << i << ": '" << line << "'";
  }
}

// ---------------------------------------------------------------------------
// One field's texts in a row

struct TextRun {
  const char* what;
  std::vector<std::string> epochDays;  // texts of the epoch day, line after line
};

const TextRun kRuns[] = {
    {"a repeated text", {"9.00", "9.00", "9.00"}},
    {"a failing text between two equal ones", {"9.00", "9E99", "9.00"}},
    {"a failing text repeated", {"9E99", "9E99", "1.5%", "1.5%", "9E99"}},
    {"a failing text after a success, then another text", {"9.00", "9E99", "7.25", "9.00"}},
    {"texts that differ in one byte", {"9.00", "9.01", "9,00", "9.00", " 9.0", "9.00"}},
    {"a text cut short by the end of the line, then the full one", {"9.", "9.00", "9.", "9.00"}},
    {"bytes no number has", {"\x01\x02\x03\x04", "\xFF\xFF\xFF\xFF", std::string(4, '\0'), "9.00"}},
};

TEST(FieldMemo, RunsOfOneField) {
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.what);
    std::vector<std::string> lines;
    for (const std::string& text : run.epochDays) {
      // A line that ends inside the field when the text is shorter.
      LineBuilder b(text.size() == 4 ? kLastAsteroidColumn : 55);
      b.at(48, "2022").at(53, "08").at(56, text);
      if (text.size() == 4) b.at(70, "2.7666190").at(123, "0.120");
      lines.push_back(b.line());
    }
    expectMemoChangesNothing(lines, false);
    expectMemoChangesNothing(lines, true);
  }
}

// The memo remembers a full-width text that gave a value, and nothing else.
TEST(FieldMemo, RemembersOnlyValuesGiven) {
  LineValues v;
  OrbitRecord r;
  readAsteroidFields(LineBuilder().at(48, "2022 08 9.00").at(123, "0.120").line(), r, v);
  ASSERT_NE(v.memo.epochDay.find("9.00"), nullptr);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(*v.memo.epochDay.find("9.00")), std::bit_cast<std::uint32_t>(9.0f));
  EXPECT_NE(v.memo.epochYear.find("2022"), nullptr);
  EXPECT_NE(v.memo.epochMonth.find("08"), nullptr);
  EXPECT_NE(v.memo.copiedSingle2.find("0.120"), nullptr);
  EXPECT_EQ(v.memo.epochDay.find("9.0"), nullptr);  // another text

  EXPECT_EQ(support::failureOf([&] { readAsteroidFields(LineBuilder().at(48, "2022 08 9E99").line(), r, v); }),
            FailureKind::Overflow);
  EXPECT_EQ(v.memo.epochDay.find("9E99"), nullptr);
  EXPECT_NE(v.memo.epochDay.find("9.00"), nullptr);  // left as it was

  readAsteroidFields(LineBuilder(57).at(48, "2022 08 9.").line(), r, v);  // the day cut short
  EXPECT_EQ(v.memo.epochDay.find("9."), nullptr);
  EXPECT_NE(v.memo.epochDay.find("9.00"), nullptr);
}

// A slot holding nothing, and one poisoned with all bits set, find nothing,
// not even the text of their bytes. The poisoned one is the state in which
// fuzz_convert_line's dirty run converts every line.
TEST(FieldMemo, EmptyAndPoisonedSlotsFindNothing) {
  FieldMemo memo{};
  EXPECT_EQ(memo.epochDay.find(std::string_view("\0\0\0\0", 4)), nullptr);
  std::memset(static_cast<void*>(&memo), 0xFF, sizeof memo);
  EXPECT_EQ(memo.epochDay.find("\xFF\xFF\xFF\xFF"), nullptr);
  EXPECT_EQ(memo.copiedSingle2.find("\xFF\xFF\xFF\xFF\xFF"), nullptr);
}

// The epoch's Julian Day is taken from the memo only for the same three
// singles, bit for bit.
TEST(FieldMemo, EpochJulianDayForTheSameEpochOnly) {
  LineValues v;
  OrbitRecord r;
  convertLine(LineBuilder().at(48, "2022 08 9.00").at(70, "2.7666190").line(), r, v);
  const EpochMemo& memo = v.memo.epochJulianDay;
  ASSERT_NE(memo.find(9.0f, 8.0f, 2022.0f), nullptr);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(*memo.find(9.0f, 8.0f, 2022.0f)),
            std::bit_cast<std::uint64_t>(julianDayFromDate(9.0f, 8.0f, 2022.0f)));
  EXPECT_EQ(memo.find(9.0f, 8.0f, 2021.0f), nullptr);
  EXPECT_EQ(memo.find(9.0f, 7.0f, 2022.0f), nullptr);
  EXPECT_EQ(memo.find(std::nextafter(9.0f, 10.0f), 8.0f, 2022.0f), nullptr);

  // Day 0 and day -0 give the same Julian Day almost everywhere; the memo
  // compares bits and tells them apart all the same.
  EpochMemo zero;
  zero.remember(0.0f, 1.0f, 2000.0f, 1.0);
  EXPECT_NE(zero.find(0.0f, 1.0f, 2000.0f), nullptr);
  EXPECT_EQ(zero.find(-0.0f, 1.0f, 2000.0f), nullptr);
}

// ---------------------------------------------------------------------------
// Whole lists

TEST(FieldMemo, TheFixtureList) { expectMemoChangesNothing(support::fixtureLines(7098), true); }

// Lines of the fixture list changed at random (a fixed seed): random bytes
// in random columns, mostly in the remembered fields; the previous line's
// texts of those fields copied in; failing texts (an overflow held as single,
// a rejected suffix) set in; and lines cut short inside those fields.
TEST(FieldMemo, MutatedLines) {
  const std::vector<std::string> base = support::fixtureLines(2000);
  const AsteroidField remembered[] = {AsteroidField::epochYear, AsteroidField::epochMonth, AsteroidField::epochDay,
                                      AsteroidField::copiedSingle2};
  const char* const failing[] = {"9E99", "4E38", "1.5%", "%", "1E2&", "9D99"};
  const char alphabet[] = " 0123456789.,+-eEdD%&#!H\t\r";
  std::mt19937 random(14);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };

  std::vector<std::string> lines;
  std::string previous = base[0];
  for (std::size_t i = 0; i < 20000; ++i) {
    std::string line = base[pick(base.size())];
    const std::size_t changes = pick(4);
    for (std::size_t c = 0; c < changes; ++c) {
      const FieldColumns& columns = columnsOf(remembered[pick(std::size(remembered))]);
      switch (pick(5)) {
        case 0:  // any byte anywhere in the line
          line[pick(line.size())] = static_cast<char>(random());
          break;
        case 1:  // a character of numbers in a remembered field
          line[columns.firstColumn - 1 + pick(columns.width)] = alphabet[pick(sizeof alphabet - 1)];
          break;
        case 2:  // the previous line's text of the field
        case 3:
          line.replace(columns.firstColumn - 1, columns.width, previous, columns.firstColumn - 1, columns.width);
          break;
        case 4: {  // a failing text, right-aligned in the field
          std::string text = failing[pick(std::size(failing))];
          if (text.size() <= columns.width) {
            text.insert(0, columns.width - text.size(), ' ');
            line.replace(columns.firstColumn - 1, columns.width, text);
          }
          break;
        }
      }
    }
    if (pick(8) == 0) {  // the line cut short inside a remembered field
      const FieldColumns& columns = columnsOf(remembered[pick(std::size(remembered))]);
      line.resize(columns.firstColumn - 1 + pick(columns.width));
    }
    lines.push_back(line);
    if (line.size() >= kLastAsteroidColumn) previous = line;
  }
  expectMemoChangesNothing(lines, true);
}

}  // namespace
}  // namespace orbitrax
