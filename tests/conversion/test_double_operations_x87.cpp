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

// The x87 unit's result against the software backend's, checked and
// unchecked, and the portable wide arithmetic's; nothing recorded.
template <class Generate, class Apply>
void expectSameAsTheUnit(Generate generate, Apply apply) {
  soft::clearFaultRecord();
  std::uint64_t mismatches = 0;
  for (std::uint64_t i = 0; i < 300000; ++i) {
    const auto [a, b] = generate(i);
    const auto oracle = bitsOf(apply(x87::Extended{}, a, b));
    if (bitsOf(apply(soft::Extended{}, a, b)) == oracle && bitsOf(apply(soft::UncheckedExtended{}, a, b)) == oracle &&
        bitsOf(apply(soft::BasicExtended<soft::wide::Portable>{}, a, b)) == oracle)
      continue;
    if (++mismatches <= 5) ADD_FAILURE() << std::hexfloat << a << ", " << b;
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(soft::recordedFaults(), 0);
}

TEST(RoundedSumSoftAgainstX87, SameBitsOnItsDomain) {
  expectSameAsTheUnit([](std::uint64_t i) { return sumOperands(0xD1FFu, i); },
                      [](auto e, double a, double b) { return decltype(e)::roundedSum(a, b); });
}

TEST(SingleOfProductSoftAgainstX87, SameBitsOnItsDomain) {
  expectSameAsTheUnit([](std::uint64_t i) { return productOperands(0xD200u, i); },
                      [](auto e, double a, double b) { return decltype(e)::singleOfProduct(a, b); });
}

}  // namespace
}  // namespace orbitrax
