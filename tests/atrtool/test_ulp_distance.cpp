#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "atrtool/ulp_distance.hpp"

namespace orbitrax::atrtool {
namespace {

double d(std::uint64_t bits) { return std::bit_cast<double>(bits); }
float f(std::uint32_t bits) { return std::bit_cast<float>(bits); }

TEST(UlpDistance, Doubles) {
  struct Case {
    std::uint64_t a, b, distance;
  };
  const Case cases[] = {
      {0x3FF0000000000000, 0x3FF0000000000000, 0},
      {0x3FF0000000000000, 0x3FF0000000000001, 1},
      {0x3FF0000000000001, 0x3FF0000000000000, 1},                  // symmetric
      {0x4029000000000000, 0x4029000000000003, 3},                  // 12.5 and three steps up
      {0x3FEFFFFFFFFFFFFF, 0x3FF0000000000001, 2},                  // across a power of two
      {0x0000000000000000, 0x8000000000000000, 1},                  // +0 and -0
      {0x0000000000000001, 0x8000000000000001, 3},                  // -min .. -0 .. +0 .. +min
      {0xBFF0000000000000, 0x3FF0000000000000, 2 * 0x3FF0000000000000ull + 1},  // -1 to 1
      {0x7FEFFFFFFFFFFFFF, 0x7FF0000000000000, 1},                  // largest finite to infinity
      {0xFFF0000000000000, 0x7FF0000000000000, 0xFFE0000000000001},  // -inf to +inf: the widest
      {0x000FFFFFFFFFFFFF, 0x0010000000000000, 1},                  // subnormal to normal
  };
  for (const Case& c : cases) {
    const auto got = ulpDistance(d(c.a), d(c.b));
    ASSERT_TRUE(got) << std::hex << c.a << " " << c.b;
    EXPECT_EQ(*got, c.distance) << std::hex << c.a << " " << c.b;
  }
}

TEST(UlpDistance, Singles) {
  struct Case {
    std::uint32_t a, b, distance;
  };
  const Case cases[] = {
      {0x3F800000, 0x3F800001, 1},
      {0x00000000, 0x80000000, 1},
      {0x00000001, 0x80000001, 3},
      {0xBF800000, 0x3F800000, 2 * 0x3F800000u + 1},
      {0x7F7FFFFF, 0x7F800000, 1},
      {0xFF800000, 0x7F800000, 0xFF000001},
  };
  for (const Case& c : cases) {
    const auto got = ulpDistance(f(c.a), f(c.b));
    ASSERT_TRUE(got) << std::hex << c.a << " " << c.b;
    EXPECT_EQ(*got, c.distance) << std::hex << c.a << " " << c.b;
  }
}

// The distance is the number of nextafter steps from one value to the
// other, away from zero.
TEST(UlpDistance, AgreesWithNextafterWalks) {
  const double starts[] = {1.0, 12.5, 1e-310, 4.9e-324 * 3, 1e300};
  for (double start : starts) {
    double x = start;
    for (std::uint64_t steps = 1; steps <= 64; ++steps) {
      x = std::nextafter(x, std::numeric_limits<double>::infinity());
      EXPECT_EQ(*ulpDistance(start, x), steps) << start;
    }
  }
  // Across zero both zeros count: -2min, -min, -0, +0, +min, +2min.
  EXPECT_EQ(*ulpDistance(-d(2), d(2)), 5u);
}

TEST(UlpDistance, NaNHasNoDistance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(ulpDistance(nan, 1.0));
  EXPECT_FALSE(ulpDistance(1.0, nan));
  EXPECT_FALSE(ulpDistance(nan, nan));
  EXPECT_FALSE(ulpDistance(d(0x7FF0000000000001), d(0x7FF0000000000001)));
  EXPECT_FALSE(ulpDistance(std::numeric_limits<float>::quiet_NaN(), 0.0f));
}

}  // namespace
}  // namespace orbitrax::atrtool
