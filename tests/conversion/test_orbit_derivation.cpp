// Orbit derivation on whole lines. Expected bit patterns come from the
// exact-rational reference model in tests/reference/orbit_model.py, not from
// this code.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/failure.hpp"
#include "conversion/asteroid_columns.hpp"
#include "conversion/line_conversion.hpp"
#include "support/asteroid_lines.hpp"
#include "support/bits.hpp"
#include "support/failures.hpp"

namespace orbitrax {
namespace {

using support::bitsOf;

// The fields by the short names of the rows below.
const std::map<std::string, AsteroidField> kFieldOf = {
    {"year", AsteroidField::epochYear},      {"month", AsteroidField::epochMonth},
    {"day", AsteroidField::epochDay},        {"M", AsteroidField::meanAnomaly},
    {"a", AsteroidField::semiMajorAxis},     {"e", AsteroidField::eccentricity},
    {"c1", AsteroidField::copiedDouble1},    {"c2", AsteroidField::copiedDouble2},
    {"c3", AsteroidField::copiedDouble3},    {"s1", AsteroidField::copiedSingle1},
    {"s2", AsteroidField::copiedSingle2},
};

// A 127-column line named "Test line", epoch 2022-08-09.0, with each field
// right-aligned in its columns; `fields` overrides the defaults.
std::string makeLine(const std::map<std::string, std::string>& fields) {
  std::map<std::string, std::string> all = {{"year", "2022"}, {"month", "08"}, {"day", "9.00"}, {"M", "0"},
                                            {"a", "1"},       {"e", "0.1"},    {"c1", "1"},     {"c2", "2"},
                                            {"c3", "3"},      {"s1", "4"},     {"s2", "0.15"}};
  for (const auto& [k, v] : fields) all[k] = v;
  support::LineBuilder line;
  line.at(1, "Test line");
  for (const auto& [k, v] : all) line.right(kFieldOf.at(k), v);
  return line.line();
}

struct DerivedCase {
  const char* name;
  std::map<std::string, std::string> fields;
  int isElliptic;
  std::uint64_t periodYears;
  std::uint64_t perihelionDistance;
  std::uint64_t perihelionDay;
  int perihelionMonth;
  int perihelionYear;
};

const DerivedCase kDerivedCases[] = {
    // 1 - e and the product stay extended: q is the double nearest 2.484,
    // one ulp below the all-double (1 - e) * a.
    {"PerihelionDistanceStaysExtended", {{"M", "10"}, {"a", "2.7"}, {"e", "0.08"}}, 1, 0x4011BF07ACD5394EULL, 0x4003DF3B645A1CACULL, 0x4038FC937C000000ULL, 6, 2022},
    // a = 1: period 1, n = k; M = 150 and M = 200 one period apart.
    {"UnitAxisBeforeEpoch", {{"M", "150"}, {"a", "1"}, {"e", "0.1"}}, 1, 0x3FF0000000000000ULL, 0x3FECCCCCCCCCCCCDULL, 0x40239E8742AAAAABULL, 3, 2022},
    {"UnitAxisAfterEpoch", {{"M", "200"}, {"a", "1"}, {"e", "0.1"}}, 1, 0x3FF0000000000000ULL, 0x3FECCCCCCCCCCCCDULL, 0x4032561E3D555555ULL, 1, 2023},
    // M = 180 takes the passage before the epoch; just above, the one after.
    {"AnomalyExactly180", {{"M", "180"}, {"a", "1"}, {"e", "0.1"}}, 1, 0x3FF0000000000000ULL, 0x3FECCCCCCCCCCCCDULL, 0x401D7C77D2AAAAABULL, 2, 2022},
    {"AnomalyJustAbove180", {{"M", "180.0001"}, {"a", "1"}, {"e", "0.1"}}, 1, 0x3FF0000000000000ULL, 0x3FECCCCCCCCCCCCDULL, 0x401E836D7D555555ULL, 2, 2023},
    {"NegativeAnomaly", {{"M", "-30"}, {"a", "1"}, {"e", "0.1"}}, 1, 0x3FF0000000000000ULL, 0x3FECCCCCCCCCCCCDULL, 0x4020E04B59555555ULL, 9, 2022},
    {"ParabolicEccentricity", {{"M", "10"}, {"a", "2"}, {"e", "1"}}, 0, 0x4006A09E667F3BCDULL, 0x0000000000000000ULL, 0x40269AFC84AAAAABULL, 7, 2022},
    {"HyperbolicEccentricity", {{"M", "10"}, {"a", "2"}, {"e", "1.5"}}, 0, 0x4006A09E667F3BCDULL, 0xBFF0000000000000ULL, 0x40269AFC84AAAAABULL, 7, 2022},
    // Passage about 7900 years before the epoch, before Julian Day -0.5:
    // negative whole day, hours, month and year are stored as they come.
    {"PassageBeforeJulianDayZero", {{"M", "90"}, {"a", "1000"}, {"e", "0.1"}}, 1, 0x40DEE1B1B3D78C7AULL, 0x408C200000000000ULL, 0xC020A62553555555ULL, -2, -5882},
    // The passage falls 1.2 ms before midnight: hours round to 24.0 as a
    // single, wholeDay keeps 21, and perihelionDay is exactly 22.
    {"HoursRoundToTwentyFour", {{"M", "347.1871"}, {"a", "1"}, {"e", "0.1"}}, 1, 0x3FF0000000000000ULL, 0x3FECCCCCCCCCCCCDULL, 0x4036000000000000ULL, 8, 2022},
    {"CeresLine", {{"M", "334.3272"}, {"a", "2.7666190"}, {"e", "0.078636"}}, 1, 0x40126833F65BDE9AULL, 0x4004647B384BA5ECULL, 0x401B75FC85555555ULL, 12, 2022},
};

TEST(OrbitDerivation, DerivedFieldsBitForBit) {
  for (const auto& c : kDerivedCases) {
    SCOPED_TRACE(c.name);
    OrbitRecord record;
    LineValues values;
    convertLine(makeLine(c.fields), record, values);
    EXPECT_EQ(record.isElliptic, c.isElliptic);
    EXPECT_EQ(bitsOf(record.periodYears), c.periodYears);
    EXPECT_EQ(bitsOf(record.perihelionDistance), c.perihelionDistance);
    EXPECT_EQ(bitsOf(record.perihelionDay), c.perihelionDay);
    EXPECT_EQ(record.perihelionMonth, c.perihelionMonth);
    EXPECT_EQ(record.perihelionYear, c.perihelionYear);
    EXPECT_EQ(record.kindCode[0], 'T');
    EXPECT_EQ(record.referenceYear, 2000);
  }
}

// A line that converts fills every field of the record anew: nothing of a
// previous line's record survives.
TEST(OrbitDerivation, EveryFieldSetAnewOnEachLine) {
  OrbitRecord first;
  OrbitRecord reused;
  LineValues values;
  convertLine(makeLine({{"M", "200"}, {"a", "1000"}, {"e", "1.5"}, {"c1", "9"}}), reused, values);
  const std::string line = makeLine({{"M", "10"}, {"a", "2.7"}, {"e", "0.08"}});
  convertLine(line, first, values);
  convertLine(line, reused, values);
  EncodedRecord a;
  EncodedRecord b;
  encodeRecord(first, a);
  encodeRecord(reused, b);
  EXPECT_EQ(a, b);
}

struct FaultCase {
  const char* name;
  std::string line;
  FailureKind kind;
};

TEST(OrbitDerivation, FaultsRaiseTheirKind) {
  const FaultCase cases[] = {
      {"ZeroAxis", makeLine({{"a", "0"}}), FailureKind::DivisionByZero},
      {"NegativeZeroAxis", makeLine({{"a", "-1E-400"}}), FailureKind::DivisionByZero},
      {"NegativeAxis", makeLine({{"a", "-1"}}), FailureKind::IllegalFunctionCall},
      {"PeriodBeyondDoubleRange", makeLine({{"a", "1E206"}}), FailureKind::Overflow},
      {"MotionBeyondDoubleRange", makeLine({{"a", "1E-207"}}), FailureKind::Overflow},
      {"PassageYearOutOfRange", makeLine({{"M", "90"}, {"a", "100000"}}), FailureKind::Overflow},
      {"LineOfBlanks", std::string(127, ' '), FailureKind::DivisionByZero},
      {"TitleLine", "Name                         Epoch     M        a", FailureKind::DivisionByZero},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OrbitRecord record;
    LineValues values;
    EXPECT_EQ(support::failureOf([&] { convertLine(c.line, record, values); }), c.kind);
  }
}

// Physical sanity on real data: the line's a has 7 decimals and e 6, so the
// derived values can agree with the published ones only to about that.
// The period of sqrt(a^3) counts years of 360/k days, so the published
// period (Julian years) is converted first.
TEST(OrbitDerivation, AgreesWithPublishedValuesForTheFirstFour) {
  struct Published { const char* prefix; double q; double periodJulianYears; };
  const Published published[] = {
      {"1 Ceres ", 2.549063861972717, 4.60184774356845},
      {"2 Pallas ", 2.132524309770064, 4.60894614473157},
      {"3 Juno ", 1.984724465915206, 4.36393318836476},
      {"4 Vesta ", 2.153183058247678, 3.63014950781103},
  };
  const std::vector<std::string> lines = support::fixtureLines(4);
  for (std::size_t i = 0; i < 4; ++i) {
    const Published& p = published[i];
    SCOPED_TRACE(p.prefix);
    ASSERT_EQ(lines[i].rfind(p.prefix, 0), 0u);
    OrbitRecord record;
    LineValues values;
    convertLine(lines[i], record, values);
    // q = (1 - e) a: e known to 5e-7 and a to 5e-8 give |dq| <= a*5e-7 + 5e-8.
    EXPECT_NEAR(record.perihelionDistance, p.q, values.semiMajorAxis * 5e-7 + 5e-8);
    // P = a^1.5: relative error at most 1.5 * (5e-8 / a) from the rounding
    // of a to 7 decimals.
    const double expectedPeriod = p.periodJulianYears * 365.25 / 365.2568983;
    EXPECT_NEAR(record.periodYears, expectedPeriod, 1.5 * 5e-8 / values.semiMajorAxis * expectedPeriod);
    EXPECT_EQ(record.isElliptic, 1);
  }
}

}  // namespace
}  // namespace orbitrax
