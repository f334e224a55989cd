// The shortest text of a double or a single that reads back to the same
// value, in the form std::to_chars(first, last, value) gives it, for a
// standard library that has no floating std::to_chars (libc++ 13).
//
// Given:    value      any double or float
// Returned: the text, written from out (kShortestTextBytes at least), and
//           its length:
//   - the fewest significant digits D that the C library's strtod (strtof
//     for a float) reads back as value; of two such texts, the nearer;
//   - written as %e would write exactly those digits, or as %f would:
//     those digits with a point, or, for a whole number of more digits,
//     the whole number (%.0f, every digit exact); whichever is shorter, %f
//     on a tie: "0", "-2.5", "100", "0.001", "1e-04", "4e+205",
//     "123456789012345683968" (the whole number, shorter than
//     "1.2345678901234568e+20");
//   - "-" first when the sign bit is set ("-0"); "inf", "nan" as printf.
//
// The digits: for p = 1, 2, ... the value rounded to p significant digits
// (printf's %.*e, exact in the C library) is the nearest p-digit decimal;
// when it does not read back, the one p-digit decimal on the value's other
// side can still do so where the gap below the value is half the gap above
// it (at a power of two), and is tried too. Digits enough to tell every
// value apart (17, 9 for a single) always read back.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orbitrax::compat {

inline constexpr std::size_t kShortestTextBytes = 32;

namespace detail {

// A decimal D * 10^exponent with D of `count` digits, the first not 0.
struct Decimal {
  std::uint64_t digits = 0;
  int count = 0;
  int exponent = 0;  // of the last digit
};

inline std::uint64_t powerOfTen(int n) {
  std::uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// The magnitude rounded to `count` significant digits.
inline Decimal rounded(double magnitude, int count) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*e", count - 1, magnitude);
  Decimal d;
  d.count = count;
  const char* p = text;
  for (; *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits = d.digits * 10 + static_cast<std::uint64_t>(*p - '0');
  d.exponent = std::atoi(p + 1) - (count - 1);
  return d;
}

template <class T>
T readBack(const Decimal& d) {
  char text[48];
  std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(d.digits), d.exponent);
  if constexpr (sizeof(T) == sizeof(float)) {
    return std::strtof(text, nullptr);
  } else {
    return std::strtod(text, nullptr);
  }
}

// The next decimal of d's digit count above (up) or below it.
inline Decimal neighbour(Decimal d, bool up) {
  const std::uint64_t lowest = powerOfTen(d.count - 1);
  if (up) {
    if (++d.digits == lowest * 10) {
      d.digits = lowest;
      ++d.exponent;
    }
  } else if (d.digits == lowest) {
    d.digits = lowest * 10 - 1;
    --d.exponent;
  } else {
    --d.digits;
  }
  return d;
}

template <class T>
Decimal shortestDigits(T magnitude) {
  constexpr int kEnough = sizeof(T) == sizeof(float) ? 9 : 17;
  for (int count = 1;; ++count) {
    const Decimal nearest = rounded(static_cast<double>(magnitude), count);
    if (count == kEnough) return nearest;
    const T back = readBack<T>(nearest);
    if (back == magnitude) return nearest;
    const Decimal other = neighbour(nearest, back < magnitude);
    if (readBack<T>(other) == magnitude) return other;
  }
}

}  // namespace detail

template <class T>
std::size_t shortestText(T value, char* out) {
  char* p = out;
  if (std::signbit(value)) *p++ = '-';
  const T magnitude = std::fabs(value);
  if (std::isnan(magnitude) || std::isinf(magnitude) || magnitude == 0) {
    const char* word = std::isnan(magnitude) ? "nan" : std::isinf(magnitude) ? "inf" : "0";
    const std::size_t n = std::strlen(word);
    std::memcpy(p, word, n);
    return static_cast<std::size_t>(p - out) + n;
  }
  detail::Decimal d = detail::shortestDigits(magnitude);
  while (d.count > 1 && d.digits % 10 == 0) {
    d.digits /= 10;
    --d.count;
    ++d.exponent;
  }
  char digits[24];
  std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(d.digits));
  const int n = d.count;
  const int point = n + d.exponent;  // digits before the decimal point (may be <= 0 or > n)

  char scientific[kShortestTextBytes];
  int s = 0;
  scientific[s++] = digits[0];
  if (n > 1) {
    scientific[s++] = '.';
    for (int i = 1; i < n; ++i) scientific[s++] = digits[i];
  }
  s += std::snprintf(scientific + s, sizeof scientific - static_cast<std::size_t>(s), "e%c%02d",
                     point - 1 < 0 ? '-' : '+', std::abs(point - 1));

  // The %f form. A value of more integer digits than the shortest digits
  // has is a whole number, written whole (%.0f) as printf writes it.
  char whole[320];
  const int wholeLength = point > n ? std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(magnitude)) : 0;
  const int fixedLength = point > n ? wholeLength : point == n ? n : point > 0 ? n + 1 : 2 - point + n;
  if (fixedLength <= s) {
    if (point > n) {
      std::memcpy(p, whole, static_cast<std::size_t>(wholeLength));
    } else if (point == n) {
      std::memcpy(p, digits, static_cast<std::size_t>(n));
    } else if (point > 0) {
      std::memcpy(p, digits, static_cast<std::size_t>(point));
      p[point] = '.';
      std::memcpy(p + point + 1, digits + point, static_cast<std::size_t>(n - point));
    } else {
      p[0] = '0';
      p[1] = '.';
      std::memset(p + 2, '0', static_cast<std::size_t>(-point));
      std::memcpy(p + 2 - point, digits, static_cast<std::size_t>(n));
    }
    return static_cast<std::size_t>(p - out) + static_cast<std::size_t>(fixedLength);
  }
  std::memcpy(p, scientific, static_cast<std::size_t>(s));
  return static_cast<std::size_t>(p - out) + static_cast<std::size_t>(s);
}

// shortestText as std::to_chars(first, last, value) gives it: the text
// from first, or errc::value_too_large and nothing written when it does not
// fit.
template <class T>
std::to_chars_result shortestChars(char* first, char* last, T value) {
  char text[kShortestTextBytes];
  const std::size_t n = shortestText(value, text);
  if (static_cast<std::size_t>(last - first) < n) return {last, std::errc::value_too_large};
  std::memcpy(first, text, n);
  return {first + n, std::errc{}};
}

}  // namespace orbitrax::compat
