#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "atrtool/perihelion_text.hpp"

namespace orbitrax::atrtool {
namespace {

TEST(PerihelionText, CalendarDatesAndRawValues) {
  struct Case {
    double day;
    int month, year;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      // Readable dates; the fraction as hh:mm to the nearest minute.
      {6.86522110303243, 12, 2022, "2022-12-06 20:46"},
      {1.0, 1, 2000, "2000-01-01 00:00"},
      {1.5, 1, 2000, "2000-01-01 12:00"},
      {9.0 + 13.75 / 24, 8, 2022, "2022-08-09 13:45"},  // 13.75 h through a double: 824.99... minutes
      {31.0 + 1439.4 / 1440, 12, 2022, "2022-12-31 23:59"},
      // Rounding up to 24:00 moves to 00:00 of the next day: within the
      // month, into the next month, into the next year, over the 1582 gap.
      {10.0 + 1439.6 / 1440, 3, 2021, "2021-03-11 00:00"},
      {30.0 + 1439.6 / 1440, 4, 2021, "2021-05-01 00:00"},
      {31.0 + 1439.6 / 1440, 12, 2021, "2022-01-01 00:00"},
      {4.0 + 1439.6 / 1440, 10, 1582, "1582-10-15 00:00"},
      {31.0 + 1439.6 / 1440, 12, 32767, "32768-01-01 00:00"},
      // Astronomical years: 0 is 1 BC, negatives with a sign, four digits.
      {30.0, 11, -1, "-0001-11-30 00:00"},
      {15.5, 3, -44, "-0044-03-15 12:00"},
      {1.25, 1, 0, "0000-01-01 06:00"},
      {31.0, 12, 32767, "32767-12-31 00:00"},
      // Leap days: Julian up to 1582 (1500 and year 0 leap), Gregorian after (1900 not, 2000 yes).
      {29.0, 2, 1500, "1500-02-29 00:00"},
      {29.0, 2, 0, "0000-02-29 00:00"},
      {29.0, 2, -4, "-0004-02-29 00:00"},
      {29.0, 2, 2000, "2000-02-29 00:00"},
      {29.0, 2, 2024, "2024-02-29 00:00"},
      {29.0, 2, 1900, "year 1900 month 2 day 29"},
      {29.0, 2, 1700, "year 1700 month 2 day 29"},
      {29.0, 2, 2023, "year 2023 month 2 day 29"},
      {29.0, 2, -1, "year -1 month 2 day 29"},
      // The reform: 4 October 1582 (Julian) is followed by 15 October.
      {4.5, 10, 1582, "1582-10-04 12:00"},
      {15.0, 10, 1582, "1582-10-15 00:00"},
      {5.0, 10, 1582, "year 1582 month 10 day 5"},
      {14.99, 10, 1582, "year 1582 month 10 day 14.99"},
      // Not calendar dates: raw values.
      {0.5, 1, 0, "year 0 month 1 day 0.5"},             // day 0 at 12 h
      {0.0, 5, 2022, "year 2022 month 5 day 0"},
      {-3.25, -7, -4000, "year -4000 month -7 day -3.25"},  // before Julian Day -0.5
      {-0.0, 1, 2000, "year 2000 month 1 day -0"},
      {12.0, 0, 2022, "year 2022 month 0 day 12"},
      {12.0, 13, 2022, "year 2022 month 13 day 12"},
      {32.0, 1, 2022, "year 2022 month 1 day 32"},       // hour 24 of 31 January
      {31.0, 4, 2022, "year 2022 month 4 day 31"},       // hour 24 of 30 April
      {1e300, 1, 2022, "year 2022 month 1 day 1e+300"},
      {nan, 1, 2022, "year 2022 month 1 day nan(0x7ff8000000000000)"},
      {inf, 1, 2022, "year 2022 month 1 day inf"},
      {-inf, 1, 2022, "year 2022 month 1 day -inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(perihelionText(c.day, static_cast<std::int16_t>(c.month), static_cast<std::int16_t>(c.year)), c.text)
        << c.day << " " << c.month << " " << c.year;
  }
}

TEST(PerihelionText, MonthLengths) {
  const int common[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month) {
    EXPECT_EQ(daysInMonth(2023, month), common[month - 1]);
    EXPECT_EQ(daysInMonth(2024, month), month == 2 ? 29 : common[month - 1]);
  }
  EXPECT_EQ(daysInMonth(1582, 2), 28);
  EXPECT_EQ(daysInMonth(1580, 2), 29);
  EXPECT_EQ(daysInMonth(1600, 2), 29);
  EXPECT_EQ(daysInMonth(-100, 2), 29);  // Julian: every fourth year
  EXPECT_EQ(daysInMonth(-32768, 2), 29);
}

}  // namespace
}  // namespace orbitrax
