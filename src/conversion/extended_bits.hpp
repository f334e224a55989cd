// ExtendedBits: an extended value as the x87 unit stores it, the bit pattern
// that both backends of the arithmetic model read and write.
//
//   value = (-1)^sign * significand * 2^(max(exponent, 1) - 16383 - 63)
//
// The significand carries its integer bit explicitly (bit 63). Only canonical
// patterns are ever held:
//   zero       exponent 0, significand 0 (either sign)
//   subnormal  exponent 0, significand nonzero with bit 63 clear
//   normal     exponent 1..0x7FFE, bit 63 set
// Exponent 0x7FFF (infinity, NaN) never occurs, nor do the unnormal and
// pseudo-denormal encodings that the 80-bit format also has room for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orbitrax {

struct ExtendedBits {
  bool sign = false;
  std::uint16_t exponent = 0;     // biased by 16383
  std::uint64_t significand = 0;  // integer bit is bit 63

  friend constexpr bool operator==(const ExtendedBits&, const ExtendedBits&) = default;
};

// The two stores of a^(3/2) that threeHalvesPowers gives (extended.hpp),
// or none: decided false, and power and quotient of no meaning.
struct ThreeHalvesPowers {
  double power = 0;     // sqrt((E(a) * E(a)) * E(a)).toDouble()
  double quotient = 0;  // (E(k) / (sqrt(E(a)) * E(a))).toDouble()
  bool decided = false;
};

inline constexpr int kExtendedBias = 16383;
inline constexpr std::uint16_t kExtendedMaxExponent = 0x7FFE;  // of a finite value
inline constexpr std::uint64_t kExtendedIntegerBit = std::uint64_t{1} << 63;

// The smallest magnitudes that round to infinity in the narrower formats:
// the midpoints between the largest finite value and 2^(emax + 1), which
// round up under ties to even.
inline constexpr ExtendedBits kDoubleOverflowThreshold{false, 1023 + kExtendedBias, 0xFFFFFFFFFFFFFC00u};  // 2^1024 - 2^970
inline constexpr ExtendedBits kSingleOverflowThreshold{false, 127 + kExtendedBias, 0xFFFFFF8000000000u};   // 2^128 - 2^103

// The faults an unchecked operation records (extended.hpp), as bits of one
// word: the x87 unit's own exception flags for them, which the software
// backend keeps in the same places. Invalid covers 0 / 0, the square root of
// a negative number and a 16-bit store out of range.
inline constexpr std::uint8_t kInvalidFault = 0x01;
inline constexpr std::uint8_t kDivisionByZeroFault = 0x04;
inline constexpr std::uint8_t kOverflowFault = 0x08;
inline constexpr std::uint8_t kEveryFault = kInvalidFault | kDivisionByZeroFault | kOverflowFault;

// The domain of the decimal quotient m / 10^k (extended.hpp): m below 2^53
// and 0 <= k <= 18, so that both are doubles and 10^k a 64-bit integer.
inline constexpr std::uint64_t kDecimalQuotientLimit = std::uint64_t{1} << 53;
inline constexpr int kDecimalQuotientMaxPower = 18;

// 10^0 to 10^18, every power of ten below 2^63, as integers: the divisors of
// the decimal quotient in both backends, and the numeric text parse's
// scaling of its digits. Each is exact as a double too (10^18 = 2^18 * 5^18,
// and 5^18 < 2^53).
inline constexpr std::uint64_t kPowersOfTen[kDecimalQuotientMaxPower + 1] = {
    1u,          10u,          100u,          1000u,          10000u,          100000u,          1000000u,
    10000000u,   100000000u,   1000000000u,   10000000000u,   100000000000u,   1000000000000u,   10000000000000u,
    100000000000000u, 1000000000000000u, 10000000000000000u, 100000000000000000u, 1000000000000000000u};

// The same powers as doubles, the divisors of the decimal quotient on a
// machine's double unit (x86-64's SSE2 in the x87 backend, the software
// backend's kMachineDoubles).
inline constexpr auto kPowersOfTenAsDoubles = [] {
  std::array<double, kDecimalQuotientMaxPower + 1> powers{};
  for (std::size_t k = 0; k < powers.size(); ++k) powers[k] = static_cast<double>(kPowersOfTen[k]);
  return powers;
}();

constexpr bool isCanonical(ExtendedBits b) {
  if (b.exponent == 0) return (b.significand & kExtendedIntegerBit) == 0;
  return b.exponent <= kExtendedMaxExponent && (b.significand & kExtendedIntegerBit) != 0;
}

}  // namespace orbitrax
