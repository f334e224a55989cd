// The software backend against the x87 unit, operation by operation: every
// result compared as bits, every fault as its kind, for the wide arithmetic
// of this compiler and for the portable one; for the unchecked operations
// also the fault record they leave, and on each backend the unchecked
// operation against its checked twin. Operands come from
// extended_cases.hpp, biased to the hard places; the long run of the same
// cases is tests/proofs/soak_extended.cpp.
//
// Built wherever the x87 backend builds (the unit is the oracle), whichever
// backend the build uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/extended.hpp"
#include "conversion/extended_soft.hpp"
#include "conversion/extended_x87.hpp"
#include "support/extended_cases.hpp"

namespace orbitrax::support {
namespace {

static_assert(ArithmeticModel<soft::Extended>);
static_assert(ArithmeticModel<soft::BasicExtended<soft::wide::Portable>>);

constexpr std::uint64_t kSeed = 20240611;
constexpr std::uint64_t kCasesPerOperation = 300000;

class SoftAgainstX87 : public ::testing::TestWithParam<Operation> {};

// What the cases of one operation reached, so that a generator that stopped
// producing hard cases is noticed.
struct Reach {
  std::uint64_t faults = 0;
  std::uint64_t zeros = 0;
  std::uint64_t subnormals = 0;
  void note(const Outcome& o) {
    if (o.faulted) {
      ++faults;
    } else if (o.bits.exponent == 0) {
      ++(o.bits.significand == 0 ? zeros : subnormals);
    }
  }
};

TEST_P(SoftAgainstX87, SameBitsAndFaults) {
  const Operation op = GetParam();
  Reach reach;
  int reported = 0;
  std::uint64_t mismatches = 0;
  for (std::uint64_t i = 0; i < kCasesPerOperation; ++i) {
    const Operands in = operands(op, kSeed, i);
    const Outcome oracle = evaluate<x87::Extended>(op, in);
    const Outcome native = evaluate<soft::Extended>(op, in);
    const Outcome portable = evaluate<soft::BasicExtended<soft::wide::Portable>>(op, in);
    reach.note(oracle);
    if (native == oracle && portable == oracle && oracle.agrees) continue;
    ++mismatches;
    if (reported++ < 10) {
      ADD_FAILURE() << kOperationNames[static_cast<int>(op)] << " case " << i << ": a " << describe(in.a)
                    << " b " << describe(in.b) << "\n  x87      " << describe(oracle) << "\n  soft     "
                    << describe(native) << "\n  portable " << describe(portable);
    }
  }
  EXPECT_EQ(mismatches, 0u);
  switch (op) {
    case Operation::Add:
    case Operation::Subtract:
    case Operation::Multiply:
    case Operation::Divide:
      EXPECT_GT(reach.faults, 0u);
      EXPECT_GT(reach.zeros, 0u);
      EXPECT_GT(reach.subnormals, 0u);
      break;
    case Operation::Sqrt:
    case Operation::ToDouble:
    case Operation::ToSingle:
    case Operation::ToInt16:
    case Operation::DecimalQuotient:  // InternalError outside its domain
      EXPECT_GT(reach.faults, 0u);
      break;
    case Operation::Floor:
    case Operation::Trunc:
      EXPECT_GT(reach.zeros, 0u);
      break;
    case Operation::UncheckedDayWithHours:  // no fault: the divisor is 24, the sum far below the range's end
      break;
    default:
      if (isUnchecked(op)) {
        EXPECT_GT(reach.faults, 0u);
      }
      break;
  }
}

std::vector<Operation> everyOperation() {
  std::vector<Operation> ops;
  for (int k = 0; k < kOperationCount; ++k) ops.push_back(static_cast<Operation>(k));
  return ops;
}

INSTANTIATE_TEST_SUITE_P(
    EveryOperation, SoftAgainstX87, ::testing::ValuesIn(everyOperation()),
    [](const ::testing::TestParamInfo<Operation>& operation) {
      return std::string(kOperationNames[static_cast<int>(operation.param)]);
    });

}  // namespace
}  // namespace orbitrax::support
