// julianDayFromDate and dateFromJulianDay, bit for bit.
//
// Expected Julian Days and hours are written as bit patterns (hex float
// literals, single bits as integers). The non-obvious ones were obtained from
// an independent model of the routines in exact rational arithmetic, with
// explicit rounding to 64 bits per operation and to 53 or 24 bits per store;
// the others are whole or half days, exact by construction.
//
// Every test runs twice: on the stepwise paths alone (the reference), and on
// the routines as the converter calls them, which take the whole-number
// paths wherever their domains allow.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.hpp"
#include "conversion/julian_day.hpp"
#include "support/bits.hpp"
#include "support/failures.hpp"

namespace orbitrax {
namespace {

using support::bitsOf;

struct Paths {
  const char* name;
  double (*julianDayFromDate)(float day, float month, float year);
  CalendarDate (*dateFromJulianDay)(double julianDay);
};

const Paths kStepwise{"stepwise", julianDayFromDateStepwise, dateFromJulianDayStepwise};
const Paths kChosen{"chosen", julianDayFromDate, dateFromJulianDay};

std::string pathName(const testing::TestParamInfo<Paths>& info) { return info.param.name; }
void PrintTo(const Paths& paths, std::ostream* os) { *os << paths.name; }

class JulianDayFromDate : public testing::TestWithParam<Paths> {
 protected:
  double convert(float day, float month, float year) const { return GetParam().julianDayFromDate(day, month, year); }
};
class DateFromJulianDay : public testing::TestWithParam<Paths> {};
class JulianDayLongRange : public testing::TestWithParam<Paths> {};

// ---------------------------------------------------------------------------
// Date -> Julian Day

struct DateToDayRow {
  const char* what;
  float day, month, year;
  double julianDay;  // expected, compared bit for bit
};

const DateToDayRow kDateToDay[] = {
    {"1 Jan 2000", 1.0f, 1.0f, 2000.0f, 0x1.2b42c4p+21},                 // 2451544.5
    {"day 1.5: the fraction passes straight in", 1.5f, 1.0f, 2000.0f, 0x1.2b42c8p+21},  // 2451545.0
    {"day 1.1f: single fraction kept exactly", 1.1f, 1.0f, 2000.0f, 0x1.2b42c4ccccd00p+21},
    {"15 Oct 1582: G == 1582.1015, Gregorian", 15.0f, 10.0f, 1582.0f, 0x1.18a8c4p+21},  // 2299160.5
    {"4 Oct 1582: one day less", 4.0f, 10.0f, 1582.0f, 0x1.18a8bcp+21},  // 2299159.5
    {"5 Oct 1582: Julian, same as 15 Oct", 5.0f, 10.0f, 1582.0f, 0x1.18a8c4p+21},
    {"14 Oct 1582: nine more than 15 Oct", 14.0f, 10.0f, 1582.0f, 0x1.18a90cp+21},  // 2299169.5
    {"14.99 Oct 1582: G below the threshold", 14.99f, 10.0f, 1582.0f, 0x1.18a913eb85000p+21},
    {"0/0/0: Jan/Feb adjustment, no correction", 0.0f, 0.0f, 0.0f, 0x1.a42c18p+20},  // 1721025.5
    {"1 Jan -4712 at 0 h", 1.0f, 1.0f, -4712.0f, -0.5},
    {"31 Dec 32767", 31.0f, 12.0f, 32767.0f, 0x1.a1c3d9p+23},  // 13689324.5
    {"1 Jan 32768", 1.0f, 1.0f, 32768.0f, 0x1.a1c3dbp+23},     // 13689325.5
};

TEST_P(JulianDayFromDate, EdgeCases) {
  for (const auto& row : kDateToDay) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(bitsOf(convert(row.day, row.month, row.year)), bitsOf(row.julianDay));
  }
}

// ---------------------------------------------------------------------------
// Julian Day -> date

struct DayToDateRow {
  const char* what;
  double julianDay;
  std::int16_t wholeDay;
  std::uint32_t hoursBits;
  std::int16_t month, year;
};

constexpr std::uint32_t kZeroHours = 0x00000000;   // +0.0f
constexpr std::uint32_t kTwelveHours = 0x41400000;  // 12.0f
constexpr std::uint32_t kTwentyFourHours = 0x41C00000;  // 24.0f

const DayToDateRow kDayToDate[] = {
    {"2299161 - 0.5: first Gregorian day", 2299160.5, 15, kZeroHours, 10, 1582},
    {"one day less: 4 Oct 1582", 2299159.5, 4, kZeroHours, 10, 1582},
    {"noon (fraction 0)", 2451545.0, 1, kTwelveHours, 1, 2000},
    {"midnight (fraction 0.5)", 2451544.5, 1, kZeroHours, 1, 2000},
    {"the Julian Day of 0/0/0", 1721025.5, 30, kZeroHours, 11, -1},
    {"JD -1: Z = -0, F = -0.5, V = 0.5", -1.0, 0, kTwelveHours, 1, -4712},
    {"JD -10.3: Z = -9, F = -0.8", -10.3, 22, 0x4099999A /* 4.8f */, 12, -4713},
    {"JD -0.5: T = 0", -0.5, 1, kZeroHours, 1, -4712},
    {"JD 0", 0.0, 1, kTwelveHours, 1, -4712},
    {"JD -1.5: T whole, F = 0", -1.5, 31, kZeroHours, 12, -4713},
    {"JD -2000.5: before -0.5, trunc toward zero", -2000.5, -20, kZeroHours, -4, -4716},
    {"JD -1e7: negative fields as they come", -1.0e7, -31, 0xC1400000 /* -12.0f */, -4, -32089},
    // Less than half a single step of the hours (2^-20 h) before midnight:
    // hours round to 24 and the day is not carried.
    {"24 hours: 2451545.5 - 1e-8", 2451545.5 - 1e-8, 1, kTwentyFourHours, 1, 2000},
    {"just under: 2451545.5 - 1e-7", 2451545.5 - 1e-7, 1, 0x41BFFFFF, 1, 2000},
    {"last day of 32767, 0 h", 0x1.a1c3d9p+23, 31, kZeroHours, 12, 32767},
    {"last double before 1 Jan 32768", 0x1.a1c3dafffffffp+23, 31, kTwentyFourHours, 12, 32767},
};

// Every field of the date of a row's Julian Day, the hours bit for bit.
void expectDateOf(const Paths& paths, const DayToDateRow& row) {
  const CalendarDate d = paths.dateFromJulianDay(row.julianDay);
  EXPECT_EQ(d.wholeDay, row.wholeDay);
  EXPECT_EQ(bitsOf(d.hours), row.hoursBits);
  EXPECT_EQ(d.month, row.month);
  EXPECT_EQ(d.year, row.year);
}

TEST_P(DateFromJulianDay, EdgeCases) {
  for (const auto& row : kDayToDate) {
    SCOPED_TRACE(row.what);
    expectDateOf(GetParam(), row);
  }
}

std::optional<FailureKind> failureOf(const Paths& paths, double julianDay) {
  return support::failureOf(paths.dateFromJulianDay, julianDay);
}

// From 1 Jan 32768 (JD 13689325.5) on, the year conversion overflows. Month
// (E - 1 or E - 13) and whole day are in range there, so it is the year.
TEST_P(DateFromJulianDay, FirstDayOf32768OverflowsAtTheYear) {
  EXPECT_EQ(failureOf(GetParam(), 0x1.a1c3dbp+23), FailureKind::Overflow);
  EXPECT_EQ(failureOf(GetParam(), 0x1.a1c3dbp+23 + 0.25), FailureKind::Overflow);
  EXPECT_EQ(failureOf(GetParam(), 0x1.a1c3dbp+23 + 400.0), FailureKind::Overflow);
  EXPECT_EQ(failureOf(GetParam(), 1.0e9), FailureKind::Overflow);
  EXPECT_EQ(failureOf(GetParam(), -1.2e7), FailureKind::Overflow);
}

// Order month, year, whole day. A case where only the month (or only the
// whole day) overflows does not exist: with |C| small enough for the year to
// fit (|C| < 37484), C = trunc((B - 122.1) / 365.25) bounds B - D to about
// (-244, 489), so E lies in -7..16 and V in about -250..500. Both leave the
// 16-bit range only when C, and so the year, is far out of range, where the
// double stores of C and D lose whole days. There both conversions would
// fail and the month runs first. All three conversions raise the same kind
// (Overflow) and the failure's address cannot tell them apart reliably (the
// compiler may merge the raising calls), so the order is argued here and the
// outcome checked: the rows below are Julian Days for which the exact model
// gives E = -4599249295111 (JD 1e30) and E = 4.86e282 (JD -1e300), month and
// year both far out of range, and one where only the year is (JD 1e300,
// E = 0).
TEST_P(DateFromJulianDay, MonthAndYearBothOutOfRangeRaiseOverflow) {
  EXPECT_EQ(failureOf(GetParam(), 1.0e30), FailureKind::Overflow);    // month and year
  EXPECT_EQ(failureOf(GetParam(), -1.0e300), FailureKind::Overflow);  // month and year
  EXPECT_EQ(failureOf(GetParam(), 1.0e300), FailureKind::Overflow);   // year only
  EXPECT_EQ(failureOf(GetParam(), -1.0e30), FailureKind::Overflow);   // year only
  // At the top of the double range the store of A (step 5 of
  // dateFromJulianDay, about Z + 0.75 alpha)
  // already exceeds it: Overflow again, before any 16-bit conversion.
  EXPECT_EQ(failureOf(GetParam(), 0x1.fffffffffffffp1023), FailureKind::Overflow);
}

// ---------------------------------------------------------------------------
// Fractional values against the exact model: Julian Days whose hours are not
// whole (several within a few 2^-20 h of midnight, either side of the 24-hour
// rounding) and dates with fractional day, month or year. Expected bits from
// the exact rational model described at the top of this file.

const DayToDateRow kDayToDateExactModel[] = {
    {"", 0x1.2b42cbfffffebp+21, 1, 0x41C00000, 1, 2000},
    {"", 0x1.2b42cbfffffd5p+21, 1, 0x41C00000, 1, 2000},
    {"", 0x1.2b42cbfffffc0p+21, 1, 0x41C00000, 1, 2000},
    {"", 0x1.2b42cbfffffaap+21, 1, 0x41BFFFFF, 1, 2000},
    {"", 0x1.2b42cbfffff95p+21, 1, 0x41BFFFFF, 1, 2000},
    {"", 0x1.2c4b00fcd6e9cp+21, 24, 0x416F684C, 2, 2023},
    {"", 0x1.18a8c3fffffffp+21, 4, 0x41C00000, 10, 1582},
    {"", 0x1.18a8c40000001p+21, 15, 0x32400000, 10, 1582},
    {"", 0x1.2d644c71bef4ap+20, 18, 0x40D553CE, 11, -1333},
    {"", 0x1.a1c3da8000000p+23, 31, 0x41900000, 12, 32767},
    {"", -0x1.0000000000000p-2, 1, 0x40C00000, 1, -4712},
    {"", -0x1.8000000000000p-1, 0, 0x41900000, 1, -4712},
    {"", -0x1.34a449ba5e354p+10, 14, 0x41B322D1, 8, -4716},
    {"", -0x1.312cff999999ap+22, -29, 0xC119999A, -1, -18400},
    {"", 0x1.6e3602aaaaaabp+21, 15, 0x41A00000, 8, 3501},
    {"", 0x1.fc0abffffffdep+17, 29, 0x41C00000, 2, -4000},
    {"", 0x1.47f8b1fffff95p+22, 31, 0x41BFFFFF, 12, 9999},
};

TEST_P(DateFromJulianDay, AgreesWithTheExactModel) {
  for (const auto& row : kDayToDateExactModel) {
    SCOPED_TRACE(row.julianDay);
    expectDateOf(GetParam(), row);
  }
}

const DateToDayRow kDateToDayExactModel[] = {
    {"", 0x1.19999a0000000p+0f, 0x1.0000000000000p+0f, 0x1.f400000000000p+10f, 0x1.2b42c4ccccd00p+21},
    {"", 0x1.fffbe80000000p+4f, 0x1.8000000000000p+3f, 0x1.f3c0000000000p+10f, 0x1.2b42c3fdf4000p+21},
    {"", 0x1.f000000000000p+3f, 0x1.4000000000000p+3f, 0x1.8b80000000000p+10f, 0x1.18a8c80000000p+21},
    {"", 0x1.dffffe0000000p+3f, 0x1.4000000000000p+3f, 0x1.8b80000000000p+10f, 0x1.18a913ffff800p+21},
    {"", 0x1.d400000000000p+4f, 0x1.0000000000000p+1f, 0x1.fa00000000000p+10f, 0x1.2c568e0000000p+21},
    {"", 0x1.d400000000000p+4f, 0x1.0000000000000p+1f, 0x1.db00000000000p+10f, 0x1.26cf3e0000000p+21},
    {"", 0x1.f7ceda0000000p-4f, 0x1.8000000000000p+1f, -0x1.f400000000000p+11f, 0x1.fc0a4fbe76d00p+17},
    {"", 0x1.0000000000000p+0f, 0x1.a000000000000p+3f, 0x1.f400000000000p+10f, 0x1.2b4e340000000p+21},
    {"", 0x1.0000000000000p+0f, 0x1.d000000000000p+3f, 0x1.f400000000000p+10f, 0x1.2b4fa40000000p+21},
    {"", -0x1.d9999a0000000p+1f, -0x1.0000000000000p+1f, 0x1.9000000000000p+6f, 0x1.ad12dcccccc00p+20},
    {"", 0x1.ce66660000000p+4f, 0x1.4000000000000p+1f, 0x1.f410000000000p+10f, 0x1.2b47e33333000p+21},
    {"", 0x1.ad7f2a0000000p-24f, 0x1.8000000000000p+1f, 0x1.3878000000000p+13f, 0x1.47f3e6000006bp+22},
    {"", 0x1.6d40000000000p+8f, 0x1.0000000000000p+0f, 0x1.f400000000000p+10f, 0x1.2b4e260000000p+21},
    {"", 0x1.0000000000000p+0f, 0x1.0000000000000p+0f, -0x1.d4c0000000000p+14f, -0x1.19dfb50000000p+23},
    {"", 0x1.f000000000000p+4f, 0x1.8000000000000p+3f, 0x1.fffe000000000p+14f, 0x1.a1c5470000000p+23},
};

TEST_P(JulianDayFromDate, AgreesWithTheExactModel) {
  for (const auto& row : kDateToDayExactModel) {
    SCOPED_TRACE(testing::Message() << row.day << " " << row.month << " " << row.year);
    EXPECT_EQ(bitsOf(convert(row.day, row.month, row.year)), bitsOf(row.julianDay));
  }
}

// ---------------------------------------------------------------------------
// Long-range check against plain integer arithmetic.

struct Ymd {
  int year, month, day;
  friend bool operator==(const Ymd&, const Ymd&) = default;
};

constexpr bool isLeap(int year, bool gregorian) {
  if (year % 4 != 0) return false;
  return !gregorian || year % 100 != 0 || year % 400 == 0;
}

constexpr int daysInMonth(int year, int month, bool gregorian) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year, gregorian) ? 29 : kDays[month - 1];
}

constexpr bool isGregorianDate(const Ymd& d) {
  if (d.year != 1582) return d.year > 1582;
  if (d.month != 10) return d.month > 10;
  return d.day >= 15;
}

// Julian Day Number (the JD at noon) by the integer formulas of Fliegel and
// Van Flandern, valid for year + 4800 >= 0 (C++ division truncates).
constexpr long julianDayNumber(const Ymd& d, bool gregorian) {
  const long a = (14 - d.month) / 12;
  const long y = d.year + 4800 - a;
  const long m = d.month + 12 * a - 3;
  const long base = d.day + (153 * m + 2) / 5 + 365 * y + y / 4;
  return gregorian ? base - y / 100 + y / 400 - 32045 : base - 32083;
}

static_assert(julianDayNumber({-4712, 1, 1}, false) == 0);
static_assert(julianDayNumber({1582, 10, 4}, false) == 2299160);
static_assert(julianDayNumber({1582, 10, 15}, true) == 2299161);
static_assert(julianDayNumber({2000, 1, 1}, true) == 2451545);

constexpr Ymd kRangeFirst{-4000, 3, 1};
constexpr Ymd kRangeLast{9999, 12, 31};

// Exceptions to the round trip, stated as data.
//
// (a) Julian Days before -0.5 (dateFromJulianDay's truncation toward zero
//     makes them come out as shown in kDayToDate, not as dates): the range
//     starts well after, so there are none in it.
static_assert(julianDayNumber(kRangeFirst, false) - 0.5 > -0.5);
//
// (b) The ten days the reform skipped are not days of the mixed calendar,
//     so the day-by-day walk below goes from 4 to 15 October 1582. As inputs
//     they count as Julian-calendar dates (the switch compares G with
//     1582.1015), and their Julian Days read back as the Gregorian dates
//     ten days later.
struct SkippedDay {
  float day;
  double julianDay;       // Julian-calendar Julian Day at 0 h
  std::int16_t readBack;  // day of October 1582 that dateFromJulianDay gives
};
const SkippedDay kSkippedDays[] = {
    {5.0f, 2299160.5, 15},  {6.0f, 2299161.5, 16},  {7.0f, 2299162.5, 17},
    {8.0f, 2299163.5, 18},  {9.0f, 2299164.5, 19},  {10.0f, 2299165.5, 20},
    {11.0f, 2299166.5, 21}, {12.0f, 2299167.5, 22}, {13.0f, 2299168.5, 23},
    {14.0f, 2299169.5, 24},
};

TEST_P(JulianDayLongRange, SkippedDaysOfOctober1582) {
  for (const auto& s : kSkippedDays) {
    SCOPED_TRACE(s.day);
    EXPECT_EQ(static_cast<double>(julianDayNumber({1582, 10, static_cast<int>(s.day)}, false)) - 0.5,
              s.julianDay);
    EXPECT_EQ(bitsOf(GetParam().julianDayFromDate(s.day, 10.0f, 1582.0f)), bitsOf(s.julianDay));
    const CalendarDate d = GetParam().dateFromJulianDay(s.julianDay);
    EXPECT_EQ(d.wholeDay, s.readBack);
    EXPECT_EQ(bitsOf(d.hours), kZeroHours);
    EXPECT_EQ(d.month, 10);
    EXPECT_EQ(d.year, 1582);
  }
}

Ymd nextDay(Ymd d) {
  if (d == Ymd{1582, 10, 4}) return {1582, 10, 15};  // exception (b)
  if (++d.day > daysInMonth(d.year, d.month, isGregorianDate(d))) {
    d.day = 1;
    if (++d.month > 12) {
      d.month = 1;
      ++d.year;
    }
  }
  return d;
}

// Walks every day of [first, last] (both in the range), counting the Julian
// Day up by one per day and checking it against the closed formula as well.
// Stops at the first mismatch of each kind to keep the output short.
void checkDays(const Paths& paths, Ymd first, Ymd last) {
  Ymd d = first;
  long jdn = julianDayNumber(d, isGregorianDate(d));
  long days = 0;
  for (;; d = nextDay(d), ++jdn, ++days) {
    ASSERT_EQ(jdn, julianDayNumber(d, isGregorianDate(d)))
        << d.year << "-" << d.month << "-" << d.day;
    const double expected = static_cast<double>(jdn) - 0.5;  // 0 h, exact
    const double got = paths.julianDayFromDate(static_cast<float>(d.day), static_cast<float>(d.month),
                                               static_cast<float>(d.year));
    ASSERT_EQ(bitsOf(got), bitsOf(expected)) << d.year << "-" << d.month << "-" << d.day;
    const CalendarDate back = paths.dateFromJulianDay(expected);
    ASSERT_TRUE(back.year == d.year && back.month == d.month && back.wholeDay == d.day &&
                bitsOf(back.hours) == kZeroHours)
        << d.year << "-" << d.month << "-" << d.day << " came back as " << back.year << "-"
        << back.month << "-" << back.wholeDay << " " << back.hours << " h";
    if (d == last) break;
  }
  EXPECT_GT(days, 0);
}

// The range split into pieces that together cover it without gaps, so that
// ctest can run them side by side.
TEST_P(JulianDayLongRange, From4000BC) { checkDays(GetParam(), kRangeFirst, {-2251, 12, 31}); }
TEST_P(JulianDayLongRange, From2250BC) { checkDays(GetParam(), {-2250, 1, 1}, {-501, 12, 31}); }
TEST_P(JulianDayLongRange, From500BC) { checkDays(GetParam(), {-500, 1, 1}, {999, 12, 31}); }
TEST_P(JulianDayLongRange, From1000toReform) { checkDays(GetParam(), {1000, 1, 1}, {1582, 10, 4}); }
TEST_P(JulianDayLongRange, FromReformTo3000) { checkDays(GetParam(), {1582, 10, 15}, {2999, 12, 31}); }
TEST_P(JulianDayLongRange, From3000) { checkDays(GetParam(), {3000, 1, 1}, {4999, 12, 31}); }
TEST_P(JulianDayLongRange, From5000) { checkDays(GetParam(), {5000, 1, 1}, {7499, 12, 31}); }
TEST_P(JulianDayLongRange, From7500) { checkDays(GetParam(), {7500, 1, 1}, kRangeLast); }

INSTANTIATE_TEST_SUITE_P(Paths, JulianDayFromDate, testing::Values(kStepwise, kChosen), pathName);
INSTANTIATE_TEST_SUITE_P(Paths, DateFromJulianDay, testing::Values(kStepwise, kChosen), pathName);
INSTANTIATE_TEST_SUITE_P(Paths, JulianDayLongRange, testing::Values(kStepwise, kChosen), pathName);

}  // namespace
}  // namespace orbitrax
