// Decimal text of the floating fields, for people and for programs alike.
//
// A finite value is written in the shortest decimal form that reads back
// (strtod, strtof, any correct parser) to exactly the same value: -0 keeps
// its sign ("-0"), subnormals are written out ("5e-324"), and a single is
// written as a single (0.1f gives "0.1", not the digits of its widened
// double). The form is std::to_chars's shortest one: plain digits or an
// exponent ("1e+22", "1.5e-07"), whichever is shorter.
//
// The converter never writes an infinity or a NaN, but a foreign file may
// hold them; they are written in one stable way that keeps every bit:
//   +infinity "inf", -infinity "-inf",
//   a NaN "nan(0x" + all its bits in lower-case hexadecimal, 16 digits for a
//   double, 8 for a single + ")": "nan(0x7ff8000000000000)",
//   "nan(0xffc00001)". Sign, quiet bit and payload are all in those digits.
#pragma once

#include <string>

namespace orbitrax::atrtool {

void appendDoubleText(std::string& out, double value);
void appendSingleText(std::string& out, float value);

inline std::string doubleText(double value) {
  std::string s;
  appendDoubleText(s, value);
  return s;
}
inline std::string singleText(float value) {
  std::string s;
  appendSingleText(s, value);
  return s;
}

}  // namespace orbitrax::atrtool
