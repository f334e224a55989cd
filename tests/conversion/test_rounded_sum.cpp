// Extended::roundedSum, the model's one sum of doubles: on the boundary
// cases of a single rounding to double, and on generated pairs of its
// domain against the extended sum and store it stands for, checked and
// unchecked alike, and against the double sum of the machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "conversion/extended.hpp"
#include "rounded_sum_cases.hpp"
#include "support/bits.hpp"

namespace orbitrax {
namespace {

using support::bitsOf;
using testing_rounded_sum::sumOperands;

template <class T>
T opaque(T v) {
  __asm__ __volatile__("" : "+m"(v));
  return v;
}

constexpr double kMin = std::numeric_limits<double>::denorm_min();

struct SumRow {
  const char* what;
  double a;
  double b;
  double sum;
};
const SumRow kSums[] = {
    {"exact", 2459800.25, 0.5, 2459800.75},
    {"exact, at the top of the Julian Days", 0x1.fffffep23, 0.5, 0x1.ffffffp23},
    {"tie into the next binade, to even", 0x1.fffffffffffffp23, 0.5, 0x1.0000008p24},
    {"tie, down to even", 1.0, 0x1p-53, 1.0},
    {"tie, up to even", 0x1.0000000000001p0, 0x1p-53, 0x1.0000000000002p0},
    {"just above a tie, 64 bits", 1.0, 0x1.004p-53, 0x1.0000000000001p0},
    {"just below a tie", 0x1.fffffffffffffp0, 0x1.ffp-54, 0x1.fffffffffffffp0},
    {"carry of a tie into 2^53", 0x1.fffffffffffffp52, 0.5, 0x1p53},
    {"cancellation gives +0", 3.75, -3.75, 0.0},
    {"-0 + -0 is -0", -0.0, -0.0, -0.0},
    {"-0 + +0 is +0", -0.0, 0.0, 0.0},
    {"subnormals, exact", kMin, kMin, 2 * kMin},
    {"subnormal into the normal range", 0x0.fffffffffffffp-1022, kMin, 0x1p-1022},
    {"a fraction of the day", 2459800.875, -2459800.0, 0.875},
    {"negative, tie to even", -1.0, -0x1p-53, -1.0},
    {"near the top of the range", 0x1.fffffffffffffp1022, 0x1p969, 0x1p1023},
};

template <class E>
void expectSums() {
  for (const SumRow& row : kSums) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(bitsOf(E::roundedSum(opaque(row.a), opaque(row.b))), bitsOf(row.sum));
    EXPECT_EQ(bitsOf(E::roundedSum(opaque(row.b), opaque(row.a))), bitsOf(row.sum));
  }
}

TEST(RoundedSum, BoundaryCases) {
  expectSums<Extended>();
  clearFaultRecord();
  expectSums<UncheckedExtended>();
  EXPECT_EQ(recordedFaults(), 0);
}

// Generated pairs of the domain: the bits of the extended sum and store,
// of the unchecked twin (which records nothing) and of the machine's
// double sum, one rounding of the exact sum.
TEST(RoundedSum, IsTheExtendedSumAndStoreOnItsDomain) {
  clearFaultRecord();
  std::uint64_t mismatches = 0;
  for (std::uint64_t i = 0; i < 200000; ++i) {
    const auto [a, b] = sumOperands(0x5EED5u, i);
    const std::uint64_t expected = bitsOf((Extended(a) + Extended(b)).toDouble());
    const std::uint64_t got = bitsOf(Extended::roundedSum(opaque(a), opaque(b)));
    const std::uint64_t unchecked = bitsOf(UncheckedExtended::roundedSum(opaque(a), opaque(b)));
    const std::uint64_t machine = bitsOf(opaque(a) + opaque(b));
    if (got == expected && unchecked == expected && machine == expected) continue;
    if (++mismatches <= 5)
      ADD_FAILURE() << std::hexfloat << a << " + " << b << ": " << Extended::roundedSum(a, b) << ", extended "
                    << (Extended(a) + Extended(b)).toDouble() << ", machine " << a + b;
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(recordedFaults(), 0);
}

}  // namespace
}  // namespace orbitrax
