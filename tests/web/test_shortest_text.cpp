// The WebAssembly build's floating std::to_chars (web/compat/libcxx13.hpp)
// against this C++ library's own, on the values where the two ways of
// finding the digits part and on random bit patterns.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "web/compat/shortest_text.hpp"

namespace orbitrax::compat {
namespace {

template <class T>
std::string standardText(T value) {
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

template <class T>
std::string compatText(T value) {
  char text[kShortestTextBytes];
  return std::string(text, shortestText(value, text));
}

// Counts the values whose texts differ; names the first few.
template <class T>
class Comparison {
 public:
  void check(T value) {
    if (std::isnan(value)) return;
    ++checked_;
    const std::string standard = standardText(value);
    const std::string compat = compatText(value);
    if (standard == compat) return;
    if (++differing_ <= 5) ADD_FAILURE() << std::hexfloat << value << ": " << compat << " against " << standard;
  }
  ~Comparison() { EXPECT_EQ(differing_, 0u) << "of " << checked_ << " values"; }

 private:
  std::uint64_t checked_ = 0;
  std::uint64_t differing_ = 0;
};

template <class T, class Bits>
void checkAroundEveryPowerOfTwo(Comparison<T>& comparison, int exponentBits, int fractionBits) {
  for (Bits e = 0; e < (Bits{1} << exponentBits) - 1; ++e) {
    const Bits power = static_cast<Bits>(e << fractionBits);
    for (Bits d = 0; d < 4; ++d) {
      for (const Bits bits : {static_cast<Bits>(power + d), static_cast<Bits>(power - d - 1)}) {
        comparison.check(std::bit_cast<T>(bits));
        comparison.check(-std::bit_cast<T>(bits));
      }
    }
  }
}

TEST(ShortestText, DoublesAroundEveryPowerOfTwo) {
#ifdef _WIN32
  // The shim finds its digits with the C library's strtod, exact in glibc
  // and libc++'s C library; MinGW-w64's misreads decimals just below a
  // power of two (3.839223843572815e-239 as 2^-792). The shim serves the
  // WebAssembly build alone, and no program reads numbers with strtod.
  GTEST_SKIP() << "MinGW-w64's strtod is not exact next to a power of two";
#endif
  Comparison<double> comparison;
  checkAroundEveryPowerOfTwo<double, std::uint64_t>(comparison, 11, 52);
}

TEST(ShortestText, SinglesAroundEveryPowerOfTwo) {
  Comparison<float> comparison;
  checkAroundEveryPowerOfTwo<float, std::uint32_t>(comparison, 8, 23);
}

TEST(ShortestText, PowersOfTenAndTheFormsBetweenFixedAndExponent) {
  Comparison<double> doubles;
  Comparison<float> singles;
  for (int e = -330; e <= 310; ++e) {
    for (const double m : {1.0, 1.5, 9.999999999999999, 123456789.0}) {
      const double v = m * std::pow(10.0, e);
      doubles.check(v);
      doubles.check(std::nextafter(v, 0.0));
      doubles.check(std::nextafter(v, INFINITY));
      singles.check(static_cast<float>(v));
    }
  }
  for (const double v : {0.0, -0.0, 1e-5, 1e-4, 1e21, 1e22, 123456789012345680000.0, 5e-324, 2.5, 4e205,
                         std::numeric_limits<double>::max(), std::numeric_limits<double>::min(), double{INFINITY}, -double{INFINITY},
                         9007199254740993.0, 0.1, 0.3})
    doubles.check(v);
  for (const float v : {0.0f, -0.0f, 3.33f, 0.12f, 1e-45f, 3.4028235e38f, 16777216.0f, 1e-7f, float{INFINITY}})
    singles.check(v);
  EXPECT_EQ(compatText(std::nan("")), standardText(std::nan("")));
}

TEST(ShortestText, RandomBitPatterns) {
  std::mt19937_64 random(2024);
  Comparison<double> doubles;
  Comparison<float> singles;
  for (int i = 0; i < 100000; ++i) {
    const double d = std::bit_cast<double>(random());
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    doubles.check(d);
    singles.check(f);
  }
}

TEST(ShortestText, RefusesABufferTooSmall) {
  char text[4];
  const auto r = shortestChars(text, text + sizeof text, 2.5e-7);
  EXPECT_EQ(r.ec, std::errc::value_too_large);
  EXPECT_EQ(r.ptr, text + sizeof text);
  const auto fits = shortestChars(text, text + sizeof text, 2.5);
  EXPECT_EQ(fits.ec, std::errc{});
  EXPECT_EQ(std::string(text, fits.ptr), "2.5");
}

}  // namespace
}  // namespace orbitrax::compat
