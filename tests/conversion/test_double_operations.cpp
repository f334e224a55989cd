// The model's operations on doubles, roundedSum and singleOfProduct: on the
// boundary cases of their one rounding, and on generated pairs of their
// domains against the extended operation and store each stands for,
// checked and unchecked alike, and against the machine's own arithmetic.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "conversion/extended.hpp"
#include "double_operation_cases.hpp"
#include "support/bits.hpp"

namespace orbitrax {
namespace {

using support::bitsOf;
using testing_double_operations::productOperands;
using testing_double_operations::sumOperands;

using support::opaque;

// 2^-1074, one unit in the last place of a subnormal double, so sums of subnormals such as kMin +
// kMin are exact.
constexpr double kMin = std::numeric_limits<double>::denorm_min();
constexpr float kMinF = std::numeric_limits<float>::denorm_min();
constexpr float kMaxF = std::numeric_limits<float>::max();

template <class R>
struct Row {
  // Goes into the trace of a failing row, which would otherwise show only bit patterns.
  const char* what;
  double a;
  double b;
  // Compared by bit pattern, so a row expecting -0 fails on +0, which == would let through.
  R result;
};

// Near 1 a double's unit is 2^-52, so adding 2^-53 is a tie. From 1 it falls back to 1, whose last
// bit is even; from 1 + 2^-52, which is odd, it goes up to 1 + 2^-51. The 64-bit row adds 2^-53 +
// 2^-63: the last bit decides the rounding, and dropping it early would give 1.
const Row<double> kSums[] = {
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

// Near 1 a single's unit is 2^-23, so 1 + 2^-24 is a tie. In the row with factor 3 the exact
// product is 3 + 3 * 2^-24, three quarters of the unit 2^-22 above 3, and goes up; narrowing the
// first operand to single beforehand would make it 1 and the result 3.
const Row<float> kProducts[] = {
    {"exact", 0.375, 24.0, 9.0f},
    {"a fraction of 31 bits, to exactly 24 hours", 0x1.fffffffcp-1, 24.0, 24.0f},
    {"tie, down to even", 0x1.000001p0, 1.0, 1.0f},
    {"tie, up to even", 0x1.000003p0, 1.0, 0x1.000004p0f},
    {"just below a tie, 53 bits", 0x1.000000fffffffp0, 1.0, 1.0f},
    {"just above a tie", 0x1.0000010000001p0, 1.0, 0x1.000002p0f},
    {"a product of 53 bits", 0x1.ffffffp26, 0x1.0000001p0, 0x1.000000p27f},
    {"one rounding, not two", 0x1.000001p0, 3.0, 0x1.800002p1f},
    {"negative", -0.375, 24.0, -9.0f},
    {"-0", -0.0, 24.0, -0.0f},
    {"+0 times a negative is -0", 0.0, -24.0, -0.0f},
    {"the smallest subnormal", 0x1p-149, 1.0, kMinF},
    {"half the smallest subnormal, tie to 0", 0x1p-150, 1.0, 0.0f},
    {"three quarters of it, up", 0x1.8p-150, 1.0, kMinF},
    {"three halves of it, tie up to even", 0x1.8p-149, 1.0, 2 * kMinF},
    {"just below the overflow threshold", 0x1.fffffefffffffp127, 1.0, kMaxF},
};

// The operations under test, over either twin E.
struct RoundedSum {
  template <class E>
  static double of(double a, double b) { return E::roundedSum(opaque(a), opaque(b)); }
  // Rounds twice, to 64 bits and then to 53. Outside a suitable domain this differs from one
  // rounding: 1 + (2^-53 + 2^-70) becomes the tie 1 + 2^-53 and then 1, while a direct rounding
  // gives 1 + 2^-52.
  template <class E>
  static double reference(double a, double b) { return (E(a) + E(b)).toDouble(); }
  static double machine(double a, double b) { return opaque(a) + opaque(b); }
};
struct SingleOfProduct {
  template <class E>
  static float of(double a, double b) { return E::singleOfProduct(opaque(a), opaque(b)); }
  template <class E>
  static float reference(double a, double b) { return (E(a) * E(b)).toSingle(); }
  // The product is a double before the cast narrows it, so this path also has an intermediate
  // rounding when the product needs more than 53 bits.
  static float machine(double a, double b) { return static_cast<float>(opaque(a) * opaque(b)); }
};

// Each row both ways round (both operations commute), checked and
// unchecked; the unchecked ones record nothing.
template <class Op, class R, std::size_t N>
void expectRows(const Row<R> (&rows)[N]) {
  // The record is sticky, so a fault left by an earlier test would fail the check at the end.
  clearFaultRecord();
  for (const Row<R>& row : rows) {
    SCOPED_TRACE(row.what);
    for (const auto& [a, b] : {std::pair{row.a, row.b}, std::pair{row.b, row.a}}) {
      EXPECT_EQ(bitsOf(Op::template of<Extended>(a, b)), bitsOf(row.result));
      EXPECT_EQ(bitsOf(Op::template of<UncheckedExtended>(a, b)), bitsOf(row.result));
    }
  }
  EXPECT_EQ(recordedFaults(), 0);
}

// Generated pairs of the domain: the operation, checked and unchecked, and
// the machine's own arithmetic against the extended operation and store.
template <class Op, class Generate>
void expectOnDomain(Generate generate) {
  clearFaultRecord();
  std::uint64_t mismatches = 0;
  for (std::uint64_t i = 0; i < 200000; ++i) {
    const auto [a, b] = generate(i);
    const auto expected = bitsOf(Op::template reference<Extended>(a, b));
    if (bitsOf(Op::template of<Extended>(a, b)) == expected &&
        bitsOf(Op::template of<UncheckedExtended>(a, b)) == expected && bitsOf(Op::machine(a, b)) == expected)
      continue;
    // Counts each mismatch but prints only the first five, with operands in hexadecimal floating
    // point so that a pair can be re-entered exactly.
    if (++mismatches <= 5) ADD_FAILURE() << std::hexfloat << a << ", " << b << ": expected " << std::hex << expected;
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(recordedFaults(), 0);
}

// Only the operation is named; the result type and row count are deduced from the table.
TEST(RoundedSum, BoundaryCases) { expectRows<RoundedSum>(kSums); }

TEST(RoundedSum, IsTheExtendedSumAndStoreOnItsDomain) {
  expectOnDomain<RoundedSum>([](std::uint64_t i) { return sumOperands(0x5EED5u, i); });
}

TEST(SingleOfProduct, BoundaryCases) { expectRows<SingleOfProduct>(kProducts); }

TEST(SingleOfProduct, IsTheExtendedProductAndStoreOnItsDomain) {
  expectOnDomain<SingleOfProduct>([](std::uint64_t i) { return productOperands(0x5EED6u, i); });
}

}  // namespace
}  // namespace orbitrax
