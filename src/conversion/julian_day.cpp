#include "conversion/julian_day.hpp"

#include "conversion/extended.hpp"

namespace orbitrax {

namespace {

// Widened constants. A double constant is the double nearest to its decimal,
// a single constant the nearest single; both enter the extended format
// exactly.
constexpr Extended dbl(double v) { return Extended(v); }
constexpr Extended sgl(float v) { return Extended(v); }

}  // namespace

double julianDayFromDate(float day, float month, float year) {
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

CalendarDate dateFromJulianDay(double julianDay) {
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

}  // namespace orbitrax
