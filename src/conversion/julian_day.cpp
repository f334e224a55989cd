#include "conversion/julian_day.hpp"

namespace orbitrax {

// Placeholder until the Julian Day conversions land.
double julianDayFromDate(float, float, float) { return 0.0; }
CalendarDate dateFromJulianDay(double) { return {}; }

}  // namespace orbitrax
