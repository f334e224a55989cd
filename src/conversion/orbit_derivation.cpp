#include "conversion/orbit_derivation.hpp"

#include "conversion/extended.hpp"
#include "conversion/julian_day.hpp"

namespace orbitrax {
namespace {

// Step E through the memo: the Julian Day of the last epoch when the line's
// epoch is the same, bit for bit.
double epochJulianDayOf(const LineValues& values) {
  EpochMemo& memo = values.memo.epochJulianDay;
  if (const double* remembered = memo.find(values.epochDay, values.epochMonth, values.epochYear)) return *remembered;
  const double julianDay = julianDayFromDate(values.epochDay, values.epochMonth, values.epochYear);
  memo.remember(values.epochDay, values.epochMonth, values.epochYear, julianDay);
  return julianDay;
}

}  // namespace

void deriveOrbit(LineValues& values, OrbitRecord& record) {
  const Extended one(1.0);
  const Extended gaussK(0.9856076686);        // degrees a day
  const Extended daysPerPeriodYear(365.256898);
  const Extended anomalyThreshold(180.0);
  const Extended hoursPerDay(24.0);

  values.step = ConversionStep::epochJulianDay;
  const double epochJulianDay = epochJulianDayOf(values);

  const Extended a(values.semiMajorAxis);
  const Extended e(record.eccentricity);
  const Extended meanAnomaly(values.meanAnomaly);

  values.step = ConversionStep::periodYears;
  record.periodYears = sqrt((a * a) * a).toDouble();
  record.isElliptic = e >= one ? 0 : 1;
  values.step = ConversionStep::perihelionDistance;
  record.perihelionDistance = ((one - e) * a).toDouble();

  values.step = ConversionStep::meanDailyMotion;
  const double meanDailyMotion = (gaussK / (sqrt(a) * a)).toDouble();
  values.step = ConversionStep::daysSincePerihelion;
  const double daysSincePerihelion = (meanAnomaly / Extended(meanDailyMotion)).toDouble();

  values.step = ConversionStep::perihelionJulianDay;
  if (meanAnomaly > anomalyThreshold) {
    values.perihelionJulianDay =
        (((Extended(record.periodYears) * daysPerPeriodYear) - Extended(daysSincePerihelion)) +
         Extended(epochJulianDay))
            .toDouble();
  } else {
    values.perihelionJulianDay = (Extended(epochJulianDay) - Extended(daysSincePerihelion)).toDouble();
  }

  values.step = ConversionStep::perihelionDate;
  const CalendarDate passage = dateFromJulianDay(values.perihelionJulianDay);
  values.step = ConversionStep::perihelionDay;
  record.perihelionDay = (Extended(passage.wholeDay) + (Extended(passage.hours) / hoursPerDay)).toDouble();
  record.perihelionMonth = passage.month;
  record.perihelionYear = passage.year;
}

}  // namespace orbitrax
