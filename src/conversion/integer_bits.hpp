// Whole numbers on the integer paths of the Julian Day conversions: the
// integer value of a single, read from its bit pattern, and the 16-bit
// store of a whole number.
//
// Integer operations only: nothing here rounds, and the result is the exact
// integer the number holds. wholeValueOf is constexpr, so the tests can hold
// it to tables at compile time as well as at run time.
//
// IEEE 754 layout: sign bit, then the biased exponent, then the fraction;
// a normal number is (1.fraction) x 2^(exponent - bias), a subnormal or a
// zero has exponent field 0 and magnitude below 1, an exponent field of all
// ones is an infinity or a NaN.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

#include "common/failure.hpp"

namespace orbitrax {

// wholeValueOf: x as an integer when it is a whole number.
//
// Given:     x       single
// Returned:  the integer x holds, when x is a whole number of magnitude below
//            2^31 (+0 and -0 both give 0); nullopt for every other x: a
//            fraction, a magnitude of 2^31 or more, an infinity, a NaN.
constexpr std::optional<std::int32_t> wholeValueOf(float x) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  const std::uint32_t magnitudeBits = bits & 0x7FFF'FFFFu;
  if (magnitudeBits == 0) return 0;
  const int exponent = static_cast<int>(magnitudeBits >> 23) - 127;
  // Below 1 (a nonzero fraction or a subnormal), or 2^31 and above.
  if (exponent < 0 || exponent > 30) return std::nullopt;
  const std::uint32_t significand = (magnitudeBits & 0x007F'FFFFu) | 0x0080'0000u;
  std::uint32_t magnitude;
  if (exponent >= 23) {
    magnitude = significand << (exponent - 23);
  } else {
    const int fractionBits = 23 - exponent;
    if ((significand & ((1u << fractionBits) - 1u)) != 0) return std::nullopt;
    magnitude = significand >> fractionBits;
  }
  const auto value = static_cast<std::int32_t>(magnitude);  // below 2^31
  return (bits >> 31) != 0 ? -value : value;
}

// wholeToInt16: the 16-bit store of a whole number.
//
// Given:     n       a whole number
// Returned:  n as an int16, when it lies in -32768..32767
// Raises:    Overflow for every other n (what the model's toInt16 raises
//            for a whole number beyond the 16-bit range)
inline std::int16_t wholeToInt16(std::int64_t n) {
  if (n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max()) [[unlikely]]
    raiseFailure(FailureKind::Overflow);
  return static_cast<std::int16_t>(n);
}

}  // namespace orbitrax
