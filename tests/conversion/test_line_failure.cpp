// The words of a line's failure: which field or derivation step, which
// values, which column. Each line fails in convertLine first; the words are
// those of what it left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "common/failure.hpp"
#include "common/text_builder.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_failure.hpp"
#include "support/asteroid_lines.hpp"

namespace orbitrax {
namespace {

using F = AsteroidField;

// A line that converts (epoch 2022-08-09, M 10, a 2.5, e 0.1), with the
// given fields replaced, each text ending at its field's last column.
std::string lineWith(const std::map<F, std::string>& fields) {
  std::map<F, std::string> all = {{F::epochYear, "2022"}, {F::epochMonth, "08"}, {F::epochDay, "9.00"},
                                  {F::meanAnomaly, "10"},  {F::semiMajorAxis, "2.5"}, {F::eccentricity, "0.1"},
                                  {F::copiedDouble1, "1"}, {F::copiedDouble2, "2"},   {F::copiedDouble3, "3"},
                                  {F::copiedSingle1, "4"}, {F::copiedSingle2, "0.15"}};
  for (const auto& [field, text] : fields) all[field] = text;
  support::LineBuilder line;
  line.at(1, "Test line");
  for (const auto& [field, text] : all) line.right(field, text);
  return line.line();
}

struct Described {
  FailureKind kind;
  std::size_t column;
  std::string words;
};

Described describe(const std::string& line) {
  OrbitRecord record;
  LineValues values;
  try {
    convertLine(line, record, values);
  } catch (const Failure& failure) {
    FixedText<512> words;
    const std::size_t column = describeLineFailure(line, values, record, failure.kind, words.builder());
    return {failure.kind, column, std::string(words.view())};
  }
  ADD_FAILURE() << "the line converted: " << line;
  return {};
}

TEST(LineFailure, FieldsByNameColumnsAndText) {
  struct Case {
    std::map<F, std::string> fields;
    std::size_t column;
    const char* words;
  };
  const Case cases[] = {
      {{{F::semiMajorAxis, "1E999"}}, 70, "overflow: semiMajorAxis (columns 70-78) is \"1E999\""},
      {{{F::epochDay, "1.5%"}}, 56, "type mismatch: epochDay (columns 56-59) is \"1.5%\""},
      {{{F::copiedSingle1, "3.5E38"}}, 116, "single-precision overflow: copiedSingle1 (columns 116-121) is \"3.5E38\""},
      {{{F::copiedSingle2, "1E999"}}, 123, "overflow: copiedSingle2 (columns 123-127) is \"1E999\""},
      // The text as the line holds it without the blanks around it, its
      // quote, backslash and bytes beyond ASCII escaped.
      {{{F::meanAnomaly, "1E999\"\\\xE9"}}, 61, "overflow: meanAnomaly (columns 61-68) is \"1E999\\\"\\\\\\xE9\""},
      {{{F::copiedDouble2, "- 2E400 "}}, 98, "overflow: copiedDouble2 (columns 98-105) is \"- 2E400\""},
      {{{F::copiedDouble3, "\t1E999"}}, 107, "overflow: copiedDouble3 (columns 107-114) is \"\\x091E999\""},
      // The first field that fails is the one named.
      {{{F::epochYear, "1E9%"}, {F::semiMajorAxis, "1E999"}}, 48, "type mismatch: epochYear (columns 48-51) is \"1E9%\""},
  };
  for (const auto& c : cases) {
    const Described d = describe(lineWith(c.fields));
    EXPECT_EQ(d.column, c.column) << c.words;
    EXPECT_EQ(d.words, c.words);
  }
}

TEST(LineFailure, DerivationStepsByTheirValues) {
  struct Case {
    std::map<F, std::string> fields;
    FailureKind kind;
    std::size_t column;
    const char* words;
  };
  const Case cases[] = {
      // A zero that a step fails by is told by the text that gave it.
      {{{F::semiMajorAxis, "0"}}, FailureKind::DivisionByZero, 70,
       "division by zero in the orbit derivation: semiMajorAxis (columns 70-78) is \"0\", which reads as 0"},
      {{{F::semiMajorAxis, "x.5775402"}}, FailureKind::DivisionByZero, 70,
       "division by zero in the orbit derivation: semiMajorAxis (columns 70-78) is \"x.5775402\", which reads as 0"},
      {{{F::semiMajorAxis, "a"}}, FailureKind::DivisionByZero, 70,
       "division by zero in the orbit derivation: semiMajorAxis (columns 70-78) is \"a\", which reads as 0"},
      {{{F::semiMajorAxis, ""}}, FailureKind::DivisionByZero, 70,
       "division by zero in the orbit derivation: semiMajorAxis (columns 70-78) is blank, which reads as 0"},
      {{{F::semiMajorAxis, "-1E-400"}}, FailureKind::DivisionByZero, 70,
       "division by zero in the orbit derivation: semiMajorAxis (columns 70-78) is \"-1E-400\", which reads as -0"},
      {{{F::semiMajorAxis, "-2.5"}}, FailureKind::IllegalFunctionCall, 70,
       "square root of a negative number in the orbit derivation: semiMajorAxis is -2.5"},
      {{{F::semiMajorAxis, "4E205"}}, FailureKind::Overflow, 70,
       "overflow in the orbit derivation: periodYears (sqrt(a^3)) exceeds the double range: semiMajorAxis is 4e+205"},
      {{{F::semiMajorAxis, "1E-210"}}, FailureKind::Overflow, 70,
       "overflow in the orbit derivation: meanDailyMotion (k / (sqrt(a) * a)) exceeds the double range: "
       "semiMajorAxis is 1e-210"},
      {{{F::semiMajorAxis, "1E200"}, {F::eccentricity, "-1E110"}}, FailureKind::Overflow, 80,
       "overflow in the orbit derivation: perihelionDistance ((1 - e) * a) exceeds the double range: "
       "eccentricity is -1e+110, semiMajorAxis is 1e+200"},
      {{{F::semiMajorAxis, "1E205"}, {F::meanAnomaly, "200"}}, FailureKind::Overflow, 70,
       "overflow in the orbit derivation: daysSincePerihelion (M / meanDailyMotion) exceeds the double range: "
       "semiMajorAxis is 1e+205, meanAnomaly is 200"},
      {{{F::semiMajorAxis, "1E205"}, {F::meanAnomaly, "1E10"}}, FailureKind::Overflow, 61,
       "overflow in the orbit derivation: daysSincePerihelion (M / meanDailyMotion) exceeds the double range: "
       "meanAnomaly is 1e+10, semiMajorAxis is 1e+205"},
  };
  for (const auto& c : cases) {
    const Described d = describe(lineWith(c.fields));
    EXPECT_EQ(d.kind, c.kind) << c.words;
    EXPECT_EQ(d.column, c.column) << c.words;
    EXPECT_EQ(d.words, c.words);
  }
  // A line of blanks: every field 0.
  const Described blanks = describe(std::string(127, ' '));
  EXPECT_EQ(blanks.column, 70u);
  EXPECT_EQ(blanks.words,
            "division by zero in the orbit derivation: semiMajorAxis (columns 70-78) is blank, which reads as 0");
  // A line that ends before the field, or inside it: put past its end, or
  // at the field with what the line holds of it.
  const std::string whole = lineWith({});
  const Described before = describe(whole.substr(0, 52));
  EXPECT_EQ(before.column, 53u);
  EXPECT_EQ(before.words, "division by zero in the orbit derivation: the line ends at column 52, before semiMajorAxis");
  const Described justBefore = describe(std::string(69, ' '));
  EXPECT_EQ(justBefore.column, 70u);
  EXPECT_EQ(justBefore.words,
            "division by zero in the orbit derivation: the line ends at column 69, before semiMajorAxis");
  const Described inside = describe(std::string(72, ' ') + "0.");
  EXPECT_EQ(inside.column, 70u);
  EXPECT_EQ(inside.words,
            "division by zero in the orbit derivation: semiMajorAxis (columns 70-78) is \"0.\", which reads as 0");
}

// The day of 1 January of a year, 0 h, as a Julian Day, counted with
// integers alone (floor division): by the Julian calendar before the
// reform, the Gregorian after it.
double firstDayOf(std::int64_t year, bool gregorian) {
  const auto floorDiv = [](std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
  const std::int64_t y = year + 4800 - 1;  // January counts as month 13 of the year before
  const std::int64_t m = 13 - 3;
  std::int64_t n = 1 + floorDiv(153 * m + 2, 5) + 365 * y + floorDiv(y, 4);
  n += gregorian ? -floorDiv(y, 100) + floorDiv(y, 400) - 32045 : -32083;
  return static_cast<double>(n) - 0.5;
}

// The year of the day before and of the first day of a year, around the
// 16-bit limits and far beyond them, in both calendars.
TEST(LineFailure, YearOfAJulianDayOnEitherSideOfNewYear) {
  struct Case {
    std::int64_t year;
    bool gregorian;
  };
  const Case cases[] = {
      {2000, true},       {32767, true},       {32768, true},           {1000000, true},
      {-32767, false},    {-32768, false},     {-32769, false},         {-4712, false},
      {-1000000, false},  {1582, false},       {123456789, true},       {-123456789, false},
  };
  for (const auto& c : cases) {
    const double first = firstDayOf(c.year, c.gregorian);
    EXPECT_EQ(yearOfJulianDay(first), static_cast<double>(c.year)) << c.year;
    EXPECT_EQ(yearOfJulianDay(first + 0.25), static_cast<double>(c.year)) << c.year;
    EXPECT_EQ(yearOfJulianDay(first - 0.25), static_cast<double>(c.year - 1)) << c.year;
  }
  EXPECT_EQ(yearOfJulianDay(2299160.5), 1582.0);   // 15 October 1582, the first Gregorian day
  EXPECT_EQ(yearOfJulianDay(2299160.25), 1582.0);  // 4 October, the last Julian one
}

// A passage whose year has no 16 bits: its Julian Day and that year. The
// axis or the anomaly caused it, or an epoch that is itself beyond 16 bits.
TEST(LineFailure, PassageOutsideTheYearRange) {
  struct Case {
    std::map<F, std::string> fields;
    std::size_t column;
    const char* values;
  };
  const Case cases[] = {
      {{{F::semiMajorAxis, "1000000"}, {F::meanAnomaly, "90"}}, 70, "semiMajorAxis is 1e+06, meanAnomaly is 90"},
      {{{F::semiMajorAxis, "2.5"}, {F::meanAnomaly, "1E8"}}, 61, "meanAnomaly is 1e+08, semiMajorAxis is 2.5"},
      {{{F::epochYear, "9E20"}}, 48, "epochYear is 9e+20, semiMajorAxis is 2.5, meanAnomaly is 10"},
  };
  for (const auto& c : cases) {
    const std::string line = lineWith(c.fields);
    OrbitRecord record;
    LineValues values;
    ASSERT_THROW(convertLine(line, record, values), Failure);
    ASSERT_EQ(values.step, ConversionStep::perihelionDate);
    FixedText<512> words;
    EXPECT_EQ(describeLineFailure(line, values, record, FailureKind::Overflow, words.builder()), c.column);
    FixedText<512> expected;
    expected.builder()
        .append("overflow in the orbit derivation: the perihelion passage, Julian Day ")
        .appendNumber(values.perihelionJulianDay)
        .append(", falls in the year ")
        .appendNumber(yearOfJulianDay(values.perihelionJulianDay))
        .append(", outside -32768 to 32767: ")
        .append(c.values);
    EXPECT_EQ(words.view(), expected.view());
    const double year = yearOfJulianDay(values.perihelionJulianDay);
    EXPECT_TRUE(year < -32768.0 || year > 32767.0) << year;
  }
}

}  // namespace
}  // namespace orbitrax
