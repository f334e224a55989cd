// Bit patterns of the arithmetic model in tests: how a failed comparison
// prints one, and patterns written by their value.
#pragma once

#include <bit>
#include <cstdint>
#include <ostream>

#include "conversion/extended_bits.hpp"

namespace orbitrax {

// -3FFF:8000000000000000 is -1: sign, biased exponent, significand (hex).
inline void PrintTo(const ExtendedBits& b, std::ostream* os) {
  const auto flags = os->flags();
  *os << (b.sign ? '-' : '+') << std::hex << std::uppercase << b.exponent << ":" << b.significand;
  os->flags(flags);
}

namespace support {

// The normal value significand * 2^(power - 63): power is the binary
// exponent of the significand's integer bit (bit 63, which must be set).
// normal(0, 0x8000000000000000) is 1, normal(-64, 0x8000000000000000) is
// 2^-64, normal(0, 0x8000000000000001) is 1 + 2^-63.
constexpr ExtendedBits normal(int power, std::uint64_t significand) {
  return ExtendedBits{false, static_cast<std::uint16_t>(power + kExtendedBias), significand};
}
// 2^power.
constexpr ExtendedBits powerOfTwo(int power) { return normal(power, kExtendedIntegerBit); }
// The subnormal (or zero) significand * 2^-16445.
constexpr ExtendedBits subnormal(std::uint64_t significand) { return ExtendedBits{false, 0, significand}; }
constexpr ExtendedBits negative(ExtendedBits b) { return ExtendedBits{!b.sign, b.exponent, b.significand}; }

// The magnitude m (an integer below 2^64) with the given sign, normalised.
constexpr ExtendedBits integerPattern(bool sign, std::uint64_t m) {
  if (m == 0) return ExtendedBits{sign, 0, 0};
  const int shift = std::countl_zero(m);
  return ExtendedBits{sign, static_cast<std::uint16_t>(kExtendedBias + 63 - shift), m << shift};
}

}  // namespace support
}  // namespace orbitrax
