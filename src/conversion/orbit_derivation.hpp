// The derived orbit quantities of one line.
#pragma once

#include "conversion/line_values.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax {

// deriveOrbit: the epoch's Julian Day, the period, the elliptic flag, the
// perihelion distance and the date of a perihelion passage.
//
// Given:   values.epochDay, epochMonth, epochYear   singles, as read
//          values.meanAnomaly       M, degrees (double)
//          values.semiMajorAxis     a, AU (double)
//          record.eccentricity      e (double, as read)
// Returned (into record):
//          periodYears, isElliptic, perihelionDistance, perihelionDay,
//          perihelionMonth, perihelionYear
//          (into values) perihelionJulianDay; step, the step running
//
// Evaluation, every operation in extended precision; "store" rounds to the
// named format (and raises Overflow beyond its range):
//   E   epochJulianDay     = julianDayFromDate(day, month, year)        double
//   D1  periodYears        = sqrt((a*a)*a)                        store double
//   D2  isElliptic         = e >= 1 ? 0 : 1
//   D3  perihelionDistance = (1 - e)*a                            store double
//   D4  meanDailyMotion    = k / (sqrt(a)*a), k = 0.9856076686    store double
//   D5  daysSincePerihelion= M / meanDailyMotion                  store double
//   D6  M > 180: perihelionJulianDay =
//                 ((periodYears*365.256898) - daysSincePerihelion) + epochJulianDay
//       else:    perihelionJulianDay = epochJulianDay - daysSincePerihelion
//                                                                 store double
//   D7  wholeDay, hours, month, year = dateFromJulianDay(perihelionJulianDay)
//   D8  perihelionDay      = wholeDay + (hours / 24)              store double
//   D9  perihelionMonth    = month, perihelionYear = year
// M exactly 180 takes the passage before the epoch. Every constant is the
// double nearest to its decimal, widened. Step E takes the Julian Day that
// values.memo keeps when the epoch is the last one's (field_memo.hpp).
//
// Faults: a < 0 -> IllegalFunctionCall at D1; a = +-0 -> DivisionByZero at
// D4 (D1-D3 complete); a > ~3.2e205 -> Overflow at the D1 store; 0 < a <
// ~3.1e-206 -> Overflow at the D4 store; a passage outside the 16-bit year
// range -> Overflow in D7. values.step then names the failing step
// (ConversionStep); the record is partly filled and not written.
void deriveOrbit(LineValues& values, OrbitRecord& record);

// deriveOrbit for a line that runs through the unchecked operations of the
// arithmetic model (extended.hpp): the same steps in UncheckedExtended,
// which records a fault instead of raising it; the failures that are no
// arithmetic operation's (a whole number outside the 16-bit range in D7,
// anything the stepwise paths of the Julian Day conversions raise outside
// the whole-number domains) are raised. Sets no values.step; remembers the
// epoch's Julian Day in values.memo even when a fault was recorded (whoever
// finds the record set must empty values.memo). Wherever nothing is recorded
// or raised, the record, the working values and the memo are those of
// deriveOrbit, bit for bit.
void deriveOrbitUnchecked(LineValues& values, OrbitRecord& record);

}  // namespace orbitrax
