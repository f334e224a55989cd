// Calendar date <-> astronomical Julian Day.
#pragma once

#include <cstdint>

namespace orbitrax {

// Julian Day of a calendar date (day may carry a fraction). Never fails for
// finite inputs.
double julianDayFromDate(float day, float month, float year);

struct CalendarDate {
  std::int16_t wholeDay = 0;  // day of the month
  float hours = 0.0f;         // hours into that day; may be exactly 24
  std::int16_t month = 0;
  std::int16_t year = 0;      // astronomical numbering
};

// Calendar date of a Julian Day. Raises Overflow when month, year or whole
// day (converted in that order) falls outside -32768..32767.
CalendarDate dateFromJulianDay(double julianDay);

}  // namespace orbitrax
