#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "atrtool/number_text.hpp"

namespace orbitrax::atrtool {
namespace {

// The text each append gives, alone.
std::string doubleText(double value) {
  std::string s;
  appendDoubleText(s, value);
  return s;
}
std::string singleText(float value) {
  std::string s;
  appendSingleText(s, value);
  return s;
}

TEST(NumberText, DoublesInTheirShortestForm) {
  struct Case {
    std::uint64_t bits;
    const char* text;
  };
  const Case cases[] = {
      {0x0000000000000000, "0"},
      {0x8000000000000000, "-0"},
      {0x3FF0000000000000, "1"},
      {0x3FB999999999999A, "0.1"},                   // the double nearest to 0.1
      {0x3FB999999999999B, "0.10000000000000002"},   // one ulp above it
      {0x3FD5555555555555, "0.3333333333333333"},
      {0x4415AF1D78B58C40, "1e+20"},                 // exponent form where it is shorter
      {0x4206FEE0E1A80000, "12345678901"},           // plain digits where they are shorter
      {0x3EB0C6F7A0B5ED8D, "1e-06"},
      {0x0000000000000001, "5e-324"},                // smallest subnormal
      {0x000FFFFFFFFFFFFF, "2.225073858507201e-308"},  // largest subnormal
      {0x0010000000000000, "2.2250738585072014e-308"},
      {0x8010000000000000, "-2.2250738585072014e-308"},
      {0x7FEFFFFFFFFFFFFF, "1.7976931348623157e+308"},
      {0x401A40DF7178D6E5, "6.56335236835523"},
      {0x7FF0000000000000, "inf"},
      {0xFFF0000000000000, "-inf"},
      {0x7FF8000000000000, "nan(0x7ff8000000000000)"},
      {0xFFF8000000000000, "nan(0xfff8000000000000)"},
      {0x7FF0000000000001, "nan(0x7ff0000000000001)"},  // signalling, payload 1
      {0xFFFFFFFFFFFFFFFF, "nan(0xffffffffffffffff)"},
  };
  for (const Case& c : cases) EXPECT_EQ(doubleText(std::bit_cast<double>(c.bits)), c.text) << std::hex << c.bits;
}

TEST(NumberText, SinglesAsSinglesNotWidened) {
  struct Case {
    std::uint32_t bits;
    const char* text;
  };
  const Case cases[] = {
      {0x00000000, "0"},
      {0x80000000, "-0"},
      {0x3DCCCCCD, "0.1"},        // as a double it would be 0.10000000149011612
      {0x3E19999A, "0.15"},
      {0x40551EB8, "3.33"},
      {0x3F800001, "1.0000001"},
      {0x00000001, "1e-45"},      // smallest subnormal single
      {0x007FFFFF, "1.1754942e-38"},
      {0x7F7FFFFF, "3.4028235e+38"},
      {0x4B3C614E, "12345678"},
      {0x7F800000, "inf"},
      {0xFF800000, "-inf"},
      {0x7FC00000, "nan(0x7fc00000)"},
      {0xFFC00001, "nan(0xffc00001)"},
      {0x7F800001, "nan(0x7f800001)"},
  };
  for (const Case& c : cases) EXPECT_EQ(singleText(std::bit_cast<float>(c.bits)), c.text) << std::hex << c.bits;
}

// Every finite text reads back to the same bits, with the C library's own
// parsers; on random patterns over the whole range, both kinds.
TEST(NumberText, FiniteTextsReadBackToTheSameBits) {
  std::mt19937_64 random(59800);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = random();
    const double d = std::bit_cast<double>(bits);
    if (std::isfinite(d)) {
      const std::string text = doubleText(d);
      char* end = nullptr;
      errno = 0;
      const double back = std::strtod(text.c_str(), &end);
      ASSERT_EQ(*end, '\0') << text;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(back), bits) << text;
    }
    const auto bits32 = static_cast<std::uint32_t>(bits >> 17);
    const float f = std::bit_cast<float>(bits32);
    if (std::isfinite(f)) {
      const std::string text = singleText(f);
      char* end = nullptr;
      const float back = std::strtof(text.c_str(), &end);
      ASSERT_EQ(*end, '\0') << text;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(back), bits32) << text;
    }
  }
}

// Shortest: with p the fewest significant digits that read back (found with
// printf's correctly rounded %.*e), the text is never longer than the
// scientific form with p digits, and where it has an exponent it is that
// form. (A plain form may be as long and carry more digits, as in
// "107720828089720592", the exact value, rather than ...590.)
TEST(NumberText, NoShorterTextReadsBack) {
  std::mt19937_64 random(2022);
  for (int i = 0; i < 20000; ++i) {
    const double d = std::bit_cast<double>(random());
    if (!std::isfinite(d)) continue;
    const std::string text = doubleText(d);
    char scientific[64];
    for (int p = 1; p <= 17; ++p) {
      std::snprintf(scientific, sizeof scientific, "%.*e", p - 1, d);
      if (std::strtod(scientific, nullptr) == d) break;
    }
    ASSERT_LE(text.size(), std::strlen(scientific)) << text << " vs " << scientific;
    if (text.find('e') != std::string::npos) {
      ASSERT_EQ(text, scientific);
    }
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (!std::isfinite(f)) continue;
    const std::string singleForm = singleText(f);
    for (int p = 1; p <= 9; ++p) {
      std::snprintf(scientific, sizeof scientific, "%.*e", p - 1, static_cast<double>(f));
      if (std::strtof(scientific, nullptr) == f) break;
    }
    ASSERT_LE(singleForm.size(), std::strlen(scientific)) << singleForm << " vs " << scientific;
    if (singleForm.find('e') != std::string::npos) {
      ASSERT_EQ(singleForm, scientific);
    }
  }
}

}  // namespace
}  // namespace orbitrax
