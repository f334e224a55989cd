#include "conversion/julian_day.hpp"

#include <bit>
#include <cstdint>
#include <optional>

#include "common/failure.hpp"
#include "conversion/extended.hpp"
#include "conversion/integer_bits.hpp"
#include "conversion/recent_days.hpp"

namespace orbitrax {

namespace {

// Widened constants. A double constant is the double nearest to its decimal,
// a single constant the nearest single; both enter the extended format
// exactly.
constexpr Extended dbl(double v) { return Extended(v); }
constexpr Extended sgl(float v) { return Extended(v); }

}  // namespace

double julianDayFromDateStepwise(float day, float month, float year) {
  const Extended dayX(day);
  const Extended monthX(month);
  const Extended yearX(year);

  // 1.
  double b = 0.0;

  // 2. ((month / 100) + year) + (day / 10000).
  const double g = ((monthX / sgl(100.0f)) + yearX + (dayX / sgl(10000.0f))).toDouble();

  // 3.
  double y;
  double m;
  if (monthX > sgl(2.0f)) {
    y = yearX.toDouble();
    m = monthX.toDouble();
  } else {
    y = (yearX + sgl(-1.0f)).toDouble();
    m = (monthX + sgl(12.0f)).toDouble();
  }

  // 4. Gregorian correction.
  if (Extended(g) >= dbl(1582.1015)) {
    const double a = floor(Extended(y) / dbl(100.0)).toDouble();
    const Extended twoMinusA = dbl(2.0) - Extended(a);
    const Extended leapCenturies = floor(Extended(a) / dbl(4.0));
    b = (twoMinusA + leapCenturies).toDouble();
  }

  // 5., 6. P and Q stay extended.
  const Extended p = floor((Extended(y) * dbl(365.25)) + dbl(1722519.0));
  const Extended q = floor((Extended(m) * dbl(30.6001)) + dbl(30.6001));

  // 7. ((P + Q) + day), then (B + (-1524.5)), then the sum.
  const Extended daySum = (p + q) + dayX;
  const Extended offset = Extended(b) + dbl(-1524.5);
  return (daySum + offset).toDouble();
}

CalendarDate dateFromJulianDayStepwise(double julianDay) {
  // 1.-3.
  const double t = (Extended(julianDay) + dbl(0.5)).toDouble();
  const double z = trunc(Extended(t)).toDouble();
  const double f = (Extended(t) - trunc(Extended(t))).toDouble();

  // 4., 5.
  double a = z;
  if (Extended(z) >= dbl(2299161.0)) {
    const double alpha = trunc((Extended(z) + dbl(-1867216.25)) / dbl(36524.25)).toDouble();
    const Extended zPlusOne = Extended(z) + dbl(1.0);
    const Extended alphaTerm = Extended(alpha) - trunc(Extended(alpha) / dbl(4.0));
    a = (zPlusOne + alphaTerm).toDouble();
  }

  // 6.-10.
  const double bb = (Extended(a) + dbl(1524.0)).toDouble();
  const double c = trunc((Extended(bb) + dbl(-122.1)) / dbl(365.25)).toDouble();
  const double d = trunc(Extended(c) * dbl(365.25)).toDouble();
  const double e = trunc((Extended(bb) - Extended(d)) / dbl(30.6001)).toDouble();
  const Extended bMinusD = Extended(bb) - Extended(d);
  const Extended fTerm = Extended(f) - trunc(Extended(e) * dbl(30.6001));
  const double v = (bMinusD + fTerm).toDouble();

  CalendarDate out;
  // 11. Month: two separate tests, in this order.
  if (Extended(e) < dbl(14.0)) out.month = (Extended(e) + dbl(-1.0)).toInt16();
  if (Extended(e) >= dbl(14.0)) out.month = (Extended(e) + dbl(-13.0)).toInt16();

  // 12. Year: two separate tests on the 16-bit month.
  if (out.month > 2) out.year = (Extended(c) + dbl(-4716.0)).toInt16();
  if (out.month <= 2) out.year = (Extended(c) + dbl(-4715.0)).toInt16();

  // 13., 14.
  out.wholeDay = trunc(Extended(v)).toInt16();
  out.hours = ((Extended(v) - Extended(out.wholeDay)) * dbl(24.0)).toSingle();
  return out;
}

// ---------------------------------------------------------------------------
// The whole-number paths.
//
// Each integer below is the value the stepwise path stores (or keeps in
// Extended) at the same step. The rounded operations of those steps cannot
// move a value across an integer: every quotient and product that is
// truncated or floored lies either exactly on an integer or at least
// 1/306001 of a unit away from one (the constants are 365.25 = 1461/4,
// 36524.25 = 146097/4, 1867216.25 = 7468865/4, 30.6001 = 306001/10000 and
// 122.1, a tenth off the quarter-day grid), while the rounding to 64 bits
// and the double constants 30.6001 and 122.1 move it by less than 2^-30 over
// the domains. So each trunc is C++'s integer division (toward zero) and
// each floor a division rounded down. The proof is exhaustive
// (tests/proofs/prove_whole_days.cpp), not this argument.

namespace {


// floor(n / d) for d > 0.
constexpr std::int64_t floorDiv(std::int64_t n, std::int64_t d) {
  const std::int64_t q = n / d;
  return n % d < 0 ? q - 1 : q;
}

constexpr std::int32_t kWholeYearLimit = 65536;
constexpr std::int32_t kWholeMonthLimit = 99;
constexpr float kWholeDayLimit = 10000.0f;
constexpr std::uint64_t kWholeJulianDayLimitBits = std::bit_cast<std::uint64_t>(0x1p24);

// Years whose calendar switch needs G: |month / 100| <= 0.99 and
// |day / 10000| < 1 put G within 1.99 of the year, so 1585 on is Gregorian
// and 1580 and before Julian whatever the month and day.
constexpr bool switchNeedsG(std::int32_t year) { return year >= 1581 && year <= 1584; }

// A date of julianDayFromDate's whole-number domain, by its whole month and
// year.
struct WholeDate {
  std::int32_t month;
  std::int32_t year;
};

// The domain test of julian_day.hpp (inWholeDateDomain), the one the path
// itself takes: the date's whole month and year when it lies in the domain,
// none otherwise. Always inlined: the path's choice costs a few compares.
[[gnu::always_inline]] inline std::optional<WholeDate> wholeDateOf(float day, float month, float year) {
  const std::optional<std::int32_t> wholeMonth = wholeValueOf(month);
  const std::optional<std::int32_t> wholeYear = wholeValueOf(year);
  if (!wholeMonth || !wholeYear) return std::nullopt;
  const std::int32_t m = *wholeMonth;
  const std::int32_t y = *wholeYear;
  const std::uint32_t dayMagnitudeBits = std::bit_cast<std::uint32_t>(day) & 0x7FFF'FFFFu;
  if (y >= -kWholeYearLimit && y <= kWholeYearLimit && m >= -kWholeMonthLimit && m <= kWholeMonthLimit &&
      dayMagnitudeBits < std::bit_cast<std::uint32_t>(kWholeDayLimit) && !switchNeedsG(y))
    return WholeDate{m, y};
  return std::nullopt;
}

// Steps 1 to 7 of julianDayFromDate for a date of its whole-number domain,
// the sums that carry the day's fraction in X (Extended, or its unchecked
// twin).
template <ArithmeticModel X>
double julianDayOfWholeDate(float day, std::int32_t month, std::int32_t year) {
  // 3. (the single comparison month > 2 of a whole month)
  std::int64_t y = year;
  std::int64_t m = month;
  if (month <= 2) {
    y -= 1;
    m += 12;
  }
  // 2., 4. The switch by the year (switchNeedsG).
  std::int64_t b = 0;
  if (year > 1582) {
    const std::int64_t a = floorDiv(y, 100);
    b = (2 - a) + floorDiv(a, 4);
  }
  // 5., 6. P = floor(1461 y / 4 + 1722519), Q = floor((m + 1) 306001 / 10000).
  const std::int64_t p = floorDiv(1461 * y, 4) + 1722519;
  const std::int64_t q = floorDiv((m + 1) * 306001, 10000);
  // 7.
  const X daySum = X::fromInteger(p + q) + X(day);
  const X offset = X::fromInteger(b) + X(-1524.5);
  return (daySum + offset).toDouble();
}

// Steps 1 to 14 of dateFromJulianDay for a Julian Day of its whole-number
// domain, the steps that carry the fraction in X (Extended, or its
// unchecked twin).
template <ArithmeticModel X>
CalendarDate dateOfWholeDay(double julianDay) {
  // 1.-3. T can never be -0 (a sum with +0.5 is -0 only from -0 + -0), so
  // the fraction from the integer Z, +0 for every |T| < 1, is the stepwise
  // path's, which subtracts trunc(T) (-0 for T in (-1, 0)).
  const double t = (X(julianDay) + X(0.5)).toDouble();
  const std::int64_t z = X::truncatedInteger(t);  // |t| <= 2^24 + 0.5
  const double f = (X(t) - X::fromInteger(z)).toDouble();

  // 4., 5.
  std::int64_t a = z;
  if (z >= 2299161) {
    const std::int64_t alpha = (4 * z - 7468865) / 146097;  // positive here
    a = (z + 1) + (alpha - alpha / 4);
  }
  // 6.-9.
  const std::int64_t b = a + 1524;
  const std::int64_t c = (40 * b - 4884) / 14610;
  const std::int64_t d = (1461 * c) / 4;
  const std::int64_t e = (10000 * (b - d)) / 306001;
  // 10. trunc(E * 30.6001) as an integer, the sums in Extended.
  const std::int64_t eTerm = (306001 * e) / 10000;
  const double v = (X::fromInteger(b - d) + (X(f) - X::fromInteger(eTerm))).toDouble();

  CalendarDate out;
  // 11.-13. In the order month, year, whole day (truncatedInteger gives
  // INT64_MIN beyond its range: outside the 16-bit range as well).
  out.month = wholeToInt16(e < 14 ? e - 1 : e - 13);
  out.year = wholeToInt16(out.month > 2 ? c - 4716 : c - 4715);
  out.wholeDay = wholeToInt16(X::truncatedInteger(v));
  // 14.
  out.hours = ((X(v) - X(out.wholeDay)) * X(24.0)).toSingle();
  return out;
}

}  // namespace

bool inWholeDateDomain(float day, float month, float year) { return wholeDateOf(day, month, year).has_value(); }

template <ArithmeticModel X>
double julianDayFromDateIn(float day, float month, float year) {
  if (const std::optional<WholeDate> whole = wholeDateOf(day, month, year)) [[likely]]
    return julianDayOfWholeDate<X>(day, whole->month, whole->year);
  return julianDayFromDateStepwise(day, month, year);
}

double julianDayFromDate(float day, float month, float year) {
  return julianDayFromDateIn<Extended>(day, month, year);
}

double julianDayFromDateUnchecked(float day, float month, float year) {
  return julianDayFromDateIn<UncheckedExtended>(day, month, year);
}

bool inWholeDayDomain(double julianDay) {
  return (std::bit_cast<std::uint64_t>(julianDay) & 0x7FFF'FFFF'FFFF'FFFFu) < kWholeJulianDayLimitBits;
}

CalendarDate dateFromJulianDay(double julianDay) {
  if (inRecentDayDomain(julianDay)) [[likely]]
    return dateOfRecentDay<Extended>(julianDay);
  if (inWholeDayDomain(julianDay))
    return dateOfWholeDay<Extended>(julianDay);
  return dateFromJulianDayStepwise(julianDay);
}

CalendarDate dateFromJulianDayUnchecked(double julianDay) {
  if (inRecentDayDomain(julianDay)) [[likely]]
    return dateOfRecentDay<UncheckedExtended>(julianDay);
  if (inWholeDayDomain(julianDay))
    return dateOfWholeDay<UncheckedExtended>(julianDay);
  return dateFromJulianDayStepwise(julianDay);
}

}  // namespace orbitrax
