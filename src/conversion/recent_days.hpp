// dateFromJulianDay for the Julian Days of real orbit lists, short enough
// to inline: the derivation calls it where the passage's Julian Day is
// computed, so the hours and their quotient run beside the integer steps
// instead of after them, and no CalendarDate goes through memory.
//
// Domain: 2^21 <= julianDay < 2^24, the formula's years 1029 to 41222 (the
// top beyond the 16-bit year). There, in the terms of julian_day.hpp:
//   - T = julianDay + 0.5 holds at most 54 significant bits, so the extended
//     sum is exact and its store the one rounding (Extended::roundedSum);
//   - Z = trunc(T) lies in 2^21..2^24 and F = T - Z, T's fraction, is exact
//     in a double, with T's last bit of weight 2^-31 or more;
//   - alpha, A, B, C and D are the integers of the whole-number path, all
//     positive and below 2^32 in their products (40 B < 2^30);
//   - N = B - D lies in 122..489 (C is trunc((B - 122.1) / 365.25), D =
//     trunc(365.25 C)), and E, trunc(E * 30.6001), the month and the
//     year's base are functions of N alone: a table of 512 entries;
//   - K = N - trunc(E * 30.6001) lies in 0..31, so V = K + F is exact in a
//     double (at most 5 + 31 bits), trunc(V) = K and V - K = F: the whole
//     day is K and the hours are single(F * 24), F * 24 exact in a double
//     (at most 31 + 2 bits; Extended::singleOfProduct).
// Only the hours carry a rounding; every other step is an integer. The
// results are dateFromJulianDay's, bit for bit, and so are the failures:
// the one possible is the year beyond 32767 (Overflow), the month and the
// whole day never leave the 16-bit range. The part `days` of
// tests/proofs/prove_whole_days.cpp checks every whole day number of the
// domain, six Julian Days each, against the stepwise path, checked and
// unchecked operations alike.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "conversion/extended.hpp"
#include "conversion/integer_bits.hpp"
#include "conversion/julian_day.hpp"

namespace orbitrax {

inline bool inRecentDayDomain(double julianDay) {
  constexpr std::uint64_t kFirst = std::bit_cast<std::uint64_t>(0x1p21);
  constexpr std::uint64_t kEnd = std::bit_cast<std::uint64_t>(0x1p24);
  // Negative values, infinities and NaNs have patterns above kEnd.
  return std::bit_cast<std::uint64_t>(julianDay) - kFirst < kEnd - kFirst;
}

namespace recent_days {

// What steps 9, 11 and 12 take from N = B - D: trunc(E * 30.6001), the
// month, and the base subtracted from C for the year (4716 after
// February, 4715 for January and February).
struct MonthOfDay {
  std::uint16_t eTerm;
  std::int8_t month;
  std::uint8_t earlyMonth;  // 1: year base 4715
};

constexpr MonthOfDay monthOfDay(std::uint32_t n) {
  const std::uint32_t e = (10000 * n) / 306001;  // n < 512: no overflow
  const std::int32_t month = e < 14 ? static_cast<std::int32_t>(e) - 1 : static_cast<std::int32_t>(e) - 13;
  return MonthOfDay{static_cast<std::uint16_t>((306001 * e) / 10000), static_cast<std::int8_t>(month),
                    static_cast<std::uint8_t>(month > 2 ? 0 : 1)};
}

inline constexpr std::uint32_t kMonthTableSize = 512;

inline constexpr std::array<MonthOfDay, kMonthTableSize> kMonthTable = [] {
  std::array<MonthOfDay, kMonthTableSize> table{};
  for (std::uint32_t n = 0; n < kMonthTableSize; ++n) table[n] = monthOfDay(n);
  return table;
}();

}  // namespace recent_days

// Steps 1 to 14 of dateFromJulianDay for a Julian Day of inRecentDayDomain,
// the hours through X (Extended, or its unchecked twin). Outside the domain
// the results are unspecified.
template <ArithmeticModel X>
inline CalendarDate dateOfRecentDay(double julianDay) {
  CalendarDate out;
  // 1.-3. and 14.: the hours need only F.
  const double t = X::roundedSum(julianDay, 0.5);
  const auto z = static_cast<std::uint32_t>(X::truncatedInteger(t));
  const double f = X::roundedSum(t, -static_cast<double>(z));  // z < 2^53: exact
  out.hours = X::singleOfProduct(f, 24.0);  // f holds at most 31 bits: exact

  // 4.-8.
  std::uint32_t a = z;
  if (z >= 2299161u) {
    const std::uint32_t alpha = (4 * z - 7468865) / 146097;
    a = (z + 1) + (alpha - alpha / 4);
  }
  const std::uint32_t b = a + 1524;
  const std::uint32_t c = (40 * b - 4884) / 14610;
  const std::uint32_t d = (1461 * c) / 4;
  const std::uint32_t n = b - d;
  if (n >= recent_days::kMonthTableSize) [[unlikely]]
    return dateFromJulianDayStepwise(julianDay);  // never, by the range of N
  // 9., 11.-13.
  const recent_days::MonthOfDay m = recent_days::kMonthTable[n];
  out.month = m.month;
  out.year = wholeToInt16(static_cast<std::int64_t>(c) - 4716 + m.earlyMonth);
  out.wholeDay = static_cast<std::int16_t>(n - m.eTerm);
  return out;
}

}  // namespace orbitrax
