// The bit patterns the tests compare values by: -0 differs from +0, and one
// unit in the last place shows.
#pragma once

#include <bit>
#include <cstdint>

namespace orbitrax::support {

inline std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }
inline std::uint32_t bitsOf(float v) { return std::bit_cast<std::uint32_t>(v); }

// v through memory the compiler cannot see into, so that an operation on it
// runs at run time in the backend under test instead of being folded at
// compile time.
template <class T>
T opaque(T v) {
  __asm__ __volatile__("" : "+m"(v));
  return v;
}

}  // namespace orbitrax::support
