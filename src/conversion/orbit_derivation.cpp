#include "conversion/orbit_derivation.hpp"

#include "conversion/extended.hpp"
#include "conversion/julian_day.hpp"
#include "conversion/recent_days.hpp"

namespace orbitrax {
namespace {

// The Julian Day conversions in X's arithmetic: Extended (checked), or its
// unchecked twin (julian_day.hpp).
template <ArithmeticModel X>
double julianDayOf(float day, float month, float year) {
  if constexpr (X::checked) {
    return julianDayFromDate(day, month, year);
  } else {
    return julianDayFromDateUnchecked(day, month, year);
  }
}

template <ArithmeticModel X>
CalendarDate dateOf(double julianDay) {
  // Inline for the Julian Days of real lists, so that the hours and the
  // perihelion day's quotient (hours / 24) overlap the integer steps.
  if (inRecentDayDomain(julianDay)) [[likely]]
    return dateOfRecentDay<X>(julianDay);
  if constexpr (X::checked) {
    return dateFromJulianDay(julianDay);
  } else {
    return dateFromJulianDayUnchecked(julianDay);
  }
}

// Step E through the memo: the Julian Day of the last epoch when the line's
// epoch is the same, bit for bit.
template <ArithmeticModel X>
double epochJulianDayOf(const LineValues& values) {
  EpochMemo& memo = values.memo.epochJulianDay;
  if (const double* remembered = memo.find(values.epochDay, values.epochMonth, values.epochYear)) return *remembered;
  const double julianDay = julianDayOf<X>(values.epochDay, values.epochMonth, values.epochYear);
  memo.remember(values.epochDay, values.epochMonth, values.epochYear, julianDay);
  return julianDay;
}

// The step mark that names a failing step (checked only, as in
// asteroid_fields.cpp).
template <ArithmeticModel X>
void mark(LineValues& values, ConversionStep step) {
  if constexpr (X::checked) values.step = step;
}

// The Gaussian constant in degrees a day.
constexpr double kGaussK = 0.9856076686;

template <ArithmeticModel X>
void derive(LineValues& values, OrbitRecord& record) {
  const X one(1.0);
  const X gaussK(kGaussK);
  const X daysPerPeriodYear(365.256898);
  const X anomalyThreshold(180.0);

  mark<X>(values, ConversionStep::epochJulianDay);
  const double epochJulianDay = epochJulianDayOf<X>(values);

  const X a(values.semiMajorAxis);
  const X e(record.eccentricity);
  const X meanAnomaly(values.meanAnomaly);

  // The period and the mean daily motion both from a^(3/2): where the
  // model decides the two stores at once they cannot fault, so the steps
  // between keep their order and marks either way.
  const ThreeHalvesPowers powers = X::threeHalvesPowers(values.semiMajorAxis, kGaussK);
  mark<X>(values, ConversionStep::periodYears);
  record.periodYears = powers.decided ? powers.power : sqrt((a * a) * a).toDouble();
  record.isElliptic = e >= one ? 0 : 1;
  mark<X>(values, ConversionStep::perihelionDistance);
  record.perihelionDistance = ((one - e) * a).toDouble();

  mark<X>(values, ConversionStep::meanDailyMotion);
  const double meanDailyMotion = powers.decided ? powers.quotient : (gaussK / (sqrt(a) * a)).toDouble();
  mark<X>(values, ConversionStep::daysSincePerihelion);
  const double daysSincePerihelion = X::storedQuotient(values.meanAnomaly, meanDailyMotion);

  mark<X>(values, ConversionStep::perihelionJulianDay);
  if (meanAnomaly > anomalyThreshold) {
    values.perihelionJulianDay =
        (((X(record.periodYears) * daysPerPeriodYear) - X(daysSincePerihelion)) + X(epochJulianDay)).toDouble();
  } else {
    values.perihelionJulianDay = X::storedDifference(epochJulianDay, daysSincePerihelion);
  }

  mark<X>(values, ConversionStep::perihelionDate);
  const CalendarDate passage = dateOf<X>(values.perihelionJulianDay);
  mark<X>(values, ConversionStep::perihelionDay);
  record.perihelionDay = X::dayWithHours(passage.wholeDay, passage.hours);
  record.perihelionMonth = passage.month;
  record.perihelionYear = passage.year;
}

}  // namespace

void deriveOrbit(LineValues& values, OrbitRecord& record) { derive<Extended>(values, record); }

[[gnu::hot]] void deriveOrbitUnchecked(LineValues& values, OrbitRecord& record) { derive<UncheckedExtended>(values, record); }

}  // namespace orbitrax
