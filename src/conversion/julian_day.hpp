// Calendar date <-> astronomical Julian Day.
//
// Both routines follow the arithmetic model of extended.hpp: every operation
// in extended precision, rounded to 64 bits; a value becomes a double (or a
// single) only where the routine stores it. The evaluation order in each
// comment below is binding; the numbered comments of julian_day.cpp follow
// it line by line.
//
// Each routine has two paths with the same results, bit for bit and failure
// for failure:
// - the stepwise path (julianDayFromDateStepwise, dateFromJulianDayStepwise):
//   every step through Extended, exactly as listed below. It is the
//   reference, and it runs for every input outside the domain of the other;
// - the whole-number path: where the steps' values are whole numbers of a
//   proven range (the domains below), those steps are integer arithmetic and
//   only the steps that carry a fraction go through Extended; within it,
//   the Julian Days of 2^21 to 2^24 take a shorter path still, with every
//   step but the hours in integers (recent_days.hpp).
// julianDayFromDate and dateFromJulianDay choose between them.
// julianDayFromDateUnchecked and dateFromJulianDayUnchecked are the same
// choice for a line that runs through the unchecked operations of the
// arithmetic model (extended.hpp): the whole-number path in
// UncheckedExtended, which records a fault instead of raising it, and
// outside its domain the stepwise path itself, which raises. Wherever
// nothing is recorded and nothing raised, their results are those of
// julianDayFromDate and dateFromJulianDay, bit for bit. (The one failure
// that is no arithmetic operation's, a whole number outside the 16-bit
// range, is raised by both.)
// tests/proofs/prove_whole_days.cpp proves the two paths identical over the
// whole of each domain (every whole year and month, every whole day number:
// its parts `dates` and `days`); the test suite runs a slice of that proof.
#pragma once

#include <cstdint>

namespace orbitrax {

// julianDayFromDate: Julian Day of a calendar date.
//
// Given:
//   day     single  day of the month; may carry a fraction of a day
//   month   single  month (1..12; 0 and others are accepted as they come)
//   year    single  year, astronomical numbering (0 = 1 BC)
//
// Returned:
//           double  Julian Day (days begin at noon)
//
// Evaluation (double constants "d", single constants "s", both widened
// exactly into extended precision):
//   1. B = 0d.
//   2. G = ((month / 100s) + year) + (day / 10000s), left to right, the day
//      quotient computed after the first sum; G stored as a double.
//   3. month > 2s:  y = year, m = month;
//      otherwise:   y = year + (-1s), then m = month + 12s;
//      y and m stored as doubles.
//   4. G >= 1582.1015d (stored G): A = floor(y / 100d), stored as a double;
//      B = (2d - A) + floor(A / 4d), stored as a double. Otherwise B stays 0.
//   5. P = floor((y * 365.25d) + 1722519d)      (extended, not stored)
//   6. Q = floor((m * 30.6001d) + 30.6001d)     (extended, not stored)
//   7. result = ((P + Q) + day) + (B + (-1524.5d)), rounded to double.
//
// Notes:
//   The calendar switch compares the packed date G, so 5..14 October 1582
//   count as Julian-calendar dates. Never fails for finite inputs (every
//   divisor is a non-zero constant and no value nears the double range).
double julianDayFromDate(float day, float month, float year);
double julianDayFromDateStepwise(float day, float month, float year);
double julianDayFromDateUnchecked(float day, float month, float year);

// Domain of julianDayFromDate's whole-number path: year and month whole
// numbers (either zero counts as 0) with |year| <= 65536 and |month| <= 99,
// |day| < 10000 (any fraction), and a year other than 1581 to 1584. There the
// calendar switch is decided by the year alone (G lies within 2 of it), and
// y, m, A, B and the floors P and Q are integers that integer arithmetic
// computes exactly; the day and the sums that carry its fraction (step 7)
// stay in Extended.
bool inWholeDateDomain(float day, float month, float year);

struct CalendarDate {
  std::int16_t wholeDay = 0;  // day of the month
  float hours = 0.0f;         // hours into that day; may be exactly 24
  std::int16_t month = 0;
  std::int16_t year = 0;      // astronomical numbering
};

// dateFromJulianDay: calendar date and time of day of a Julian Day.
//
// Given:
//   julianDay  double  Julian Day
//
// Returned (fields of CalendarDate):
//   wholeDay   int16   day of the month (trunc of V, see below)
//   hours      single  hours into that day; exactly 24 when the product
//                      rounds to 24 in single precision (not carried)
//   month      int16   month
//   year       int16   year, astronomical numbering
//
// Evaluation (all constants doubles, widened exactly; every "stored" value a
// double store of the extended result):
//    1. T = julianDay + 0.5, stored.
//    2. Z = trunc(T), stored (trunc(-0.5) is -0).
//    3. F = T - trunc(T), from the stored T, stored.
//    4. A = Z.
//    5. Z >= 2299161: alpha = trunc((Z + (-1867216.25)) / 36524.25), stored;
//       A = (Z + 1) + (alpha - trunc(alpha / 4)), Z + 1 first, then
//       alpha / 4 truncated and subtracted from alpha, then the sum; stored.
//    6. B = A + 1524, stored.
//    7. C = trunc((B + (-122.1)) / 365.25), stored.
//    8. D = trunc(C * 365.25), stored.
//    9. E = trunc((B - D) / 30.6001), stored.
//   10. V = (B - D) + (F - trunc(E * 30.6001)), B - D first, then the
//       truncated product subtracted from F, then the sum; stored.
//   11. E < 14: month = int16(E + (-1)); then, a separate test,
//       E >= 14: month = int16(E + (-13)).
//   12. month > 2: year = int16(C + (-4716)); then, a separate test,
//       month <= 2: year = int16(C + (-4715)).
//   13. wholeDay = int16(trunc(V)).
//   14. hours = single((V - wholeDay) * 24), wholeDay as the int16 of 13.
//
// Failures:
//   Overflow when month, year or wholeDay falls outside -32768..32767; the
//   conversions run in that order (month, year, whole day). A store beyond
//   the double range in steps 1 to 10 would raise Overflow as well.
//
// Notes:
//   Every Julian Day from 2299161 - 0.5 (15 October 1582, 0 h) on is taken
//   as Gregorian. Before Julian Day -0.5, T is negative and trunc works
//   toward zero, so F is negative and the results are those of the formula,
//   not a calendar date (Julian Day -1 gives day 0, 12 h, month 1).
CalendarDate dateFromJulianDay(double julianDay);
CalendarDate dateFromJulianDayStepwise(double julianDay);
CalendarDate dateFromJulianDayUnchecked(double julianDay);

// Domain of dateFromJulianDay's whole-number path: |julianDay| < 2^24 (the
// formula's years -50644 to 41222, beyond the 16-bit year on both sides, so
// every Julian Day that converts without failure is inside). There Z and the
// steps 4 to 9 (alpha, A, B, C, D, E) and trunc(E * 30.6001) are integers
// below 2^31 that integer arithmetic computes exactly; T, F, V and the hours,
// which carry the fraction, stay in Extended, and the 16-bit conversions
// raise the same Overflow in the same order.
bool inWholeDayDomain(double julianDay);

}  // namespace orbitrax
