#include "atrtool/perihelion_text.hpp"

#include <cmath>

#include "atrtool/number_text.hpp"

namespace orbitrax::atrtool {
namespace {

// February is Julian up to 1582 (the reform came in October of that year).
bool isLeapYear(int year) noexcept {
  const auto mod = [](int a, int b) { return ((a % b) + b) % b; };
  if (year <= 1582) return mod(year, 4) == 0;
  return mod(year, 4) == 0 && (mod(year, 100) != 0 || mod(year, 400) == 0);
}

bool inReformGap(int year, int month, int day) noexcept {
  return year == 1582 && month == 10 && day >= 5 && day <= 14;
}

void appendPadded(std::string& out, long value, int digits) {
  const std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < digits) out.append(static_cast<std::size_t>(digits) - text.size(), '0');
  out += text;
}

std::string rawText(double day, int month, int year) {
  std::string out = "year " + std::to_string(year) + " month " + std::to_string(month) + " day ";
  appendDoubleText(out, day);
  return out;
}

}  // namespace

int daysInMonth(int year, int month) noexcept {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeapYear(year)) return 29;
  return kDays[month - 1];
}

std::string perihelionText(double day, std::int16_t month16, std::int16_t year16) {
  int year = year16;
  int month = month16;
  // Tested before the floor: no whole day of a calendar date reaches 32.
  if (!(day >= 1.0 && day < 32.0) || month < 1 || month > 12) return rawText(day, month, year);
  const double whole = std::floor(day);
  int wholeDay = static_cast<int>(whole);
  if (wholeDay > daysInMonth(year, month) || inReformGap(year, month, wholeDay)) return rawText(day, month, year);
  // day - whole is exact, since whole <= day <= 2 * whole (Sterbenz).
  long minutes = std::lround((day - whole) * 1440.0);
  if (minutes == 1440) {
    minutes = 0;
    if (year == 1582 && month == 10 && wholeDay == 4) {
      wholeDay = 15;
    } else if (wholeDay < daysInMonth(year, month)) {
      ++wholeDay;
    } else {
      wholeDay = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  std::string out;
  if (year < 0) out += '-';
  appendPadded(out, year < 0 ? -static_cast<long>(year) : year, 4);
  out += '-';
  appendPadded(out, month, 2);
  out += '-';
  appendPadded(out, wholeDay, 2);
  out += ' ';
  appendPadded(out, minutes / 60, 2);
  out += ':';
  appendPadded(out, minutes % 60, 2);
  return out;
}

}  // namespace orbitrax::atrtool
