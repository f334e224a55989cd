// The distance between two floating values in units in the last place.
//
// Every value that is not a NaN has a place on one ordered integer line: the
// bit pattern of a non-negative value plus 2^(w-1) (w = 64 for a double, 32
// for a single), the complement of the pattern of a negative one. Adjacent
// representable values are one apart, and so are -0 and +0;
// the infinities sit one past the largest finite values. The distance is
// the difference of the two places: the number of steps from one value to
// the other, also across the sign (from -a to +b it is the steps from -a up
// to -0, one more to +0, and the steps from +0 to +b). It is 0 exactly when
// the bits are the same. A NaN has no place: the distance is empty.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

namespace orbitrax::atrtool {

template <typename Float, typename Bits>
constexpr Bits orderedPlace(Float value) noexcept {
  constexpr Bits kSign = Bits{1} << (8 * sizeof(Bits) - 1);
  const Bits bits = std::bit_cast<Bits>(value);
  return (bits & kSign) ? static_cast<Bits>(~bits) : static_cast<Bits>(bits | kSign);
}

template <typename Float, typename Bits>
std::optional<Bits> ulpDistance(Float a, Float b) noexcept {
  if (std::isnan(a) || std::isnan(b)) return std::nullopt;
  const Bits pa = orderedPlace<Float, Bits>(a);
  const Bits pb = orderedPlace<Float, Bits>(b);
  return pa > pb ? static_cast<Bits>(pa - pb) : static_cast<Bits>(pb - pa);
}

inline std::optional<std::uint64_t> ulpDistance(double a, double b) noexcept {
  return ulpDistance<double, std::uint64_t>(a, b);
}
inline std::optional<std::uint32_t> ulpDistance(float a, float b) noexcept {
  return ulpDistance<float, std::uint32_t>(a, b);
}

}  // namespace orbitrax::atrtool
