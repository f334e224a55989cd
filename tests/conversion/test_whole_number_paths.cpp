// The whole-number paths of the Julian Day conversions and the bit-pattern
// readings under them: their domains at the edges, and slices of the
// brute-force proofs (tests/support/whole_number_proofs.hpp) that
// tests/proofs/prove_whole_days.cpp runs over the whole domains.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "conversion/integer_bits.hpp"
#include "conversion/julian_day.hpp"
#include "conversion/recent_days.hpp"
#include "support/whole_number_proofs.hpp"

namespace orbitrax {
namespace {

using support::ProofTally;

constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr double kInf = std::numeric_limits<double>::infinity();

void expectProven(const ProofTally& t) {
  EXPECT_EQ(t.mismatches, 0u) << t.firstMismatch;
  EXPECT_GT(t.inDomain, 0u) << "the path under proof was never taken";
}

// ---------------------------------------------------------------------------
// Bit-pattern readings

struct WholeValueRow {
  float x;
  std::optional<std::int32_t> value;
};
const WholeValueRow kWholeValues[] = {
    {0.0f, 0},
    {-0.0f, 0},
    {1.0f, 1},
    {-1.0f, -1},
    {0.5f, std::nullopt},
    {-0.5f, std::nullopt},
    {0x1p-149f, std::nullopt},  // smallest subnormal
    {1.5f, std::nullopt},
    {2022.0f, 2022},
    {0x1.fffffep22f, std::nullopt},  // 8388607.5, the last fraction
    {0x1p23f, 8388608},
    {0x1.fffffep30f, 2147483520},  // largest single below 2^31
    {-0x1.fffffep30f, -2147483520},
    {0x1p31f, std::nullopt},
    {-0x1p31f, std::nullopt},  // magnitude 2^31: outside, though it fits int32
    {kInfF, std::nullopt},
    {-kInfF, std::nullopt},
    {std::numeric_limits<float>::quiet_NaN(), std::nullopt},
};

TEST(WholeValueOf, Edges) {
  for (const auto& row : kWholeValues) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << row.x);
    EXPECT_EQ(wholeValueOf(row.x), row.value);
  }
}

// Every single of these bit ranges (both signs): zero and the subnormals
// next to it, 0.5 to 2, the last fractions below 2^23 and the first whole
// numbers above it, the singles around 2^31, the infinity and the NaNs.
TEST(WholeValueOf, AgreesWithTruncOnSlices) {
  const std::uint64_t starts[] = {0x0000'0000, 0x3EFF'0000, 0x4AFF'0000, 0x4EFF'0000, 0x7F7F'0000};
  for (const std::uint64_t sign : {0x0000'0000u, 0x8000'0000u})
    for (const std::uint64_t start : starts) {
      SCOPED_TRACE(testing::Message() << std::hex << (sign | start));
      const ProofTally t = support::proveWholeValueOf(sign | start, (sign | start) + 0x2'0000);
      EXPECT_EQ(t.mismatches, 0u) << t.firstMismatch;
    }
  const ProofTally around1 = support::proveWholeValueOf(0x3F00'0000, 0x4000'0000);
  expectProven(around1);
}

TEST(TruncatedInteger, AgreesWithTruncOnEveryExponent) {
  expectProven(support::proveTruncatedInteger(0, 2047, 64, 1));
}

// ---------------------------------------------------------------------------
// Domains: what lies outside goes to the stepwise path.

struct DateDomainRow {
  const char* what;
  float day, month, year;
  bool inside;
};
const DateDomainRow kDateDomain[] = {
    {"a real epoch", 9.0f, 8.0f, 2022.0f, true},
    {"day with a fraction", 9.25f, 8.0f, 2022.0f, true},
    {"year -0 and month -0 read as 0", 1.0f, -0.0f, -0.0f, true},
    {"largest year", 1.0f, 1.0f, 65536.0f, true},
    {"year beyond", 1.0f, 1.0f, 65537.0f, false},
    {"smallest year", 1.0f, 1.0f, -65536.0f, true},
    {"year below", 1.0f, 1.0f, -65537.0f, false},
    {"year with a fraction", 1.0f, 1.0f, 2022.5f, false},
    {"month 99", 1.0f, 99.0f, 2022.0f, true},
    {"month 100", 1.0f, 100.0f, 2022.0f, false},
    {"month -99", 1.0f, -99.0f, 2022.0f, true},
    {"month -100", 1.0f, -100.0f, 2022.0f, false},
    {"month with a fraction", 1.0f, 2.5f, 2022.0f, false},
    {"largest day", 0x1.387ffep13f, 1.0f, 2022.0f, true},
    {"day 10000", 10000.0f, 1.0f, 2022.0f, false},
    {"day -10000", -10000.0f, 1.0f, 2022.0f, false},
    {"day NaN", std::numeric_limits<float>::quiet_NaN(), 1.0f, 2022.0f, false},
    {"year 1580: Julian whatever the day", 1.0f, 1.0f, 1580.0f, true},
    {"year 1581: the switch needs G", 1.0f, 1.0f, 1581.0f, false},
    {"year 1582", 15.0f, 10.0f, 1582.0f, false},
    {"year 1584", 1.0f, 1.0f, 1584.0f, false},
    {"year 1585: Gregorian whatever the day", 1.0f, 1.0f, 1585.0f, true},
};

TEST(WholeDateDomain, Edges) {
  for (const auto& row : kDateDomain) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(inWholeDateDomain(row.day, row.month, row.year), row.inside);
  }
}

struct DayDomainRow {
  double julianDay;
  bool inside;
};
const DayDomainRow kDayDomain[] = {
    {2459800.5, true},
    {0.0, true},
    {-0.0, true},
    {-0.5, true},
    {0x1.fffffffffffffp23, true},
    {-0x1.fffffffffffffp23, true},
    {0x1p24, false},
    {-0x1p24, false},
    {1e300, false},
    {kInf, false},
    {std::numeric_limits<double>::quiet_NaN(), false},
};

TEST(WholeDayDomain, Edges) {
  for (const auto& row : kDayDomain) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << row.julianDay);
    EXPECT_EQ(inWholeDayDomain(row.julianDay), row.inside);
  }
}

// The shorter path's domain, 2^21 <= julianDay < 2^24.
const DayDomainRow kRecentDayDomain[] = {
    {2459800.5, true},
    {0x1p21, true},
    {0x1.fffffffffffffp20, false},
    {0x1.fffffffffffffp23, true},
    {0x1p24, false},
    {-2459800.5, false},
    {-0x1p21, false},
    {0.0, false},
    {-0.0, false},
    {kInf, false},
    {-kInf, false},
    {std::numeric_limits<double>::quiet_NaN(), false},
    {-std::numeric_limits<double>::quiet_NaN(), false},
};

TEST(RecentDayDomain, Edges) {
  for (const auto& row : kRecentDayDomain) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << row.julianDay);
    EXPECT_EQ(inRecentDayDomain(row.julianDay), row.inside);
  }
}

// ---------------------------------------------------------------------------
// Slices of the proofs

// Every day from 1900 to 2100, where the passages of real lists fall.
TEST(WholeDayPath, EveryDayOf1900To2100) { expectProven(support::proveDateFromJulianDay(2415020, 2488070)); }

// Around the places where the steps change: JD 0, the Gregorian switch
// (Z = 2299161), the first day numbers whose year leaves the 16-bit range
// (Z = 13689326, 1 January 32768; Z = -10248126 on the negative side), the
// start of the shorter path (2^21) and the edges of the domain.
TEST(WholeDayPath, AroundTheEdges) {
  const std::int64_t centres[] = {0,          2299161,    13689326, -10248126, std::int64_t{1} << 21,
                                  std::int64_t{1} << 24, -(std::int64_t{1} << 24)};
  for (const std::int64_t c : centres) {
    SCOPED_TRACE(c);
    expectProven(support::proveDateFromJulianDay(c - 1500, c + 1500));
  }
}

// Every 4099th day number across the whole domain and past its edges.
TEST(WholeDayPath, AcrossTheDomain) {
  ProofTally total;
  constexpr std::int64_t kEdge = (std::int64_t{1} << 24) + 16;
  for (std::int64_t z = -kEdge; z <= kEdge; z += 4099) total.add(support::proveDateFromJulianDay(z, z));
  expectProven(total);
}

// Every month of the domain and past it, in the years of real epochs and
// those around the calendar switch.
TEST(WholeDatePath, EveryMonthOf1500To2200) { expectProven(support::proveJulianDayFromDate(1500, 2200, -101, 101)); }

// Every 97th year across the whole domain and past its edges, and the
// years at its edges, every month.
TEST(WholeDatePath, AcrossTheDomain) {
  ProofTally total;
  for (std::int32_t y = -65536 - 16; y <= 65536 + 16; y += 97)
    total.add(support::proveJulianDayFromDate(y, y, -101, 101));
  total.add(support::proveJulianDayFromDate(-65536 - 3, -65536 + 3, -101, 101));
  total.add(support::proveJulianDayFromDate(65536 - 3, 65536 + 3, -101, 101));
  expectProven(total);
}

}  // namespace
}  // namespace orbitrax
