// The software backend against the x87 unit, operation by operation: every
// result compared as bits, every fault as its kind, for the wide arithmetic
// of this compiler and for the portable one. Operands come from
// extended_cases.hpp, biased to the hard places; the long run of the same
// cases is bench/soak_extended.cpp.
//
// Runs only where the x87 unit is the oracle (x86-64 with the 80-bit long
// double).
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>

#include "conversion/extended_soft.hpp"
#include "extended_cases.hpp"

#if defined(__x86_64__) && defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64
#define ORBITRAX_HAVE_X87_ORACLE 1
#include "conversion/extended.hpp"
#endif

namespace orbitrax::testing {
namespace {

constexpr std::uint64_t kSeed = 20240611;
constexpr std::uint64_t kCasesPerOperation = 300000;

class SoftAgainstX87 : public ::testing::TestWithParam<Operation> {};

#if ORBITRAX_HAVE_X87_ORACLE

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
    if (native == oracle && portable == oracle) continue;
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
      EXPECT_GT(reach.faults, 0u);
      break;
    case Operation::Floor:
    case Operation::Trunc:
      EXPECT_GT(reach.zeros, 0u);
      break;
    default:
      break;
  }
}

// The oracle's own reading and writing of patterns: exact both ways, on
// values whose memory images are known, and refusing what is not canonical.
TEST(X87ExtendedBits, MemoryImageBothWays) {
  const struct {
    long double value;
    ExtendedBits bits;
  } rows[] = {
      {1.0L, {false, 0x3FFF, 0x8000000000000000}},
      {-0.0L, {true, 0, 0}},
      {0.0L, {false, 0, 0}},
      {-3.0L, {true, 0x4000, 0xC000000000000000}},
      {0x1p-16445L, {false, 0, 1}},                  // smallest subnormal
      {0x1p-16382L, {false, 1, 0x8000000000000000}},  // smallest normal
      {LDBL_MAX, {false, 0x7FFE, 0xFFFFFFFFFFFFFFFF}},
      {1.0L / 3.0L, {false, 0x3FFD, 0xAAAAAAAAAAAAAAAB}},
  };
  for (const auto& row : rows) {
    volatile long double v = row.value;  // at run time, through memory
    EXPECT_EQ(x87::Extended::fromRaw(v).bits(), row.bits);
    const x87::Extended back = x87::Extended::fromBits(row.bits);
    EXPECT_EQ(std::memcmp(&back, &row.value, 10), 0);
    EXPECT_EQ(back.raw(), row.value);
  }
  for (const ExtendedBits b : {ExtendedBits{false, 0, 0x8000000000000000}, ExtendedBits{false, 1, 1},
                               ExtendedBits{false, 0x7FFF, 0x8000000000000000}}) {
    FailureKind kind = FailureKind::OutOfMemory;
    try {
      (void)x87::Extended::fromBits(b);
    } catch (const Failure& failure) {
      kind = failure.kind;
    }
    EXPECT_EQ(kind, FailureKind::InternalError);
  }
}

#else

TEST_P(SoftAgainstX87, SameBitsAndFaults) { GTEST_SKIP() << "no x87 unit to compare with"; }

#endif

INSTANTIATE_TEST_SUITE_P(
    EveryOperation, SoftAgainstX87,
    ::testing::Values(Operation::Add, Operation::Subtract, Operation::Multiply, Operation::Divide, Operation::Sqrt,
                      Operation::Floor, Operation::Trunc, Operation::ToDouble, Operation::ToSingle,
                      Operation::ToInt16, Operation::Compare, Operation::FromDouble, Operation::FromSingle,
                      Operation::FromInteger),
    [](const ::testing::TestParamInfo<Operation>& operation) {
      return std::string(kOperationNames[static_cast<int>(operation.param)]);
    });

}  // namespace
}  // namespace orbitrax::testing
