// The model's operations on doubles, roundedSum and singleOfProduct: on the
// boundary cases of their one rounding, and on generated pairs of their
// domains against the extended operation and store each stands for,
// checked and unchecked alike, and against the machine's own arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "conversion/extended.hpp"
#include "double_operation_cases.hpp"
#include "support/bits.hpp"

namespace orbitrax {
namespace {

using support::bitsOf;
using testing_double_operations::productOperands;
using testing_double_operations::sumOperands;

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

constexpr float kMinF = std::numeric_limits<float>::denorm_min();
constexpr float kMaxF = std::numeric_limits<float>::max();

struct ProductRow {
  const char* what;
  double a;
  double b;
  float product;
};
const ProductRow kProducts[] = {
    {"exact", 0.375, 24.0, 9.0f},
    {"a fraction of 31 bits, to exactly 24 hours", 0x1.fffffffcp-1, 24.0, 24.0f},
    {"tie, down to even", 0x1.000001p0, 1.0, 1.0f},
    {"tie, up to even", 0x1.000003p0, 1.0, 0x1.000004p0f},
    {"just below a tie, 53 bits", 0x1.000000fffffffp0, 1.0, 1.0f},
    {"just above a tie", 0x1.0000010000001p0, 1.0, 0x1.000002p0f},
    {"a product of 53 bits", 0x1.ffffffp26, 0x1.0000001p0, 0x1.000000p27f},
    {"negative", -0.375, 24.0, -9.0f},
    {"-0", -0.0, 24.0, -0.0f},
    {"+0 times a negative is -0", 0.0, -24.0, -0.0f},
    {"the smallest subnormal", 0x1p-149, 1.0, kMinF},
    {"half the smallest subnormal, tie to 0", 0x1p-150, 1.0, 0.0f},
    {"three quarters of it, up", 0x1.8p-150, 1.0, kMinF},
    {"three halves of it, tie up to even", 0x1.8p-149, 1.0, 2 * kMinF},
    {"just below the overflow threshold", 0x1.fffffefffffffp127, 1.0, kMaxF},
};

template <class E>
void expectProducts() {
  for (const ProductRow& row : kProducts) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(bitsOf(E::singleOfProduct(opaque(row.a), opaque(row.b))), bitsOf(row.product));
    EXPECT_EQ(bitsOf(E::singleOfProduct(opaque(row.b), opaque(row.a))), bitsOf(row.product));
  }
}

TEST(SingleOfProduct, BoundaryCases) {
  expectProducts<Extended>();
  clearFaultRecord();
  expectProducts<UncheckedExtended>();
  EXPECT_EQ(recordedFaults(), 0);
}

// Generated pairs of the domain: the bits of the extended product and
// single store, of the unchecked twin and of the machine's double product
// (exact there) stored as a single.
TEST(SingleOfProduct, IsTheExtendedProductAndStoreOnItsDomain) {
  clearFaultRecord();
  std::uint64_t mismatches = 0;
  for (std::uint64_t i = 0; i < 200000; ++i) {
    const auto [a, b] = productOperands(0x5EED6u, i);
    const std::uint32_t expected = bitsOf((Extended(a) * Extended(b)).toSingle());
    const std::uint32_t got = bitsOf(Extended::singleOfProduct(opaque(a), opaque(b)));
    const std::uint32_t unchecked = bitsOf(UncheckedExtended::singleOfProduct(opaque(a), opaque(b)));
    const std::uint32_t machine = bitsOf(static_cast<float>(opaque(a) * opaque(b)));
    if (got == expected && unchecked == expected && machine == expected) continue;
    if (++mismatches <= 5)
      ADD_FAILURE() << std::hexfloat << a << " * " << b << ": " << Extended::singleOfProduct(a, b) << ", extended "
                    << (Extended(a) * Extended(b)).toSingle();
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(recordedFaults(), 0);
}

}  // namespace
}  // namespace orbitrax
