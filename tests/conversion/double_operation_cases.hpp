// Operands for the model's operations on doubles: pairs whose exact sum
// holds at most 64 significant bits (roundedSum), pairs whose exact product
// holds at most 53 (singleOfProduct), the domains on which they are defined.
//
// Sums:
// Each pair is a = ma * 2^(low + sa), b = mb * 2^(low + sb), with ma and mb
// below 2^53 and both magnitudes below 2^(low + 63), so their exact sum is
// a multiple of 2^low below 2^(low + 64). The generator favours what makes
// a sum hard: a sum that needs 54 to 64 bits (one rounding), ties, carries
// into the next binade, cancellation, subnormal operands and signs.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace orbitrax::testing_double_operations {

struct SumOperands {
  double a;
  double b;
};

// splitmix64 of a counter: case i is computed without the cases before it.
constexpr std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

inline double scaled(std::uint64_t m, int exponent, bool negative) {
  const double v = std::ldexp(static_cast<double>(m), exponent);  // exact: m < 2^53, no overflow
  return negative ? -v : v;
}

// A significand of `bits` bits (1..53), biased to all ones, a lone top bit
// and a top bit with a lone last bit.
inline std::uint64_t significand(std::uint64_t r, int bits) {
  const std::uint64_t top = std::uint64_t{1} << (bits - 1);
  switch (r & 7u) {
    case 0: return (top << 1) - 1;
    case 1: return top;
    case 2: return top | 1u;
    default: return top | ((r >> 3) & (top - 1));
  }
}

inline SumOperands sumOperands(std::uint64_t seed, std::uint64_t i) {
  const std::uint64_t r0 = mix(seed ^ (i * 4 + 0));
  const std::uint64_t r1 = mix(seed ^ (i * 4 + 1));
  const std::uint64_t r2 = mix(seed ^ (i * 4 + 2));
  const std::uint64_t r3 = mix(seed ^ (i * 4 + 3));
  // The lowest weight: a quarter of the cases at the subnormal end, the
  // rest anywhere up to where a sum of 64 bits still stays below 2^1023.
  const int low = (r0 & 3u) == 0 ? -1074 + static_cast<int>((r0 >> 2) % 64)
                                 : -1074 + static_cast<int>((r0 >> 2) % (1074 + 959));
  const int bitsA = 1 + static_cast<int>((r1 >> 58) % 53);
  const int bitsB = 1 + static_cast<int>((r2 >> 58) % 53);
  const std::uint64_t ma = significand(r1, bitsA);
  const std::uint64_t mb = significand(r2, bitsB);
  // Shifts that keep each magnitude below 2^(low + 63); half the cases put
  // the larger operand at the top, where the sum needs the most bits.
  const int sa = (r3 & 1u) ? 63 - bitsA : static_cast<int>((r3 >> 8) % static_cast<unsigned>(64 - bitsA));
  const int sb = static_cast<int>((r3 >> 24) % static_cast<unsigned>(64 - bitsB));
  const bool negativeA = ((r3 >> 40) & 1u) != 0;
  // A third of the pairs of opposite signs, for cancellation.
  const bool negativeB = ((r3 >> 41) % 3u == 0) ? !negativeA : ((r3 >> 43) & 1u) != 0;
  SumOperands out{scaled(ma, low + sa, negativeA), scaled(mb, low + sb, negativeB)};
  if ((r3 >> 50) & 1u) std::swap(out.a, out.b);
  return out;
}

// Products: a = ma * 2^ea, b = mb * 2^eb with ma and mb of at most 53 bits
// between them, so the product ma * mb is exact in a double, scaled to
// anywhere from below the smallest subnormal single to just below 2^127;
// the significands favour ties and near-ties of the single rounding (a
// product whose last 29 bits are 1 followed by zeros or all ones).
inline SumOperands productOperands(std::uint64_t seed, std::uint64_t i) {
  const std::uint64_t r0 = mix(seed ^ (i * 3 + 0));
  const std::uint64_t r1 = mix(seed ^ (i * 3 + 1));
  const std::uint64_t r2 = mix(seed ^ (i * 3 + 2));
  const int bitsA = 1 + static_cast<int>((r0 >> 58) % 52);
  const int bitsB = 1 + static_cast<int>((r1 >> 58) % static_cast<unsigned>(53 - bitsA));
  std::uint64_t ma = significand(r0, bitsA);
  const std::uint64_t mb = significand(r1, bitsB);
  if ((r2 & 3u) == 0 && bitsA >= 30) {
    // Ties and near-ties for b = 1: the 29 bits a single drops.
    const std::uint64_t half = std::uint64_t{1} << (bitsA - 25);
    ma = (ma & ~((half << 1) - 1)) | half;
    if ((r2 >> 2) & 1u) ma -= 1;
    if ((r2 >> 3) & 1u) ma += 2;
  }
  const int productBits = bitsA + bitsB;
  // The product's weight of its top bit, from -160 to 126.
  const int top = -160 + static_cast<int>((r2 >> 8) % 287);
  const int eb = static_cast<int>((r2 >> 20) % 40) - 20;
  const int ea = top - (productBits - 1) - eb;
  const bool useOne = ((r2 & 3u) == 0 && bitsA >= 30);
  SumOperands out{scaled(ma, ea + (useOne ? eb : 0), ((r2 >> 40) & 1u) != 0),
                  useOne ? 1.0 : scaled(mb, eb, ((r2 >> 41) & 1u) != 0)};
  if ((r2 >> 42) & 1u) std::swap(out.a, out.b);
  return out;
}

}  // namespace orbitrax::testing_double_operations
