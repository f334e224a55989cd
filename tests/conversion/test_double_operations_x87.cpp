// roundedSum of the software backend, both wide arithmetics, against the
// x87 unit's, on generated pairs of its domain (double_operation_cases.hpp).
#include <gtest/gtest.h>

#include <cstdint>

#include "conversion/extended_soft.hpp"
#include "conversion/extended_x87.hpp"
#include "double_operation_cases.hpp"
#include "support/bits.hpp"

namespace orbitrax {
namespace {

using support::bitsOf;
using testing_double_operations::productOperands;
using testing_double_operations::sumOperands;

TEST(RoundedSumSoftAgainstX87, SameBitsOnItsDomain) {
  std::uint64_t mismatches = 0;
  for (std::uint64_t i = 0; i < 300000; ++i) {
    const auto [a, b] = sumOperands(0xD1FFu, i);
    const std::uint64_t oracle = bitsOf(x87::Extended::roundedSum(a, b));
    const std::uint64_t native = bitsOf(soft::Extended::roundedSum(a, b));
    const std::uint64_t portable = bitsOf(soft::BasicExtended<soft::wide::Portable>::roundedSum(a, b));
    const std::uint64_t unchecked = bitsOf(soft::UncheckedExtended::roundedSum(a, b));
    if (native == oracle && portable == oracle && unchecked == oracle) continue;
    if (++mismatches <= 5) ADD_FAILURE() << std::hexfloat << a << " + " << b;
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(soft::recordedFaults(), 0);
}

TEST(SingleOfProductSoftAgainstX87, SameBitsOnItsDomain) {
  std::uint64_t mismatches = 0;
  for (std::uint64_t i = 0; i < 300000; ++i) {
    const auto [a, b] = productOperands(0xD200u, i);
    const std::uint32_t oracle = bitsOf(x87::Extended::singleOfProduct(a, b));
    const std::uint32_t native = bitsOf(soft::Extended::singleOfProduct(a, b));
    const std::uint32_t portable = bitsOf(soft::BasicExtended<soft::wide::Portable>::singleOfProduct(a, b));
    const std::uint32_t unchecked = bitsOf(soft::UncheckedExtended::singleOfProduct(a, b));
    if (native == oracle && portable == oracle && unchecked == oracle) continue;
    if (++mismatches <= 5) ADD_FAILURE() << std::hexfloat << a << " * " << b;
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(soft::recordedFaults(), 0);
}

}  // namespace
}  // namespace orbitrax
