// The software arithmetic model on the boundary of every rounding path, bit
// for bit, with both kinds of wide arithmetic (the compiler's 128-bit
// integers where it has them, and 64-bit integers only). Runs on every
// machine; no x87 unit needed.
//
// Expected values were worked out exactly, by integer and rational
// arithmetic on the operands' values (the comment of each row says which
// value it is and why the result is what it is); the differential test
// confirms them against the x87 unit where there is one. A pattern is
// written {sign, biased exponent, significand}: 1 is {false, 0x3FFF,
// 0x8000000000000000}, the smallest subnormal {false, 0, 1}, the smallest
// normal {false, 1, 0x8000000000000000}, the largest finite value
// {false, 0x7FFE, 0xFFFFFFFFFFFFFFFF}.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <vector>

#include "common/failure.hpp"
#include "conversion/extended_soft.hpp"
#include "support/extended_cases.hpp"
#include "support/extended_patterns.hpp"
#include "support/stored_operation_proofs.hpp"

namespace orbitrax {
namespace {

// A result: a value (bits, or the bits of a narrower store, or an integer),
// or the kind of the fault raised.
template <class T>
struct Result {
  bool faults;
  FailureKind kind;
  T value;
  friend bool operator==(const Result&, const Result&) = default;
};
template <class T>
void PrintTo(const Result<T>& r, std::ostream* os) {
  if (r.faults) {
    *os << "fault " << static_cast<int>(r.kind);
  } else {
    *os << ::testing::PrintToString(r.value);
  }
}

struct Fault {
  FailureKind kind;
  template <class T>
  operator Result<T>() const {  // NOLINT: a table entry converts to any result type
    return Result<T>{true, kind, T{}};
  }
};
constexpr Fault kOverflow{FailureKind::Overflow};
constexpr Fault kDivisionByZero{FailureKind::DivisionByZero};
constexpr Fault kIllegal{FailureKind::IllegalFunctionCall};
template <class T>
constexpr Result<T> ok(T value) {
  return Result<T>{false, FailureKind::InternalError, value};
}
constexpr Result<ExtendedBits> ok(ExtendedBits value) { return Result<ExtendedBits>{false, FailureKind::InternalError, value}; }

template <class T>
Result<T> outcome(const std::function<T()>& f) {
  try {
    return ok(f());
  } catch (const Failure& failure) {
    return Result<T>{true, failure.kind, T{}};
  }
}

using BitsResult = Result<ExtendedBits>;

ExtendedBits negated(ExtendedBits b) { return ExtendedBits{!b.sign, b.exponent, b.significand}; }
BitsResult negated(BitsResult r) {
  if (!r.faults) r.value = negated(r.value);
  return r;
}

struct BinaryRow {
  ExtendedBits a;
  ExtendedBits b;
  BitsResult result;
};
struct UnaryRow {
  ExtendedBits a;
  BitsResult result;
};

template <class E>
class SoftExtended : public ::testing::Test {};

#if defined(__SIZEOF_INT128__)
using Backends = ::testing::Types<soft::BasicExtended<soft::wide::Native>, soft::BasicExtended<soft::wide::Portable>>;
#else
using Backends = ::testing::Types<soft::BasicExtended<soft::wide::Portable>>;
#endif
TYPED_TEST_SUITE(SoftExtended, Backends);

template <class E>
E make(ExtendedBits b) {
  return E::fromBits(b);
}

// ---------------------------------------------------------------------------
// Addition and subtraction: roundNormal (ties, carries into the next
// binade), cancellation, roundTiny, overflow, signs of zero.

const BinaryRow kAddRows[] = {
      {{false, 0x3FFF, 0x8000000000000000}, {false, 0x3FBF, 0x8000000000000000}, ok({false, 0x3FFF, 0x8000000000000000})},  // 1 + 2^-64: tie, 1 is even
      {{false, 0x3FFF, 0x8000000000000001}, {false, 0x3FBF, 0x8000000000000000}, ok({false, 0x3FFF, 0x8000000000000002})},  // (1 + 2^-63) + 2^-64: tie, odd below: up
      {{false, 0x3FFF, 0x8000000000000000}, {false, 0x3FBF, 0x8000000000000001}, ok({false, 0x3FFF, 0x8000000000000001})},  // 1 + (2^-64 + 2^-127): just above the tie
      {{false, 0x3FFF, 0x8000000000000000}, {false, 0x3FBE, 0xFFFFFFFFFFFFFFFF}, ok({false, 0x3FFF, 0x8000000000000000})},  // 1 + (2^-64 - 2^-128): just below the tie
      {{false, 0x3FFF, 0xFFFFFFFFFFFFFFFF}, {false, 0x3FC0, 0x8000000000000000}, ok({false, 0x4000, 0x8000000000000000})},  // (2 - 2^-63) + 2^-63: carry into the next binade
      {{false, 0x3FFF, 0xFFFFFFFFFFFFFFFF}, {false, 0x3FBF, 0x8000000000000000}, ok({false, 0x4000, 0x8000000000000000})},  // (2 - 2^-63) + 2^-64: tie, odd below: up to 2
      {{false, 0x3FFF, 0xFFFFFFFFFFFFFFFF}, {false, 0x3FFF, 0xFFFFFFFFFFFFFFFF}, ok({false, 0x4000, 0xFFFFFFFFFFFFFFFF})},  // (2 - 2^-63) + (2 - 2^-63): carry, exact
      {{false, 0x3FFF, 0xFFFFFFFFFFFFFFFF}, {false, 0x3FFF, 0x8000000000000000}, ok({false, 0x4000, 0xC000000000000000})},  // (2 - 2^-63) + 1: carry, tie at 2^-63, even above: 3
      {{false, 0x3FFF, 0x8000000000000000}, {true, 0x3FFE, 0xFFFFFFFFFFFFFFFF}, ok({false, 0x3FBF, 0x8000000000000000})},  // 1 - (1 - 2^-64): cancellation, exact
      {{false, 0x3FFF, 0x8000000000000000}, {true, 0x3FBE, 0x8000000000000001}, ok({false, 0x3FFE, 0xFFFFFFFFFFFFFFFF})},  // 1 - 2^-65 (1 + 2^-63): below the tie at 1 - 2^-65
      {{false, 0x3FFF, 0x8000000000000000}, {true, 0x3FBE, 0x8000000000000000}, ok({false, 0x3FFF, 0x8000000000000000})},  // 1 - 2^-65: tie, 1 is even
      {{false, 0x3FFF, 0x8000000000000000}, {true, 0x3F37, 0x8000000000000000}, ok({false, 0x3FFF, 0x8000000000000000})},  // 1 - 2^-200: far below half an ulp
      {{false, 0x3FFF, 0x8000000000000000}, {false, 0x3F37, 0x8000000000000000}, ok({false, 0x3FFF, 0x8000000000000000})},  // 1 + 2^-200
      {{false, 0x0000, 0x0000000000000001}, {false, 0x0000, 0x0000000000000001}, ok({false, 0x0000, 0x0000000000000002})},  // smallest subnormal + smallest subnormal
      {{false, 0x0000, 0x7FFFFFFFFFFFFFFF}, {false, 0x0000, 0x0000000000000001}, ok({false, 0x0001, 0x8000000000000000})},  // largest subnormal + smallest subnormal: smallest normal
      {{false, 0x0001, 0x8000000000000000}, {true, 0x0000, 0x0000000000000001}, ok({false, 0x0000, 0x7FFFFFFFFFFFFFFF})},  // smallest normal - smallest subnormal: largest subnormal
      {{false, 0x0001, 0x8000000000000000}, {true, 0x0001, 0x8000000000000001}, ok({true, 0x0000, 0x0000000000000001})},  // smallest normal - (smallest normal + 2^-16445): exact tiny
      {{false, 0x7FFE, 0xFFFFFFFFFFFFFFFF}, {false, 0x7FFE, 0xFFFFFFFFFFFFFFFF}, kOverflow},  // largest + largest: overflow
      {{false, 0x7FFE, 0xFFFFFFFFFFFFFFFF}, {false, 0x7FBE, 0x8000000000000000}, kOverflow},  // largest + half its ulp: tie, odd below: overflow
      {{false, 0x7FFE, 0xFFFFFFFFFFFFFFFF}, {false, 0x7FBD, 0x8000000000000000}, ok({false, 0x7FFE, 0xFFFFFFFFFFFFFFFF})},  // largest + a quarter ulp: largest
      {{true, 0x7FFE, 0xFFFFFFFFFFFFFFFF}, {true, 0x7FBE, 0x8000000000000000}, kOverflow},  // -largest - half its ulp: overflow
      {{false, 0x4005, 0xC90FDAA22168C235}, {true, 0x4005, 0xC90FDAA22168C235}, ok({false, 0x0000, 0x0000000000000000})},  // x - x: +0
      {{true, 0x4005, 0xC90FDAA22168C235}, {false, 0x4005, 0xC90FDAA22168C235}, ok({false, 0x0000, 0x0000000000000000})},  // -x + x: +0
      {{true, 0x0000, 0x0000000000000000}, {true, 0x0000, 0x0000000000000000}, ok({true, 0x0000, 0x0000000000000000})},  // -0 + -0: -0
      {{true, 0x0000, 0x0000000000000000}, {false, 0x0000, 0x0000000000000000}, ok({false, 0x0000, 0x0000000000000000})},  // -0 + +0: +0
      {{false, 0x0000, 0x0000000000003039}, {true, 0x0000, 0x0000000000000000}, ok({false, 0x0000, 0x0000000000003039})},  // x + -0: x
      {{true, 0x0000, 0x0000000000000000}, {true, 0x3FFF, 0x8000000000000005}, ok({true, 0x3FFF, 0x8000000000000005})},  // -0 + x: x
      // 1 - 2^-65 (1 + 2^-63) again, through the exponent distance 65 with
      // a significand whose low bit must stay sticky:
      {{false, 0x3FFF, 0x8000000000000000}, {true, 0x3FBE, 0x8000000000000003}, ok({false, 0x3FFE, 0xFFFFFFFFFFFFFFFF})},
};

TYPED_TEST(SoftExtended, AddAndSubtract) {
  using E = TypeParam;
  for (const BinaryRow& row : kAddRows) {
    SCOPED_TRACE(::testing::PrintToString(row.a) + " + " + ::testing::PrintToString(row.b));
    const E a = make<E>(row.a), b = make<E>(row.b);
    EXPECT_EQ(outcome<ExtendedBits>([&] { return (a + b).bits(); }), row.result);
    EXPECT_EQ(outcome<ExtendedBits>([&] { return (b + a).bits(); }), row.result);
    EXPECT_EQ(outcome<ExtendedBits>([&] { return (a - make<E>(negated(row.b))).bits(); }), row.result);
    // Round to nearest is symmetric: -(a + b) = (-a) + (-b), zeros aside.
    if (!(row.a.significand == 0 && row.b.significand == 0) &&
        !(!row.result.faults && row.result.value.significand == 0)) {
      EXPECT_EQ(outcome<ExtendedBits>([&] { return ((-a) + (-b)).bits(); }), negated(row.result));
    }
  }
}

TYPED_TEST(SoftExtended, SignsOfZeroInSubtraction) {
  using E = TypeParam;
  const E pos = make<E>({false, 0, 0}), neg = make<E>({true, 0, 0});
  EXPECT_EQ((pos - pos).bits(), (ExtendedBits{false, 0, 0}));
  EXPECT_EQ((neg - pos).bits(), (ExtendedBits{true, 0, 0}));
  EXPECT_EQ((neg - neg).bits(), (ExtendedBits{false, 0, 0}));
  EXPECT_EQ((pos - neg).bits(), (ExtendedBits{false, 0, 0}));
  const E x = make<E>({true, 0x1234, 0x9876543210FEDCBA});
  EXPECT_EQ((x - x).bits(), (ExtendedBits{false, 0, 0}));
}

// The sum of two normal operands within 64 places of each other (the inline
// path) against the general kernel, over a grid: exponent distances 0..70
// either way (past 64 the general kernel answers), both signs, edge
// significands (carries, ties, cancellation to zero and to subnormals), and
// exponents at both ends of the range (overflow, tiny results); bits and the
// fault, raised or recorded.
TEST(SoftAdd, NormalOperandsAgreeWithTheGeneralKernel) {
  const std::uint64_t significands[] = {0x8000000000000000, 0x8000000000000001, 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFE,
                                        0xC000000000000000, 0x8000000000000400, 0xAAAAAAAAAAAAAAAB, 0x9E3779B97F4A7C15};
  const int bases[] = {1, 2, 64, kExtendedBias, kExtendedMaxExponent - 1, kExtendedMaxExponent};
  for (const int base : bases) {
    for (int distance = -70; distance <= 70; ++distance) {
      const int other = base + distance;
      if (other < 1 || other > kExtendedMaxExponent) continue;
      for (const std::uint64_t x : significands) {
        for (const std::uint64_t y : significands) {
          for (const bool sa : {false, true}) {
            for (const bool sb : {false, true}) {
              const ExtendedBits a{sa, static_cast<std::uint16_t>(base), x};
              const ExtendedBits b{sb, static_cast<std::uint16_t>(other), y};
              const auto raised = [](auto f) { return outcome<ExtendedBits>(f); };
              ASSERT_EQ(raised([&] { return soft::detail::add<soft::RaiseFaults>(a, b, b.sign); }),
                        raised([&] { return soft::detail::addGeneral<soft::RaiseFaults>(a, b); }))
                  << ::testing::PrintToString(a) << " + " << ::testing::PrintToString(b);
              soft::clearFaultRecord();
              const ExtendedBits fast = soft::detail::add<soft::RecordFaults>(a, b, b.sign);
              const std::uint8_t fastFaults = soft::recordedFaults();
              soft::clearFaultRecord();
              const ExtendedBits general = soft::detail::addGeneral<soft::RecordFaults>(a, b);
              ASSERT_EQ(fast, general) << ::testing::PrintToString(a) << " + " << ::testing::PrintToString(b);
              ASSERT_EQ(fastFaults, soft::recordedFaults());
            }
          }
        }
      }
    }
  }
  soft::clearFaultRecord();
}

// ---------------------------------------------------------------------------
// Multiplication

const BinaryRow kMultiplyRows[] = {
      {{false, 0x3FFF, 0x8000000080000000}, {false, 0x3FFF, 0x8000000080000000}, ok({false, 0x3FFF, 0x8000000100000000})},  // (1 + 2^-32)^2: tie, even below
      {{false, 0x3FFF, 0x8000000080000000}, {false, 0x3FFF, 0x8000000180000000}, ok({false, 0x3FFF, 0x8000000200000002})},  // (1 + 2^-32)(1 + 3 2^-32): tie, odd below: up
      {{false, 0x3FFF, 0xFFFFFFFFFFFFFFFF}, {false, 0x3FFF, 0xFFFFFFFFFFFFFFFF}, ok({false, 0x4000, 0xFFFFFFFFFFFFFFFE})},  // (2 - 2^-63)^2: carry from rounding into 4
      {{false, 0x0001, 0x8000000000000000}, {false, 0x3FFE, 0x8000000000000000}, ok({false, 0x0000, 0x4000000000000000})},  // 2^-16382 * 1/2: subnormal, exact
      {{false, 0x0000, 0x0000000000000001}, {false, 0x3FFE, 0x8000000000000000}, ok({false, 0x0000, 0x0000000000000000})},  // smallest subnormal * 1/2: tie, 0 is even
      {{true, 0x0000, 0x0000000000000001}, {false, 0x3FFE, 0x8000000000000000}, ok({true, 0x0000, 0x0000000000000000})},  // -smallest subnormal * 1/2: -0
      {{false, 0x0000, 0x0000000000000001}, {false, 0x3FFE, 0xC000000000000000}, ok({false, 0x0000, 0x0000000000000001})},  // smallest subnormal * 3/4: up to it
      {{false, 0x0000, 0x0000000000000001}, {false, 0x3FFF, 0xC000000000000000}, ok({false, 0x0000, 0x0000000000000002})},  // smallest subnormal * 3/2: tie, up to 2
      {{false, 0x0000, 0x0000000000000002}, {false, 0x3FFF, 0xA000000000000000}, ok({false, 0x0000, 0x0000000000000002})},  // 2 subnormal units * 5/4: 2.5, tie, down to 2
      {{false, 0x3FFE, 0xFFFFFFFFFFFFFFFF}, {false, 0x0001, 0x8000000000000000}, ok({false, 0x0001, 0x8000000000000000})},  // (1 - 2^-64) 2^-16382: tie at 2^63 - 1/2 units: the smallest normal
      {{false, 0x3FFE, 0xFFFFFFFFFFFFFFFE}, {false, 0x0001, 0x8000000000000000}, ok({false, 0x0000, 0x7FFFFFFFFFFFFFFF})},  // (1 - 2^-63) 2^-16382: exact, largest subnormal
      {{false, 0x0001, 0x8000000000000000}, {false, 0x3FBF, 0x8000000000000001}, ok({false, 0x0000, 0x0000000000000001})},  // 2^-16382 * 2^-64 (1 + 2^-63): just above half a unit
      {{false, 0x18EF, 0x8000000000000000}, {false, 0x18EF, 0x8000000000000000}, ok({false, 0x0000, 0x0000000000000000})},  // 2^-10000 * 2^-10000: zero
      {{false, 0x5FFF, 0x8000000000000000}, {false, 0x5FFF, 0x8000000000000000}, kOverflow},  // 2^8192 * 2^8192: overflow
      {{false, 0x7FFE, 0xFFFFFFFFFFFFFFFF}, {false, 0x3FFF, 0x8000000000000001}, kOverflow},  // largest * (1 + 2^-63): overflow after rounding
      {{false, 0x7FFE, 0xFFFFFFFFFFFFFFFF}, {false, 0x3FFE, 0xFFFFFFFFFFFFFFFF}, ok({false, 0x7FFE, 0xFFFFFFFFFFFFFFFE})},  // largest * (1 - 2^-64): no overflow
      {{true, 0x0000, 0x0000000000000000}, {true, 0x4000, 0xC000000000000000}, ok({false, 0x0000, 0x0000000000000000})},  // -0 * -3: +0
      {{true, 0x0000, 0x0000000000000000}, {false, 0x4000, 0xC000000000000000}, ok({true, 0x0000, 0x0000000000000000})},  // -0 * 3: -0
      {{false, 0x0000, 0x4000000000000000}, {false, 0x0000, 0x4000000000000000}, ok({false, 0x0000, 0x0000000000000000})},  // subnormal * subnormal: zero
      {{false, 0x0000, 0x0000000123456789}, {false, 0x7E7F, 0x8000000000000000}, ok({false, 0x3E62, 0x91A2B3C480000000})},  // subnormal * 2^16000
};

TYPED_TEST(SoftExtended, Multiply) {
  using E = TypeParam;
  for (const BinaryRow& row : kMultiplyRows) {
    SCOPED_TRACE(::testing::PrintToString(row.a) + " * " + ::testing::PrintToString(row.b));
    const E a = make<E>(row.a), b = make<E>(row.b);
    EXPECT_EQ(outcome<ExtendedBits>([&] { return (a * b).bits(); }), row.result);
    EXPECT_EQ(outcome<ExtendedBits>([&] { return (b * a).bits(); }), row.result);
    EXPECT_EQ(outcome<ExtendedBits>([&] { return ((-a) * b).bits(); }), negated(row.result));
  }
}

// ---------------------------------------------------------------------------
// Division: rounding from the remainder, tiny quotients, and the faults of a
// zero divisor, raised before dividing

const BinaryRow kDivideRows[] = {
      {{false, 0x4001, 0xC000000000000000}, {false, 0x4000, 0xC000000000000000}, ok({false, 0x4000, 0x8000000000000000})},  // 6 / 3: equal significands
      {{true, 0x3FFF, 0xFFFFFFFFFFFFFFFF}, {false, 0x3FFE, 0xFFFFFFFFFFFFFFFF}, ok({true, 0x4000, 0x8000000000000000})},  // -(2 - 2^-63) / (1 - 2^-64): equal significands, -2
      {{false, 0x0001, 0x8000000000000000}, {false, 0x3FFF, 0x8000000000000000}, ok({false, 0x0001, 0x8000000000000000})},  // 2^-16382 / 1: equal significands, the smallest normal
      {{false, 0x0001, 0x8000000000000000}, {false, 0x4000, 0x8000000000000000}, ok({false, 0x0000, 0x4000000000000000})},  // 2^-16382 / 2: equal significands, subnormal
      {{false, 0x3FFF, 0x8000000000000000}, {false, 0x4000, 0xC000000000000000}, ok({false, 0x3FFD, 0xAAAAAAAAAAAAAAAB})},  // 1 / 3
      {{true, 0x4000, 0x8000000000000000}, {false, 0x4000, 0xC000000000000000}, ok({true, 0x3FFE, 0xAAAAAAAAAAAAAAAB})},  // -2 / 3
      {{false, 0x3FFF, 0x8000000000000000}, {false, 0x3FFF, 0x8000000000000001}, ok({false, 0x3FFE, 0xFFFFFFFFFFFFFFFE})},  // 1 / (1 + 2^-63)
      {{false, 0x3FFF, 0x8000000000000000}, {false, 0x3FFF, 0xFFFFFFFFFFFFFFFF}, ok({false, 0x3FFE, 0x8000000000000001})},  // 1 / (2 - 2^-63): just above the tie, up
      {{false, 0x3FFE, 0xFFFFFFFFFFFFFFFF}, {false, 0x3FFF, 0xFFFFFFFFFFFFFFFF}, ok({false, 0x3FFE, 0x8000000000000000})},  // (1 - 2^-64) / (2 - 2^-63): exactly 1/2
      {{false, 0x3FFF, 0x8000000000000001}, {false, 0x3FFF, 0x8000000000000002}, ok({false, 0x3FFE, 0xFFFFFFFFFFFFFFFE})},  // (1 + 2^-63) / (1 + 2^-62): just below 1
      {{false, 0x3FFF, 0x8000000000000002}, {false, 0x3FFF, 0x8000000000000001}, ok({false, 0x3FFF, 0x8000000000000001})},  // (1 + 2^-62) / (1 + 2^-63): just above 1
      {{false, 0x0001, 0x8000000000000000}, {false, 0x4000, 0xC000000000000000}, ok({false, 0x0000, 0x2AAAAAAAAAAAAAAB})},  // 2^-16382 / 3: subnormal, rounded once
      {{false, 0x0001, 0x8000000000000000}, {false, 0x403F, 0x8000000000000000}, ok({false, 0x0000, 0x0000000000000000})},  // 2^-16382 / 2^64: half a unit: tie, 0
      {{false, 0x0000, 0x0000000000000003}, {false, 0x4000, 0x8000000000000000}, ok({false, 0x0000, 0x0000000000000002})},  // 3 units / 2: tie, up to 2
      {{false, 0x0000, 0x0000000000000005}, {false, 0x4000, 0x8000000000000000}, ok({false, 0x0000, 0x0000000000000002})},  // 5 units / 2: tie, down to 2
      {{false, 0x0001, 0x8000000000000000}, {false, 0x3FFF, 0x8000000000000001}, ok({false, 0x0000, 0x7FFFFFFFFFFFFFFF})},  // 2^-16382 / (1 + 2^-63) = (2^63 - 1 + 2^-63) units: the largest subnormal
      {{false, 0x3FFF, 0x8000000000000000}, {false, 0x0000, 0x0000000000000001}, kOverflow},  // 1 / smallest subnormal: overflow
      {{false, 0x7FFE, 0xFFFFFFFFFFFFFFFF}, {false, 0x3FFE, 0xFFFFFFFFFFFFFFFF}, kOverflow},  // largest / (1 - 2^-64): overflow
      {{false, 0x0000, 0x0000000000000007}, {false, 0x0000, 0x0000000000000003}, ok({false, 0x4000, 0x9555555555555555})},  // subnormal / subnormal
      {{true, 0x0000, 0x0000000000000000}, {false, 0x4001, 0xA000000000000000}, ok({true, 0x0000, 0x0000000000000000})},  // -0 / 5: -0
      {{false, 0x0000, 0x0000000000000000}, {true, 0x4001, 0xA000000000000000}, ok({true, 0x0000, 0x0000000000000000})},  // 0 / -5: -0
      {{false, 0x3FFF, 0x8000000000000000}, {false, 0x0000, 0x0000000000000000}, kDivisionByZero},  // 1 / 0: division by zero
      {{true, 0x3FFF, 0x8000000000000000}, {true, 0x0000, 0x0000000000000000}, kDivisionByZero},  // -1 / -0: division by zero
      {{false, 0x0000, 0x0000000000000001}, {false, 0x0000, 0x0000000000000000}, kDivisionByZero},  // subnormal / 0: division by zero
      {{false, 0x0000, 0x0000000000000000}, {false, 0x0000, 0x0000000000000000}, kOverflow},  // 0 / 0: invalid, overflow
      {{true, 0x0000, 0x0000000000000000}, {false, 0x0000, 0x0000000000000000}, kOverflow},  // -0 / 0: invalid, overflow
};

TYPED_TEST(SoftExtended, Divide) {
  using E = TypeParam;
  for (const BinaryRow& row : kDivideRows) {
    SCOPED_TRACE(::testing::PrintToString(row.a) + " / " + ::testing::PrintToString(row.b));
    const E a = make<E>(row.a), b = make<E>(row.b);
    EXPECT_EQ(outcome<ExtendedBits>([&] { return (a / b).bits(); }), row.result);
    EXPECT_EQ(outcome<ExtendedBits>([&] { return ((-a) / (-b)).bits(); }), row.result);
  }
}

// ---------------------------------------------------------------------------
// Square root

const UnaryRow kSqrtRows[] = {
      {{false, 0x4001, 0x8000000000000000}, ok({false, 0x4000, 0x8000000000000000})},  // 4
      {{false, 0x4000, 0x8000000000000000}, ok({false, 0x3FFF, 0xB504F333F9DE6484})},  // 2
      {{false, 0x3FFE, 0x8000000000000000}, ok({false, 0x3FFE, 0xB504F333F9DE6484})},  // 1/2
      {{false, 0x403E, 0xFFFFFFFE00000001}, ok({false, 0x401E, 0xFFFFFFFF00000000})},  // (2^32 - 1)^2: exact
      {{false, 0x403E, 0xFFFFFFFE00000002}, ok({false, 0x401E, 0xFFFFFFFF00000001})},  // (2^32 - 1)^2 + 1: just above
      {{false, 0x403E, 0xFFFFFFFE00000000}, ok({false, 0x401E, 0xFFFFFFFEFFFFFFFF})},  // (2^32 - 1)^2 - 1: just below
      {{false, 0x3FFF, 0xFFFFFFFFFFFFFFFF}, ok({false, 0x3FFF, 0xB504F333F9DE6484})},  // 2 - 2^-63
      {{false, 0x3FFE, 0xFFFFFFFFFFFFFFFF}, ok({false, 0x3FFE, 0xFFFFFFFFFFFFFFFF})},  // 1 - 2^-64
      {{false, 0x4000, 0xC000000000000001}, ok({false, 0x3FFF, 0xDDB3D742C265539E})},  // 3 (1 + 2^-62)
      // 1 + 2^-63: 1 + 2^-64 - 2^-129 - ..., just below the midpoint 1 + 2^-64
      {{false, 0x3FFF, 0x8000000000000001}, ok({false, 0x3FFF, 0x8000000000000000})},
      // 4 - 2^-62: 2 - 2^-64 - 2^-129 - ..., just below the midpoint 2 - 2^-64
      {{false, 0x4000, 0xFFFFFFFFFFFFFFFF}, ok({false, 0x3FFF, 0xFFFFFFFFFFFFFFFF})},
      {{false, 0x0000, 0x0000000000000001}, ok({false, 0x1FE0, 0xB504F333F9DE6484})},  // smallest subnormal: 2^-8222.5
      {{false, 0x0000, 0x7FFFFFFFFFFFFFFF}, ok({false, 0x1FFF, 0xFFFFFFFFFFFFFFFF})},  // largest subnormal
      {{false, 0x7FFE, 0xFFFFFFFFFFFFFFFF}, ok({false, 0x5FFE, 0xFFFFFFFFFFFFFFFF})},  // largest
      {{true, 0x0000, 0x0000000000000000}, ok({true, 0x0000, 0x0000000000000000})},  // -0: -0
      {{false, 0x0000, 0x0000000000000000}, ok({false, 0x0000, 0x0000000000000000})},  // +0
      {{true, 0x0000, 0x0000000000000001}, kIllegal},  // -smallest subnormal: illegal
      {{true, 0x3FFF, 0x8000000000000000}, kIllegal},  // -1: illegal
};

TYPED_TEST(SoftExtended, Sqrt) {
  using E = TypeParam;
  for (const UnaryRow& row : kSqrtRows) {
    SCOPED_TRACE(::testing::PrintToString(row.a));
    EXPECT_EQ(outcome<ExtendedBits>([&] { return sqrt(make<E>(row.a)).bits(); }), row.result);
  }
}

// Exact squares of roots r of 32 significant bits, and the neighbours of the
// square one unit of its last place away. The root R = r 2^32 (as a 64-bit
// significand) is exact; a neighbour's root is R +- 2^(31 - s) / r + O(2^-60)
// units, where s = 1 when r^2 has 63 bits and s = 0 when it has 64: below
// half a unit for s = 1 (R again), between half and one unit for s = 0
// (R +- 1).
TYPED_TEST(SoftExtended, SqrtOfSquaresAndNeighbours) {
  using E = TypeParam;
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const std::uint64_t r = (state >> 32) | 0x80000000u;  // 32 bits, top set
    const std::uint64_t square = r * r;                   // 63 or 64 bits
    const int s = std::countl_zero(square);
    // Exponents of both parities of the square's binade (2^(2j) apart).
    const auto exponent = static_cast<std::uint16_t>(0x3FFF + 63 - s + 2 * (i % 5) - 4);
    const std::uint64_t sig = square << s;
    const ExtendedBits root = sqrt(make<E>({false, exponent, sig})).bits();
    ASSERT_EQ(root.significand, r << 32) << r;
    const std::uint64_t step = s == 0 ? 1 : 0;
    ASSERT_EQ(sqrt(make<E>({false, exponent, sig + 1})).bits().significand, root.significand + step) << r;
    if (sig - 1 >= 0x8000000000000000u) {
      ASSERT_EQ(sqrt(make<E>({false, exponent, sig - 1})).bits().significand, root.significand - step) << r;
    }
  }
}

// The root on the double unit next to the midpoints of the root's grid:
// roots within about |c| 2^-64 of a midpoint (halfwayRootSignificand), for
// both parities of the exponent. Where it decides, it gives the integer
// path's root; it leaves every root within 2^-37 of a midpoint to the
// integer path (its bound: 2^-36, less its estimate's error), and decides
// every root 2^-31 or more away. sqrt gives the integer path's root
// whichever way.
TEST(SoftSquareRoot, OnTheDoubleUnitNextToTheMidpoints) {
  const std::int64_t cs[] = {0, 2, 64, 1 << 20, 1 << 26, std::int64_t{1} << 29, std::int64_t{1} << 31,
                             std::int64_t{1} << 34, std::int64_t{1} << 40};
  int seen = 0;
  for (const bool odd : {false, true}) {
    for (const std::int64_t c : cs) {
      for (const std::int64_t sign : {-1, 1}) {
        for (std::int64_t step = 0; step < 40; step += 2) {
          const std::int64_t offset = sign * (c + step);
          const std::uint64_t sig = support::halfwayRootSignificand(odd, offset);
          if (sig == 0) continue;
          ++seen;
          const ExtendedBits a{false, static_cast<std::uint16_t>(odd ? 0x4000 : 0x3FFF), sig};
          SCOPED_TRACE(::testing::PrintToString(a));
          const ExtendedBits integer = soft::detail::squareRootOnIntegers<soft::wide::Portable>(a);
          EXPECT_EQ(soft::detail::squareRootOnIntegers<soft::wide::Default>(a), integer);
          const ExtendedBits machine = soft::detail::squareRootOnDoubleUnit(a);
          if (machine.significand != 0) {
            EXPECT_EQ(machine, integer);
          }
          if (c <= (1 << 26)) {
            EXPECT_EQ(machine.significand, 0u);
          }
          if (c >= (std::int64_t{1} << 34)) {
            EXPECT_NE(machine.significand, 0u);
          }
          EXPECT_EQ(sqrt(soft::Extended::fromBits(a)).bits(), integer);
          EXPECT_EQ(sqrt(soft::BasicExtended<soft::wide::Portable>::fromBits(a)).bits(), integer);
        }
      }
    }
  }
  EXPECT_GT(seen, 400);
}

// A slice of its proof (tests/proofs/prove_stored_operations.cpp: 10^9
// cases), at the start of the sequence and far into it.
TEST(SoftSquareRoot, OnTheDoubleUnitASliceOfItsProof) {
  for (const std::uint64_t first : {std::uint64_t{0}, std::uint64_t{987654321}}) {
    const support::ProofTally t = support::proveSquareRootOnDoubleUnit(first, first + 100000);
    EXPECT_EQ(t.mismatches, 0u) << t.firstMismatch;
    EXPECT_GT(t.inDomain, 60000u);  // the far half and part of the near one
    EXPECT_LT(t.inDomain, t.inputs);
  }
}

// ---------------------------------------------------------------------------
// floor and trunc: exact, any magnitude, signs kept

struct IntegerRow {
  ExtendedBits a;
  ExtendedBits floor;
  ExtendedBits trunc;
};
const IntegerRow kIntegerRows[] = {
      {{true, 0x0000, 0x0000000000000000}, {true, 0x0000, 0x0000000000000000}, {true, 0x0000, 0x0000000000000000}},  // -0
      {{false, 0x0000, 0x0000000000000000}, {false, 0x0000, 0x0000000000000000}, {false, 0x0000, 0x0000000000000000}},  // +0
      {{false, 0x3FFE, 0x8000000000000000}, {false, 0x0000, 0x0000000000000000}, {false, 0x0000, 0x0000000000000000}},  // 1/2
      {{true, 0x3FFE, 0x8000000000000000}, {true, 0x3FFF, 0x8000000000000000}, {true, 0x0000, 0x0000000000000000}},  // -1/2
      {{false, 0x3FFE, 0xFFFFFFFFFFFFFFFF}, {false, 0x0000, 0x0000000000000000}, {false, 0x0000, 0x0000000000000000}},  // 1 - 2^-64
      {{true, 0x3FFE, 0xFFFFFFFFFFFFFFFF}, {true, 0x3FFF, 0x8000000000000000}, {true, 0x0000, 0x0000000000000000}},  // -(1 - 2^-64)
      {{false, 0x4000, 0xFFFFFFFFFFFFFFFF}, {false, 0x4000, 0xC000000000000000}, {false, 0x4000, 0xC000000000000000}},  // 3 - 2^-62
      {{true, 0x4000, 0xFFFFFFFFFFFFFFFF}, {true, 0x4001, 0x8000000000000000}, {true, 0x4000, 0xC000000000000000}},  // -(3 - 2^-62)
      {{true, 0x4000, 0xC000000000000000}, {true, 0x4000, 0xC000000000000000}, {true, 0x4000, 0xC000000000000000}},  // -3
      {{false, 0x403C, 0xFFFFFFFFFFFFFFFF}, {false, 0x403C, 0xFFFFFFFFFFFFFFFC}, {false, 0x403C, 0xFFFFFFFFFFFFFFFC}},  // 2^62 - 1/2
      {{true, 0x403C, 0xFFFFFFFFFFFFFFFF}, {true, 0x403D, 0x8000000000000000}, {true, 0x403C, 0xFFFFFFFFFFFFFFFC}},  // -(2^62 - 1/2)
      {{false, 0x403D, 0xFFFFFFFFFFFFFFFF}, {false, 0x403D, 0xFFFFFFFFFFFFFFFE}, {false, 0x403D, 0xFFFFFFFFFFFFFFFE}},  // 2^63 - 1/2
      {{true, 0x403D, 0xFFFFFFFFFFFFFFFF}, {true, 0x403E, 0x8000000000000000}, {true, 0x403D, 0xFFFFFFFFFFFFFFFE}},  // -(2^63 - 1/2): carry into 2^63
      {{true, 0x403D, 0xFFFFFFFFFFFFFFFE}, {true, 0x403D, 0xFFFFFFFFFFFFFFFE}, {true, 0x403D, 0xFFFFFFFFFFFFFFFE}},  // -(2^63 - 1): whole
      {{false, 0x403E, 0x8000000000000001}, {false, 0x403E, 0x8000000000000001}, {false, 0x403E, 0x8000000000000001}},  // 2^63 + 1: whole, integer unit
      {{true, 0x4045, 0x8000000000000001}, {true, 0x4045, 0x8000000000000001}, {true, 0x4045, 0x8000000000000001}},  // -2^70 (1 + 2^-63)
      {{true, 0x0000, 0x0000000000000001}, {true, 0x3FFF, 0x8000000000000000}, {true, 0x0000, 0x0000000000000000}},  // -smallest subnormal
      {{false, 0x0000, 0x0000000000000001}, {false, 0x0000, 0x0000000000000000}, {false, 0x0000, 0x0000000000000000}},  // smallest subnormal
      {{true, 0x0001, 0x8000000000000000}, {true, 0x3FFF, 0x8000000000000000}, {true, 0x0000, 0x0000000000000000}},  // -2^-16382
      {{true, 0x3FFF, 0x8000000000000001}, {true, 0x4000, 0x8000000000000000}, {true, 0x3FFF, 0x8000000000000000}},  // -(1 + 2^-63)
      {{false, 0x3FFF, 0x8000000000000001}, {false, 0x3FFF, 0x8000000000000000}, {false, 0x3FFF, 0x8000000000000000}},  // 1 + 2^-63
};

TYPED_TEST(SoftExtended, FloorAndTrunc) {
  using E = TypeParam;
  for (const IntegerRow& row : kIntegerRows) {
    SCOPED_TRACE(::testing::PrintToString(row.a));
    EXPECT_EQ(floor(make<E>(row.a)).bits(), row.floor);
    EXPECT_EQ(trunc(make<E>(row.a)).bits(), row.trunc);
  }
}

// ---------------------------------------------------------------------------
// The stores: double and single (narrowTo), int16 (nearestInteger)

struct DoubleRow {
  ExtendedBits a;
  Result<std::uint64_t> result;
};
const DoubleRow kDoubleRows[] = {
      {{false, 0x3FFF, 0x8000000000000400}, ok<std::uint64_t>(0x3FF0000000000000)},  // 1 + 2^-53: tie, even below
      {{false, 0x3FFF, 0x8000000000000C00}, ok<std::uint64_t>(0x3FF0000000000002)},  // 1 + 2^-52 + 2^-53: tie, odd below: up
      {{false, 0x3FFF, 0x8000000000000401}, ok<std::uint64_t>(0x3FF0000000000001)},  // 1 + 2^-53 + 2^-63: above the tie
      {{false, 0x3FFF, 0x80000000000003FF}, ok<std::uint64_t>(0x3FF0000000000000)},  // 1 + 2^-53 - 2^-63: below the tie
      {{false, 0x3FFF, 0xFFFFFFFFFFFFFC00}, ok<std::uint64_t>(0x4000000000000000)},  // 2 - 2^-53: tie, odd below: up to 2
      {{false, 0x3FFF, 0xFFFFFFFFFFFFFBFF}, ok<std::uint64_t>(0x3FFFFFFFFFFFFFFF)},  // 2 - 2^-53 - 2^-63
      {{false, 0x43FE, 0xFFFFFFFFFFFFFC00}, kOverflow},  // 2^1024 - 2^970: overflow
      {{true, 0x43FE, 0xFFFFFFFFFFFFFC00}, kOverflow},  // -(2^1024 - 2^970): overflow
      {{false, 0x43FE, 0xFFFFFFFFFFFFFBFF}, ok<std::uint64_t>(0x7FEFFFFFFFFFFFFF)},  // one unit below: the largest double
      {{true, 0x43FE, 0xFFFFFFFFFFFFFBFF}, ok<std::uint64_t>(0xFFEFFFFFFFFFFFFF)},  // -(one unit below)
      {{false, 0x43FF, 0x8000000000000000}, kOverflow},  // 2^1024: overflow
      {{false, 0x3BCD, 0x8000000000000000}, ok<std::uint64_t>(0x0000000000000001)},  // 2^-1074: smallest subnormal
      {{false, 0x3BCD, 0xC000000000000000}, ok<std::uint64_t>(0x0000000000000002)},  // 1.5 2^-1074: tie, up to 2
      {{false, 0x3BCE, 0xA000000000000000}, ok<std::uint64_t>(0x0000000000000002)},  // 2.5 2^-1074: tie, down to 2
      {{false, 0x3BCC, 0x8000000000000000}, ok<std::uint64_t>(0x0000000000000000)},  // 2^-1075: tie, down to 0
      {{true, 0x3BCC, 0x8000000000000000}, ok<std::uint64_t>(0x8000000000000000)},  // -2^-1075: -0
      {{false, 0x3BCC, 0x8000000000000001}, ok<std::uint64_t>(0x0000000000000001)},  // 2^-1075 (1 + 2^-63): up to the smallest subnormal
      {{false, 0x3BCD, 0xBFFFFFFFFFFFFFFE}, ok<std::uint64_t>(0x0000000000000001)},  // (1.5 - 2^-62) 2^-1074: once, to 1 (twice would give 2)
      {{false, 0x3C00, 0xFFFFFFFFFFFFFC00}, ok<std::uint64_t>(0x0010000000000000)},  // (2^52 - 1/2) 2^-1074: tie, up to the smallest normal
      {{false, 0x3BCB, 0x8000000000000000}, ok<std::uint64_t>(0x0000000000000000)},  // 2^-1076: far below: 0
      {{false, 0x0000, 0x7FFFFFFFFFFFFFFF}, ok<std::uint64_t>(0x0000000000000000)},  // extended subnormal: 0
      {{true, 0x0000, 0x0000000000000001}, ok<std::uint64_t>(0x8000000000000000)},  // -extended subnormal: -0
      {{false, 0x3C00, 0xFFFFFFFFFFFFFFFF}, ok<std::uint64_t>(0x0010000000000000)},  // 2^-1022 (1 - 2^-64): up to the smallest normal
      // The ends of the one-comparison range of normal stores (biased 1 to
      // 2045) and the first exponent beyond it.
      {{false, 0x3C01, 0x8000000000000400}, ok<std::uint64_t>(0x0010000000000000)},  // 2^-1022 (1 + 2^-53): tie, even below
      {{true, 0x3C01, 0x8000000000000C00}, ok<std::uint64_t>(0x8010000000000002)},  // -2^-1022 (1 + 3 2^-53): tie, up
      {{false, 0x43FD, 0xFFFFFFFFFFFFFC00}, ok<std::uint64_t>(0x7FE0000000000000)},  // 2^1023 (1 - 2^-54): tie, carry to 2^1023
      {{false, 0x43FE, 0x8000000000000400}, ok<std::uint64_t>(0x7FE0000000000000)},  // 2^1023 (1 + 2^-53): tie, even below
      {{true, 0x0000, 0x0000000000000000}, ok<std::uint64_t>(0x8000000000000000)},  // -0
};

TYPED_TEST(SoftExtended, ToDouble) {
  using E = TypeParam;
  for (const DoubleRow& row : kDoubleRows) {
    SCOPED_TRACE(::testing::PrintToString(row.a));
    EXPECT_EQ(outcome<std::uint64_t>([&] { return std::bit_cast<std::uint64_t>(make<E>(row.a).toDouble()); }),
              row.result);
  }
  EXPECT_EQ(E::doubleOverflowThreshold, (ExtendedBits{false, 0x43FE, 0xFFFFFFFFFFFFFC00}));
}

struct SingleRow {
  ExtendedBits a;
  Result<std::uint32_t> result;
};
const SingleRow kSingleRows[] = {
      {{false, 0x3FFF, 0x8000008000000000}, ok<std::uint32_t>(0x3F800000)},  // 1 + 2^-24: tie, even below
      {{false, 0x3FFF, 0x8000018000000000}, ok<std::uint32_t>(0x3F800002)},  // 1 + 2^-23 + 2^-24: tie, odd below: up
      {{false, 0x3FFF, 0x8000008000000001}, ok<std::uint32_t>(0x3F800001)},  // 1 + 2^-24 + 2^-63: above the tie
      {{false, 0x3FFF, 0xFFFFFF8000000000}, ok<std::uint32_t>(0x40000000)},  // 2 - 2^-24: tie, odd below: up to 2
      {{false, 0x3F81, 0x8000008000000000}, ok<std::uint32_t>(0x00800000)},  // 2^-126 (1 + 2^-24): tie, even below
      {{false, 0x407D, 0xFFFFFF8000000000}, ok<std::uint32_t>(0x7F000000)},  // 2^127 (1 - 2^-25): tie, carry to 2^127
      {{false, 0x407E, 0x8000018000000000}, ok<std::uint32_t>(0x7F000002)},  // 2^127 (1 + 3 2^-24): tie, up
      {{false, 0x407E, 0xFFFFFF8000000000}, kOverflow},  // 2^128 - 2^103: overflow
      {{true, 0x407E, 0xFFFFFF8000000000}, kOverflow},  // -(2^128 - 2^103): overflow
      {{false, 0x407E, 0xFFFFFF7FFFFFFFFF}, ok<std::uint32_t>(0x7F7FFFFF)},  // one unit below: the largest single
      {{false, 0x3F6A, 0x8000000000000000}, ok<std::uint32_t>(0x00000001)},  // 2^-149: smallest subnormal
      {{false, 0x3F6A, 0xC000000000000000}, ok<std::uint32_t>(0x00000002)},  // 1.5 2^-149: tie, up to 2
      {{false, 0x3F6B, 0xA000000000000000}, ok<std::uint32_t>(0x00000002)},  // 2.5 2^-149: tie, down to 2
      {{false, 0x3F69, 0x8000000000000000}, ok<std::uint32_t>(0x00000000)},  // 2^-150: tie, 0
      {{true, 0x3F69, 0x8000000000000000}, ok<std::uint32_t>(0x80000000)},  // -2^-150: -0
      {{false, 0x3F69, 0x8000000000000001}, ok<std::uint32_t>(0x00000001)},  // 2^-150 (1 + 2^-63): up
      {{false, 0x3F6A, 0xBFFFFFFFFFFFFFFE}, ok<std::uint32_t>(0x00000001)},  // (1.5 - 2^-62) 2^-149: once, to 1
      {{false, 0x3F80, 0xFFFFFF8000000000}, ok<std::uint32_t>(0x00800000)},  // (2^23 - 1/2) 2^-149: tie, up to the smallest normal
      {{false, 0x3BCD, 0x8000000000000000}, ok<std::uint32_t>(0x00000000)},  // a double subnormal: 0
      {{true, 0x0000, 0x0000000000000000}, ok<std::uint32_t>(0x80000000)},  // -0
};

TYPED_TEST(SoftExtended, ToSingle) {
  using E = TypeParam;
  for (const SingleRow& row : kSingleRows) {
    SCOPED_TRACE(::testing::PrintToString(row.a));
    EXPECT_EQ(outcome<std::uint32_t>([&] { return std::bit_cast<std::uint32_t>(make<E>(row.a).toSingle()); }),
              row.result);
  }
  EXPECT_EQ(E::singleOverflowThreshold, (ExtendedBits{false, 0x407E, 0xFFFFFF8000000000}));
}

struct Int16Row {
  ExtendedBits a;
  Result<std::int16_t> result;
};
const Int16Row kInt16Rows[] = {
      {{false, 0x400D, 0xFFFE000000000000}, ok<std::int16_t>(32767)},  // 32767
      {{false, 0x400D, 0xFFFEFFFFFFFFFFFF}, ok<std::int16_t>(32767)},  // 32767.5 - 2^-49: one unit below, 32767
      {{false, 0x400D, 0xFFFF000000000000}, kOverflow},  // 32767.5: nearest even 32768: out
      {{false, 0x400D, 0xFFFD000000000000}, ok<std::int16_t>(32766)},  // 32766.5: tie, 32766
      {{false, 0x400E, 0x8000800000000000}, kOverflow},  // 32768.5: nearest even 32768: out
      {{false, 0x400E, 0x80007FFFFFFFFFFF}, kOverflow},  // 32768.5 - 2^-48: 32768: out
      {{true, 0x400D, 0xFFFF000000000000}, ok<std::int16_t>(-32768)},  // -32767.5: nearest even -32768: in
      {{true, 0x400D, 0xFFFEFFFFFFFFFFFF}, ok<std::int16_t>(-32767)},  // -32767.5 + 2^-49: -32767
      {{true, 0x400E, 0x8000000000000000}, ok<std::int16_t>(-32768)},  // -32768
      {{true, 0x400E, 0x8000800000000000}, ok<std::int16_t>(-32768)},  // -32768.5: nearest even -32768: in
      {{true, 0x400E, 0x8000800000000001}, kOverflow},  // -32768.5 - 2^-48: -32769: out
      {{true, 0x400E, 0x8001000000000000}, kOverflow},  // -32769: out
      {{false, 0x400E, 0xFFFF800000000000}, kOverflow},  // 65535.5: out
      {{false, 0x400F, 0x8000000000000000}, kOverflow},  // 2^16: out
      {{true, 0x4045, 0x8000000000000000}, kOverflow},  // -2^70: out
      {{false, 0x3FFE, 0x8000000000000000}, ok<std::int16_t>(0)},  // 1/2: tie, 0
      {{false, 0x3FFE, 0x8000000000000001}, ok<std::int16_t>(1)},  // 1/2 + 2^-64: 1
      {{false, 0x3FFD, 0xFFFFFFFFFFFFFFFF}, ok<std::int16_t>(0)},  // 1/2 - 2^-65: 0
      {{false, 0x3FFF, 0xC000000000000000}, ok<std::int16_t>(2)},  // 3/2: tie, 2
      {{false, 0x4000, 0xA000000000000000}, ok<std::int16_t>(2)},  // 5/2: tie, 2
      {{true, 0x3FFE, 0x8000000000000000}, ok<std::int16_t>(0)},  // -1/2: 0
      {{true, 0x3FFF, 0xC000000000000000}, ok<std::int16_t>(-2)},  // -3/2: -2
      {{true, 0x0000, 0x0000000000000000}, ok<std::int16_t>(0)},  // -0: 0
      {{false, 0x0000, 0x7FFFFFFFFFFFFFFF}, ok<std::int16_t>(0)},  // subnormal: 0
};

TYPED_TEST(SoftExtended, ToInt16) {
  using E = TypeParam;
  for (const Int16Row& row : kInt16Rows) {
    SCOPED_TRACE(::testing::PrintToString(row.a));
    EXPECT_EQ(outcome<std::int16_t>([&] { return make<E>(row.a).toInt16(); }), row.result);
  }
}

// ---------------------------------------------------------------------------
// Values entering: exact, from double, single, int16 and uint64

TYPED_TEST(SoftExtended, ConstructorsAreExact) {
  using E = TypeParam;
  const struct {
    std::uint64_t raw;
    ExtendedBits bits;
  } doubles[] = {
      {0x3FB999999999999A, {false, 0x3FFB, 0xCCCCCCCCCCCCD000}},  // 0.1
      {0xBFB999999999999A, {true, 0x3FFB, 0xCCCCCCCCCCCCD000}},  // -0.1
      {0x3FF0000000000000, {false, 0x3FFF, 0x8000000000000000}},  // 1
      {0x8000000000000000, {true, 0x0000, 0x0000000000000000}},  // -0
      {0x0000000000000001, {false, 0x3BCD, 0x8000000000000000}},  // smallest subnormal
      {0x000FFFFFFFFFFFFF, {false, 0x3C00, 0xFFFFFFFFFFFFF000}},  // largest subnormal
      {0x0010000000000000, {false, 0x3C01, 0x8000000000000000}},  // smallest normal
      {0x7FEFFFFFFFFFFFFF, {false, 0x43FE, 0xFFFFFFFFFFFFF800}},  // largest
      {0xC097D20000000000, {true, 0x4009, 0xBE90000000000000}},  // -1524.5
  };
  for (const auto& row : doubles) {
    EXPECT_EQ(E(std::bit_cast<double>(row.raw)).bits(), row.bits) << std::hex << row.raw;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(E(std::bit_cast<double>(row.raw)).toDouble()), row.raw);
  }
  const struct {
    std::uint32_t raw;
    ExtendedBits bits;
  } singles[] = {
      {0x3DCCCCCD, {false, 0x3FFB, 0xCCCCCD0000000000}},  // 0.1f
      {0x80000000, {true, 0x0000, 0x0000000000000000}},  // -0f
      {0x00000001, {false, 0x3F6A, 0x8000000000000000}},  // smallest subnormal
      {0x007FFFFF, {false, 0x3F80, 0xFFFFFE0000000000}},  // largest subnormal
      {0x00800000, {false, 0x3F81, 0x8000000000000000}},  // smallest normal
      {0x7F7FFFFF, {false, 0x407E, 0xFFFFFF0000000000}},  // largest
      {0xC1400000, {true, 0x4002, 0xC000000000000000}},  // -12
  };
  for (const auto& row : singles) {
    EXPECT_EQ(E(std::bit_cast<float>(row.raw)).bits(), row.bits) << std::hex << row.raw;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(E(std::bit_cast<float>(row.raw)).toSingle()), row.raw);
  }
  const struct {
    std::int16_t v;
    ExtendedBits bits;
  } int16s[] = {
      {0, {false, 0x0000, 0x0000000000000000}},
      {1, {false, 0x3FFF, 0x8000000000000000}},
      {-1, {true, 0x3FFF, 0x8000000000000000}},
      {32767, {false, 0x400D, 0xFFFE000000000000}},
      {-32768, {true, 0x400E, 0x8000000000000000}},
      {12345, {false, 0x400C, 0xC0E4000000000000}},
  };
  for (const auto& row : int16s) {
    EXPECT_EQ(E(row.v).bits(), row.bits) << row.v;
    EXPECT_EQ(E(row.v).toInt16(), row.v);
  }
  const struct {
    std::uint64_t v;
    ExtendedBits bits;
  } uint64s[] = {
      {0x0, {false, 0x0000, 0x0000000000000000}},
      {0x1, {false, 0x3FFF, 0x8000000000000000}},
      {0x8000000000000000, {false, 0x403E, 0x8000000000000000}},
      {0xFFFFFFFFFFFFFFFF, {false, 0x403E, 0xFFFFFFFFFFFFFFFF}},
      {0x123456789, {false, 0x401F, 0x91A2B3C480000000}},
  };
  for (const auto& row : uint64s) EXPECT_EQ(E::fromUnsigned(row.v).bits(), row.bits) << row.v;
  EXPECT_EQ(E().bits(), (ExtendedBits{false, 0, 0}));
}

TYPED_TEST(SoftExtended, NonFiniteOperandsAndPatternsAreRefused) {
  using E = TypeParam;
  EXPECT_EQ(outcome<ExtendedBits>([] { return E(std::numeric_limits<double>::infinity()).bits(); }), kOverflow);
  EXPECT_EQ(outcome<ExtendedBits>([] { return E(-std::numeric_limits<float>::quiet_NaN()).bits(); }), kOverflow);
  const BitsResult internal{true, FailureKind::InternalError, {}};
  for (const ExtendedBits b : {ExtendedBits{false, 0, 0x8000000000000000},    // pseudo-denormal
                               ExtendedBits{false, 1, 0x4000000000000000},    // unnormal
                               ExtendedBits{true, 0x3FFF, 0},                 // unnormal zero
                               ExtendedBits{false, 0x7FFF, 0x8000000000000000},  // infinity
                               ExtendedBits{false, 0x7FFF, 0xC000000000000000}}) {  // NaN
    EXPECT_EQ(outcome<ExtendedBits>([&] { return E::fromBits(b).bits(); }), internal) << ::testing::PrintToString(b);
  }
}

// ---------------------------------------------------------------------------
// Comparisons: ordered, +0 == -0; negation and abs

TYPED_TEST(SoftExtended, Comparisons) {
  using E = TypeParam;
  // Sorted ascending; equal neighbours marked.
  const struct {
    ExtendedBits b;
    bool equalsPrevious;
  } ladder[] = {
      {{true, 0x7FFE, 0xFFFFFFFFFFFFFFFF}, false},
      {{true, 0x3FFF, 0x8000000000000001}, false},
      {{true, 0x3FFF, 0x8000000000000000}, false},
      {{true, 0x3FFE, 0xFFFFFFFFFFFFFFFF}, false},
      {{true, 0x0001, 0x8000000000000000}, false},
      {{true, 0x0000, 0x7FFFFFFFFFFFFFFF}, false},
      {{true, 0x0000, 0x0000000000000001}, false},
      {{true, 0x0000, 0x0000000000000000}, false},
      {{false, 0x0000, 0x0000000000000000}, true},
      {{false, 0x0000, 0x0000000000000001}, false},
      {{false, 0x0000, 0x7FFFFFFFFFFFFFFF}, false},
      {{false, 0x0001, 0x8000000000000000}, false},
      {{false, 0x3FFE, 0xFFFFFFFFFFFFFFFF}, false},
      {{false, 0x3FFF, 0x8000000000000000}, false},
      {{false, 0x3FFF, 0x8000000000000001}, false},
      {{false, 0x7FFE, 0xFFFFFFFFFFFFFFFF}, false},
  };
  constexpr std::size_t n = std::size(ladder);
  int rank[n];
  for (std::size_t i = 0; i < n; ++i) rank[i] = i == 0 ? 0 : rank[i - 1] + (ladder[i].equalsPrevious ? 0 : 1);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const E a = make<E>(ladder[i].b), b = make<E>(ladder[j].b);
      SCOPED_TRACE(::testing::Message() << i << " vs " << j);
      EXPECT_EQ(a == b, rank[i] == rank[j]);
      EXPECT_EQ(a < b, rank[i] < rank[j]);
      EXPECT_EQ(a > b, rank[i] > rank[j]);
      EXPECT_EQ(a <= b, rank[i] <= rank[j]);
      EXPECT_EQ(a >= b, rank[i] >= rank[j]);
    }
    const E a = make<E>(ladder[i].b);
    EXPECT_EQ(a.isZero(), ladder[i].b.significand == 0);
    EXPECT_EQ(a.signBit(), ladder[i].b.sign);
    EXPECT_EQ((-a).bits(), negated(ladder[i].b));
    EXPECT_EQ(abs(a).bits(), (ExtendedBits{false, ladder[i].b.exponent, ladder[i].b.significand}));
  }
}

// The operations are usable in constant expressions (tables of constants
// built from bit patterns).
static_assert((soft::Extended(1.0) / soft::Extended(3.0)).bits() == ExtendedBits{false, 0x3FFD, 0xAAAAAAAAAAAAAAAB});
static_assert(sqrt(soft::Extended(2.0)).bits() == ExtendedBits{false, 0x3FFF, 0xB504F333F9DE6484});
static_assert((soft::Extended(0.1) * soft::Extended(10.0f)).toDouble() == 1.0);

// ---------------------------------------------------------------------------
// Wide arithmetic: the portable multiply and divide against a bit-by-bit
// reference, on the edges of their 32-bit digits

// a * b by shifting and adding, one bit at a time.
soft::wide::U128 referenceProduct(std::uint64_t a, std::uint64_t b) {
  soft::wide::U128 sum{}, addend{0, a};
  for (int bit = 0; bit < 64; ++bit) {
    if (((b >> bit) & 1u) != 0) sum = soft::wide::add(sum, addend);
    addend = soft::wide::U128{(addend.hi << 1) | (addend.lo >> 63), addend.lo << 1};
  }
  return sum;
}

std::vector<std::uint64_t> edgeWords() {
  std::vector<std::uint64_t> words = {0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x100000000, 0x100000001,
                                      0x7FFFFFFFFFFFFFFF, 0x8000000000000000, 0x8000000000000001,
                                      0x80000000FFFFFFFF, 0xFFFFFFFF00000000, 0xFFFFFFFF80000000,
                                      0xFFFFFFFFFFFFFFFE, 0xFFFFFFFFFFFFFFFF};
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 48; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    words.push_back(state);
  }
  return words;
}

// The integer path of the decimal quotient, which machines without an IEEE
// double unit run (kMachineDoubles false), against the one double division
// it stands for: mantissas of every length to 53 bits, the ends of the
// domain and powers of two, each with every k.
template <class Wide>
void expectDecimalQuotientOfIntegersIsTheMachineQuotient() {
  std::vector<std::uint64_t> mantissas = {1, 5, 9, 10, 999999999, (std::uint64_t{1} << 53) - 1};
  for (int bits = 0; bits < 53; ++bits) mantissas.push_back(std::uint64_t{1} << bits);
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  for (int bits = 1; bits <= 53; ++bits) {
    for (int i = 0; i < 100; ++i) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      mantissas.push_back((state >> (64 - bits)) | (std::uint64_t{1} << (bits - 1)));
    }
  }
  for (const std::uint64_t m : mantissas) {
    for (int k = 0; k <= kDecimalQuotientMaxPower; ++k) {
      const double machine =
          static_cast<double>(m) / kPowersOfTenAsDoubles[static_cast<std::size_t>(k)];
      ASSERT_EQ(std::bit_cast<std::uint64_t>(soft::detail::decimalQuotient<Wide>(m, k)),
                std::bit_cast<std::uint64_t>(machine))
          << m << " / 10^" << k;
    }
  }
}

TEST(SoftWideArithmetic, DecimalQuotientOfIntegersIsTheMachineQuotient) {
  expectDecimalQuotientOfIntegersIsTheMachineQuotient<soft::wide::Portable>();
#if defined(__SIZEOF_INT128__)
  expectDecimalQuotientOfIntegersIsTheMachineQuotient<soft::wide::Native>();
#endif
}

TEST(SoftWideArithmetic, PortableMultiplyIsTheExactProduct) {
  const std::vector<std::uint64_t> words = edgeWords();
  for (const std::uint64_t a : words) {
    for (const std::uint64_t b : words) {
      ASSERT_EQ(soft::wide::Portable::multiply(a, b), referenceProduct(a, b)) << std::hex << a << " " << b;
    }
  }
}

// n = q d + r with r < d, for divisors with bit 63 set and high words below
// the divisor (the operation's precondition), including those where the
// quotient digit estimate must be corrected twice.
TEST(SoftWideArithmetic, PortableDivideLeavesTheTrueRemainder) {
  const std::vector<std::uint64_t> words = edgeWords();
  for (const std::uint64_t dRaw : words) {
    const std::uint64_t d = dRaw | 0x8000000000000000u;
    for (const std::uint64_t hiRaw : words) {
      for (const std::uint64_t hi : {hiRaw % d, d - 1}) {
        for (const std::uint64_t lo : words) {
          const soft::wide::Division q = soft::wide::Portable::divide({hi, lo}, d);
          ASSERT_LT(q.remainder, d);
          ASSERT_EQ(soft::wide::add(referenceProduct(q.quotient, d), soft::wide::U128{0, q.remainder}),
                    (soft::wide::U128{hi, lo}))
              << std::hex << hi << ":" << lo << " / " << d;
#if defined(__SIZEOF_INT128__)
          const soft::wide::Division native = soft::wide::Native::divide({hi, lo}, d);
          ASSERT_EQ(native.quotient, q.quotient);
          ASSERT_EQ(native.remainder, q.remainder);
#endif
        }
      }
    }
  }
}

// floor(sqrt(n)) bit by bit from the reference product: the largest r with
// r^2 <= n.
std::uint64_t referenceRoot(soft::wide::U128 n) {
  std::uint64_t root = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const std::uint64_t trial = root | (std::uint64_t{1} << bit);
    if (!soft::wide::less(n, referenceProduct(trial, trial))) root = trial;
  }
  return root;
}

// floor(sqrt(n)) and n - floor(sqrt(n))^2 as the integer square root must
// give them: r^2 + remainder == n and remainder <= 2r.
template <class Root>
void expectExactRoot(soft::wide::U128 n, const Root& s) {
  using soft::wide::U128;
  const U128 square = referenceProduct(s.root, s.root);
  ASSERT_EQ(soft::wide::add(square, s.remainder), n) << std::hex << n.hi << ":" << n.lo;
  // (r + 1)^2 = r^2 + 2r + 1 > n, that is remainder <= 2r.
  ASSERT_FALSE(soft::wide::less(U128{s.root >> 63, s.root << 1}, s.remainder)) << std::hex << n.hi << ":" << n.lo;
}

// The integer square root is exact at both ends and at the middle of every
// interval of its first-guess table, at the ends of its domain, and at
// perfect squares and their neighbours (remainders 0 and 2r); its estimate
// is within a unit there.
TEST(SoftWideArithmetic, IntegerSqrtAtTheTableEdges) {
  using soft::wide::U128;
  using Table = soft::detail::ReciprocalSqrtTable;
  std::vector<U128> inputs = {{0x4000000000000000, 0}, {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF},
                              {0xFFFFFFFFFFFFFFFF, 0}, {0xFFFFFFFFFFFFFFFE, 0x0000000000000001}};
  constexpr int kShift = 64 - Table::kIndexBits;
  for (std::uint64_t i = Table::kFirst; i < (std::uint64_t{1} << Table::kIndexBits); ++i) {
    for (const std::uint64_t lo : {std::uint64_t{0}, ~std::uint64_t{0}}) {
      inputs.push_back({i << kShift, lo});
      inputs.push_back({(i << kShift) | ((std::uint64_t{1} << kShift) - 1), lo});
      inputs.push_back({(i << kShift) | (std::uint64_t{1} << (kShift - 1)), lo});
    }
  }
  for (const std::uint64_t r : {std::uint64_t{0x8000000000000000}, std::uint64_t{0xB504F333F9DE6484},
                                std::uint64_t{0xFFFFFFFFFFFFFFFF}, std::uint64_t{0xC000000000000001}}) {
    const U128 square = referenceProduct(r, r);
    inputs.push_back(square);
    if (r != kExtendedIntegerBit) inputs.push_back(soft::wide::sub(square, U128{0, 1}));  // 2^126 - 1 is below the domain
    inputs.push_back(soft::wide::add(square, U128{r >> 63, r << 1}));  // (r + 1)^2 - 1
  }
  for (const U128 n : inputs) {
    // The estimate lands within a unit of the root, so the correction
    // takes at most one step. Asked first: the correction of a poor
    // estimate takes as many steps as the estimate is off.
    const std::uint64_t root = referenceRoot(n);
    const std::uint64_t estimate = soft::detail::estimatedRoot<soft::wide::Portable>(n);
    ASSERT_LE(estimate > root ? estimate - root : root - estimate, 1u) << std::hex << n.hi << ":" << n.lo;
    const auto s = soft::detail::integerSqrt<soft::wide::Portable>(n);
    expectExactRoot(n, s);
#if defined(__SIZEOF_INT128__)
    ASSERT_EQ(soft::detail::estimatedRoot<soft::wide::Native>(n), estimate);
    const auto native = soft::detail::integerSqrt<soft::wide::Native>(n);
    ASSERT_EQ(native.root, s.root);
    ASSERT_EQ(native.remainder, s.remainder);
#endif
  }
}

// The stepwise correction behind the integer square root's estimate gives
// the exact root from estimates off by many units either way.
TEST(SoftWideArithmetic, IntegerSqrtCorrectionFromEstimatesOffEitherWay) {
  using soft::wide::U128;
  const U128 inputs[] = {{0x4000000000000000, 0}, {0x5A827999FCEF3242, 0x1234}, {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF}};
  for (const U128 n : inputs) {
    const std::uint64_t root = soft::detail::integerSqrt<soft::wide::Portable>(n).root;
    for (const std::uint64_t offset : {0u, 1u, 2u, 3u, 40u, 1000u}) {
      for (const std::uint64_t estimate : {root - offset, root + offset}) {
        if (root == ~std::uint64_t{0} && estimate < offset) continue;  // no estimate above the largest word
        const auto s = soft::detail::correctedRoot<soft::wide::Portable>(n, estimate);
        ASSERT_EQ(s.root, root) << std::hex << n.hi << " from " << estimate;
        expectExactRoot(n, s);
      }
    }
  }
}

}  // namespace
}  // namespace orbitrax
