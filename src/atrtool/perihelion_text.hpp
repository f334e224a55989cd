// The perihelion passage of a record as people read it.
//
// perihelionText(day, month, year), from the record's perihelionDay,
// perihelionMonth and perihelionYear:
// - A calendar date gives "YYYY-MM-DD hh:mm". The year is astronomical (year
//   0 is 1 BC, -1 is 2 BC), at least four digits, with a minus sign when
//   negative ("-0044-03-15 12:00"). The calendar is the converter's: Julian
//   before 15 October 1582, Gregorian from that day on, with each calendar's
//   leap years; 5-14 October 1582 do not exist. hh:mm is the fraction of
//   perihelionDay in minutes, rounded to the nearest minute (halves up); a
//   fraction that rounds to 24:00 is shown as 00:00 of the next day.
// - Anything else gives the raw values, "year Y month M day D" with D in
//   the shortest decimal form: a day that is not finite or below 1 (day 0,
//   negative days), a month outside 1-12, a whole day beyond the month's
//   last (which is also how a passage at hour 24 of a month's last day
//   reaches the record), a day of the 1582 gap.
#pragma once

#include <cstdint>
#include <string>

namespace orbitrax::atrtool {

std::string perihelionText(double day, std::int16_t month, std::int16_t year);

// Days in month 1-12 of year, in the converter's calendar.
int daysInMonth(int year, int month) noexcept;

}  // namespace orbitrax::atrtool
