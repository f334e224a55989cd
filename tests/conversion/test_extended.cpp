// The arithmetic model Extended on its boundaries, bit for bit: the backend
// this build uses, whichever it is (the same tests pass under both).
//
// Values are written as bit patterns (support/extended_patterns.hpp) or as
// doubles widened exactly. Operands go through opaque() so that each
// operation runs at run time and is not folded by the compiler.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/failure.hpp"
#include "conversion/extended.hpp"
#include "conversion/extended_soft.hpp"
#include "support/bits.hpp"
#include "support/extended_cases.hpp"
#include "support/extended_patterns.hpp"
#include "support/failures.hpp"

namespace orbitrax {
namespace {

// A fixed sequence of 64-bit words (xorshift), the same on every machine.
struct XorShift64 {
  std::uint64_t state;
  std::uint64_t operator()() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

using support::opaque;

using support::bitsOf;
using support::failureOf;
using support::integerPattern;
using support::negative;
using support::normal;
using support::powerOfTwo;
using support::subnormal;

Extended value(ExtendedBits b) { return Extended::fromBits(opaque(b)); }
Extended value(double d) { return Extended(opaque(d)); }

constexpr ExtendedBits kOne = powerOfTwo(0);
constexpr ExtendedBits kLargest = normal(16383, 0xFFFFFFFFFFFFFFFF);  // 2^16384 - 2^16320
constexpr std::optional<FailureKind> kNoFailure;

// ---------------------------------------------------------------------------
// The backend: the one the build was configured with

TEST(ExtendedBackend, IsTheConfiguredOne) {
  EXPECT_EQ(kArithmeticBackend, std::string_view(ORBITRAX_CONFIGURED_ARITHMETIC));
  EXPECT_EQ((std::is_same_v<Extended, soft::Extended>), kArithmeticBackend == "soft");
}

// ---------------------------------------------------------------------------
// Rounding of operations: to nearest, ties to even, at 64 bits

TEST(ExtendedRounding, SixtyFourBitsSurvive) {
  // 1 + 2^-63 is kept (it would not be at 53 bits).
  EXPECT_EQ((value(1.0) + value(0x1p-63)).bits(), normal(0, 0x8000000000000001));
}

TEST(ExtendedRounding, AddTiesToEven) {
  const Extended one = value(1.0);
  const Extended half = value(0x1p-64);  // half an ulp of 1
  // 1 + 2^-64: tie between 1 (even) and 1 + 2^-63 -> 1.
  EXPECT_EQ((one + half).bits(), kOne);
  // (1 + 2^-63) + 2^-64: tie between 1 + 2^-63 (odd) and 1 + 2^-62 -> up.
  EXPECT_EQ((value(normal(0, 0x8000000000000001)) + half).bits(), normal(0, 0x8000000000000002));
  // Just above the tie, 2^-64 (1 + 2^-36), rounds up; just below,
  // 2^-65 (2 - 2^-31), rounds down.
  EXPECT_EQ((one + value(normal(-64, 0x8000000008000000))).bits(), normal(0, 0x8000000000000001));
  EXPECT_EQ((one + value(normal(-65, 0xFFFFFFFF00000000))).bits(), kOne);
  // Subtraction: 1 - 2^-65 is a tie between 1 - 2^-64 (odd) and 1 -> 1.
  EXPECT_EQ((one - value(0x1p-65)).bits(), kOne);
  // x - x is +0.
  EXPECT_EQ((one - one).bits(), (ExtendedBits{false, 0, 0}));
}

TEST(ExtendedRounding, MultiplyTiesToEven) {
  // (1 + 2^-32)^2 = 1 + 2^-31 + 2^-64: tie, lower neighbour even -> down.
  const Extended a = value(normal(0, 0x8000000080000000));
  EXPECT_EQ((a * a).bits(), normal(0, 0x8000000100000000));
  // (1 + 2^-32)(1 + 2^-31 + 2^-32) = 1 + 2^-30 + 2^-63 + 2^-64: tie, lower
  // neighbour odd -> up to 1 + 2^-30 + 2^-62.
  const Extended b = value(normal(0, 0x8000000180000000));
  EXPECT_EQ((a * b).bits(), normal(0, 0x8000000200000002));
}

TEST(ExtendedRounding, DivideAndSqrtCorrectlyRounded) {
  // 1/3 to 64 bits: 0xAAAA...AAAB significand (the tail 1010... rounds up).
  EXPECT_EQ((value(1.0) / value(3.0)).bits(), normal(-2, 0xAAAAAAAAAAAAAAAB));
  // sqrt(2) = 0x1.6a09e667f3bcc908b2f...: the tail below 64 bits is under half.
  EXPECT_EQ(sqrt(value(2.0)).bits(), normal(0, 0xB504F333F9DE6484));
  EXPECT_EQ(sqrt(value(4.0)).bits(), powerOfTwo(1));
}

// ---------------------------------------------------------------------------
// floor and trunc on the unrounded extended value

TEST(ExtendedFloorTrunc, MinusOneHalf) {
  const Extended x = value(-0.5);
  EXPECT_EQ(floor(x).bits(), negative(kOne));
  EXPECT_EQ(trunc(x).bits(), (ExtendedBits{true, 0, 0}));  // negative zero
  EXPECT_TRUE(trunc(x).signBit());
}

TEST(ExtendedFloorTrunc, SignedZeros) {
  EXPECT_TRUE(trunc(value(-0.0)).signBit());
  EXPECT_TRUE(floor(value(-0.0)).signBit());
  EXPECT_FALSE(trunc(value(0.0)).signBit());
  EXPECT_TRUE(trunc(value(-0x1p-1074)).signBit());
}

TEST(ExtendedFloorTrunc, JustBelowAnInteger) {
  const ExtendedBits zero{false, 0, 0};
  // 1 - 2^-64 is not a double (it would round to 1): floor and trunc see the
  // extended value and give 0.
  const Extended belowOne = value(normal(-1, 0xFFFFFFFFFFFFFFFF));
  EXPECT_EQ(floor(belowOne).bits(), zero);
  EXPECT_EQ(trunc(belowOne).bits(), zero);
  EXPECT_EQ(floor(-belowOne).bits(), negative(kOne));
  EXPECT_EQ(trunc(-belowOne).bits(), negative(zero));
  // 3 - 2^-62 (one extended ulp below 3).
  const Extended belowThree = value(normal(1, 0xBFFFFFFFFFFFFFFF));
  EXPECT_EQ(floor(belowThree).bits(), powerOfTwo(1));
  EXPECT_EQ(trunc(belowThree).bits(), powerOfTwo(1));
  EXPECT_EQ(floor(-belowThree).bits(), negative(normal(1, 0xC000000000000000)));
  EXPECT_EQ(trunc(-belowThree).bits(), negative(powerOfTwo(1)));
  // No range limit: 2^62 - 0.5 -> 2^62 - 1; 2^70 is whole already.
  const ExtendedBits belowTwo62 = normal(61, 0xFFFFFFFFFFFFFFFE);  // 2^62 - 1/2
  const ExtendedBits twoTo62Less1 = normal(61, 0xFFFFFFFFFFFFFFFC);
  EXPECT_EQ(floor(value(belowTwo62)).bits(), twoTo62Less1);
  EXPECT_EQ(trunc(value(negative(belowTwo62))).bits(), negative(twoTo62Less1));
  EXPECT_EQ(floor(value(powerOfTwo(70))).bits(), powerOfTwo(70));
  // Whole values stay as they are.
  EXPECT_EQ(floor(value(-3.0)).bits(), negative(normal(1, 0xC000000000000000)));
}

// floor, trunc and the 16-bit store of a pattern, worked out on its integer
// and fraction bits: the reference the backends' fast paths are checked
// against.
struct IntegerReference {
  ExtendedBits floor;
  ExtendedBits trunc;
  std::optional<std::int16_t> nearest;  // nullopt: outside -32768..32767
};

IntegerReference integerReference(ExtendedBits x) {
  const int power = static_cast<int>(x.exponent) - kExtendedBias;  // of bit 63 (normals)
  if (x.significand == 0) return {x, x, std::int16_t{0}};
  if (x.exponent != 0 && power >= 63) return {x, x, std::nullopt};  // an integer of 2^63 or more
  std::uint64_t whole = 0;   // integer part of the magnitude
  bool fraction = false;     // a nonzero fraction below it
  int order = 0;             // fraction against 1/2: -1, 0 or 1
  if (x.exponent == 0 || power < 0) {
    fraction = true;
    order = x.exponent == 0 || power < -1 ? -1 : (x.significand == kExtendedIntegerBit ? 0 : 1);
  } else {
    const int shift = 63 - power;  // 1..63: the bits below the units
    whole = x.significand >> shift;
    const std::uint64_t rest = x.significand & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    fraction = rest != 0;
    order = rest < half ? -1 : rest == half ? 0 : 1;
  }
  IntegerReference r;
  r.trunc = integerPattern(x.sign, whole);
  r.floor = integerPattern(x.sign, x.sign && fraction ? whole + 1 : whole);
  const std::uint64_t nearest = order > 0 || (order == 0 && (whole & 1u) != 0) ? whole + 1 : whole;
  if (nearest <= (x.sign ? 32768u : 32767u)) {
    r.nearest = static_cast<std::int16_t>(x.sign ? -static_cast<std::int32_t>(nearest) : static_cast<std::int32_t>(nearest));
  }
  return r;
}

// One unit of the last place away from x, units times (x normal, the
// significand staying normal).
ExtendedBits ulpsAway(ExtendedBits x, int units) {
  x.significand += static_cast<std::uint64_t>(static_cast<std::int64_t>(units));
  return x;
}

// Every binade from 2^-70 to 2^70 (halves, ties, one ulp either side of
// integers, the 2^63 edge) and random significands, both signs: floor,
// trunc and the 16-bit store agree with the reference bit for bit.
TEST(ExtendedFloorTrunc, AgreeWithTheIntegerReference) {
  XorShift64 next{0x9E3779B97F4A7C15ULL};
  std::vector<ExtendedBits> values;
  for (int e = -70; e <= 70; ++e) {
    const Extended p = value(powerOfTwo(e));
    for (const Extended v : {p, p + value(0.5), p - value(0.5), p + value(1.0), p - value(1.0),
                             p * value(1.5), p + value(0.25)}) {
      values.push_back(v.bits());
    }
    values.push_back(ulpsAway(powerOfTwo(e), 1));
    values.push_back(normal(e - 1, 0xFFFFFFFFFFFFFFFF));  // the value below 2^e
  }
  for (int i = 0; i < 200000; ++i) {
    const int e = static_cast<int>(next() % 140) - 70;
    values.push_back(normal(e, next() | kExtendedIntegerBit));
  }
  for (const ExtendedBits v : values) {
    for (const ExtendedBits x : {v, negative(v)}) {
      SCOPED_TRACE(::testing::PrintToString(x));
      const IntegerReference want = integerReference(x);
      const Extended ex = value(x);
      ASSERT_EQ(floor(ex).bits(), want.floor);
      ASSERT_EQ(trunc(ex).bits(), want.trunc);
      if (want.nearest) {
        ASSERT_EQ(ex.toInt16(), *want.nearest);
      } else {
        ASSERT_EQ(failureOf([&] { (void)ex.toInt16(); }), FailureKind::Overflow);
      }
    }
  }
}

// The reference itself, on values whose results are known.
TEST(ExtendedFloorTrunc, IntegerReferenceOnKnownValues) {
  const IntegerReference minusHalf = integerReference(negative(powerOfTwo(-1)));
  EXPECT_EQ(minusHalf.floor, negative(kOne));
  EXPECT_EQ(minusHalf.trunc, (ExtendedBits{true, 0, 0}));
  EXPECT_EQ(minusHalf.nearest, std::int16_t{0});
  const IntegerReference twoAndAHalf = integerReference(normal(1, 0xA000000000000000));
  EXPECT_EQ(twoAndAHalf.floor, powerOfTwo(1));
  EXPECT_EQ(twoAndAHalf.nearest, std::int16_t{2});
  EXPECT_EQ(integerReference(normal(1, 0xE000000000000000)).nearest, std::int16_t{4});  // 3.5
  EXPECT_EQ(integerReference(negative(normal(15, 0x8000800000000000))).nearest, std::int16_t{-32768});  // -32768.5
  EXPECT_FALSE(integerReference(normal(14, 0xFFFF000000000000)).nearest.has_value());  // 32767.5
  EXPECT_EQ(integerReference(negative(normal(1, 0xBFFFFFFFFFFFFFFF))).floor, negative(normal(1, 0xC000000000000000)));
}

// ---------------------------------------------------------------------------
// sqrt

TEST(ExtendedSqrt, NegativeZeroGivesNegativeZeroWithoutFault) {
  Extended r;
  EXPECT_EQ(failureOf([&] { r = sqrt(value(-0.0)); }), kNoFailure);
  EXPECT_TRUE(r.isZero());
  EXPECT_TRUE(r.signBit());
  EXPECT_FALSE(sqrt(value(0.0)).signBit());
}

TEST(ExtendedSqrt, NegativeIsIllegalFunctionCall) {
  EXPECT_EQ(failureOf([] { (void)sqrt(value(-1.0)); }), FailureKind::IllegalFunctionCall);
  EXPECT_EQ(failureOf([] { (void)sqrt(value(-0x1p-1074)); }), FailureKind::IllegalFunctionCall);
  // The smallest extended subnormal, negative.
  EXPECT_EQ(failureOf([] { (void)sqrt(value(negative(subnormal(1)))); }), FailureKind::IllegalFunctionCall);
}

// ---------------------------------------------------------------------------
// Division and overflow faults

TEST(ExtendedFaults, DivisionByZero) {
  EXPECT_EQ(failureOf([] { (void)(value(1.0) / value(0.0)); }), FailureKind::DivisionByZero);
  EXPECT_EQ(failureOf([] { (void)(value(-1.0) / value(0.0)); }), FailureKind::DivisionByZero);
  EXPECT_EQ(failureOf([] { (void)(value(0x1p-1074) / value(-0.0)); }), FailureKind::DivisionByZero);
}

TEST(ExtendedFaults, ZeroOverZeroIsInvalidHenceOverflow) {
  EXPECT_EQ(failureOf([] { (void)(value(0.0) / value(0.0)); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([] { (void)(value(-0.0) / value(0.0)); }), FailureKind::Overflow);
}

TEST(ExtendedFaults, ExtendedOverflowOfAnOperation) {
  const Extended big = value(kLargest);
  EXPECT_EQ(failureOf([&] { (void)(big * value(2.0)); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)(value(powerOfTwo(8192)) * value(powerOfTwo(8192))); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)(big + big); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)(-big - big); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)(big / value(powerOfTwo(-16000))); }), FailureKind::Overflow);
  // The extended range's own threshold: the largest value + half its ulp
  // (2^16319) is a tie with the largest odd, so it rounds up to 2^16384 and
  // overflows; a quarter ulp rounds back to the largest without fault.
  EXPECT_EQ(failureOf([&] { (void)(big + value(powerOfTwo(16319))); }), FailureKind::Overflow);
  Extended r;
  EXPECT_EQ(failureOf([&] { r = big + value(powerOfTwo(16318)); }), kNoFailure);
  EXPECT_EQ(r.bits(), kLargest);
}

TEST(ExtendedFaults, UnderflowRaisesNothing) {
  Extended r;
  EXPECT_EQ(failureOf([&] { r = value(powerOfTwo(-16000)) * value(powerOfTwo(-16000)); }), kNoFailure);
  EXPECT_TRUE(r.isZero());
  EXPECT_EQ(failureOf([&] { r = value(powerOfTwo(-16382)) / value(4.0); }), kNoFailure);
  EXPECT_EQ(r.bits(), subnormal(0x2000000000000000));  // 2^-16384, an extended subnormal
}

// ---------------------------------------------------------------------------
// Store to double

TEST(ExtendedToDouble, OverflowThreshold) {
  const ExtendedBits threshold = normal(1023, 0xFFFFFFFFFFFFFC00);  // 2^1024 - 2^970, midpoint DBL_MAX..2^1024
  const ExtendedBits below = ulpsAway(threshold, -1);              // one extended ulp below
  EXPECT_EQ(Extended::doubleOverflowThreshold, threshold);
  EXPECT_EQ(failureOf([&] { (void)value(threshold).toDouble(); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)value(negative(threshold)).toDouble(); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)value(powerOfTwo(1024)).toDouble(); }), FailureKind::Overflow);
  EXPECT_EQ(bitsOf(value(below).toDouble()), 0x7FEFFFFFFFFFFFFFull);
  EXPECT_EQ(bitsOf(value(negative(below)).toDouble()), 0xFFEFFFFFFFFFFFFFull);
  EXPECT_EQ(bitsOf(value(DBL_MAX).toDouble()), 0x7FEFFFFFFFFFFFFFull);
}

TEST(ExtendedToDouble, RoundsToNearestEven) {
  // 1 + 2^-53: tie between 1 (even) and 1 + 2^-52 -> 1.
  EXPECT_EQ(bitsOf(value(normal(0, 0x8000000000000400)).toDouble()), bitsOf(1.0));
  // 1 + 2^-52 + 2^-53: tie, lower odd -> 1 + 2^-51.
  EXPECT_EQ(bitsOf(value(normal(0, 0x8000000000000C00)).toDouble()), bitsOf(1.0 + 0x1p-51));
  // 1 + 2^-53 + 2^-63: above the tie -> up.
  EXPECT_EQ(bitsOf(value(normal(0, 0x8000000000000401)).toDouble()), bitsOf(1.0 + 0x1p-52));
}

TEST(ExtendedToDouble, SubnormalsRoundOnce) {
  // Multiples of the smallest subnormal double, 2^-1074.
  // Halfway between two subnormals: ties to even.
  EXPECT_EQ(bitsOf(value(normal(-1074, 0xC000000000000000)).toDouble()), 2u);  // 1.5
  EXPECT_EQ(bitsOf(value(normal(-1073, 0xA000000000000000)).toDouble()), 2u);  // 2.5
  EXPECT_EQ(bitsOf(value(powerOfTwo(-1075)).toDouble()), 0u);                  // 0.5
  EXPECT_EQ(bitsOf(value(negative(powerOfTwo(-1075))).toDouble()), 0x8000000000000000ull);
  EXPECT_EQ(bitsOf(value(normal(-1075, 0x8000000000000001)).toDouble()), 1u);  // 0.5 + 2^-63
  // Just below a midpoint, 1.5 - 2^-62: one rounding gives 1; rounding to 53
  // bits first and then to the subnormal would make it 1.5 and then 2.
  EXPECT_EQ(bitsOf(value(normal(-1074, 0xBFFFFFFFFFFFFFFE)).toDouble()), 1u);
  // 2^52 - 1/2: tie, up to DBL_MIN.
  EXPECT_EQ(bitsOf(value(normal(-1023, 0xFFFFFFFFFFFFF800)).toDouble()), 0x0010000000000000ull);
  EXPECT_EQ(failureOf([&] { (void)value(powerOfTwo(-16000)).toDouble(); }), kNoFailure);
}

// ---------------------------------------------------------------------------
// Store to single

TEST(ExtendedToSingle, OverflowThreshold) {
  const ExtendedBits threshold = normal(127, 0xFFFFFF8000000000);  // 2^128 - 2^103, midpoint FLT_MAX..2^128
  const ExtendedBits below = ulpsAway(threshold, -1);             // one extended ulp below
  EXPECT_EQ(Extended::singleOverflowThreshold, threshold);
  EXPECT_EQ(failureOf([&] { (void)value(threshold).toSingle(); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)value(negative(threshold)).toSingle(); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)value(1e39).toSingle(); }), FailureKind::Overflow);
  EXPECT_EQ(bitsOf(value(below).toSingle()), 0x7F7FFFFFu);
  EXPECT_EQ(bitsOf(value(negative(below)).toSingle()), 0xFF7FFFFFu);
}

TEST(ExtendedToSingle, RoundsOnceIncludingSubnormals) {
  EXPECT_EQ(bitsOf(value(normal(0, 0x8000008000000000)).toSingle()), bitsOf(1.0f));             // 1 + 2^-24
  EXPECT_EQ(bitsOf(value(normal(0, 0x8000018000000000)).toSingle()), bitsOf(1.0f + 0x1p-22f));  // 1 + 2^-23 + 2^-24
  // Multiples of the smallest subnormal single, 2^-149: 1.5, 2.5, 1.5 - 2^-62.
  EXPECT_EQ(bitsOf(value(normal(-149, 0xC000000000000000)).toSingle()), 2u);
  EXPECT_EQ(bitsOf(value(normal(-148, 0xA000000000000000)).toSingle()), 2u);
  EXPECT_EQ(bitsOf(value(normal(-149, 0xBFFFFFFFFFFFFFFE)).toSingle()), 1u);
}

// ---------------------------------------------------------------------------
// Store to a 16-bit integer: nearest, ties to even, range -32768..32767

TEST(ExtendedToInt16, TiesToEvenAndRange) {
  struct Row {
    ExtendedBits value;
    bool overflows;
    std::int16_t result;
  };
  const auto of = [](double d) { return Extended(d).bits(); };
  const Row rows[] = {
      {of(32767.0), false, 32767},
      {ulpsAway(of(32767.5), -1), false, 32767},  // 32767.4999..., one ulp below
      {of(32767.5), true, 0},                     // nearest even is 32768
      {of(32766.5), false, 32766},
      {of(32768.5), true, 0},                     // nearest even 32768, out
      {of(-32767.5), false, -32768},              // nearest even -32768, in range
      {of(-32768.0), false, -32768},
      {of(-32768.5), false, -32768},              // nearest even -32768, in range
      {ulpsAway(of(-32768.5), 1), true, 0},       // just beyond: -32769
      {of(-32769.0), true, 0},
      {of(-32769.5), true, 0},                    // nearest even -32770
      {of(0.5), false, 0},
      {of(1.5), false, 2},
      {of(2.5), false, 2},
      {of(-0.5), false, 0},
      {of(-0.0), false, 0},
      {of(1e30), true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.value));
    std::int16_t got = 12345;
    const auto kind = failureOf([&] { got = value(row.value).toInt16(); });
    if (row.overflows) {
      EXPECT_EQ(kind, FailureKind::Overflow);
    } else {
      EXPECT_EQ(kind, kNoFailure);
      EXPECT_EQ(got, row.result);
    }
  }
}

// ---------------------------------------------------------------------------
// Construction, patterns, comparison, negation

TEST(ExtendedBasics, OperandsEnterExactly) {
  EXPECT_EQ(value(0.0).bits(), (ExtendedBits{false, 0, 0}));
  EXPECT_EQ(Extended().bits(), (ExtendedBits{false, 0, 0}));
  EXPECT_EQ(Extended(opaque(0.1f)).bits(), normal(-4, 0xCCCCCD0000000000));  // 0x3DCCCCCD
  EXPECT_EQ(value(0.1).bits(), normal(-4, 0xCCCCCCCCCCCCD000));              // 0x3FB999999999999A
  EXPECT_EQ(Extended(opaque(std::int16_t{-32768})).bits(), negative(powerOfTwo(15)));
  EXPECT_EQ(Extended::fromUnsigned(opaque(UINT64_MAX)).bits(), normal(63, 0xFFFFFFFFFFFFFFFF));
  EXPECT_EQ(value(0x1p-1074).bits(), powerOfTwo(-1074));
  EXPECT_EQ(value(-0x1p-1074).bits(), negative(powerOfTwo(-1074)));
}

// A pattern read back is the same pattern, for every kind of value; a
// pattern that is not a canonical value is refused.
TEST(ExtendedBasics, PatternsBothWays) {
  for (const ExtendedBits b : {kOne, negative(kOne), ExtendedBits{false, 0, 0}, ExtendedBits{true, 0, 0},
                               subnormal(1), subnormal(0x7FFFFFFFFFFFFFFF), normal(-16382, kExtendedIntegerBit),
                               kLargest, negative(kLargest), normal(-2, 0xAAAAAAAAAAAAAAAB)}) {
    SCOPED_TRACE(::testing::PrintToString(b));
    EXPECT_EQ(value(b).bits(), b);
  }
  for (const ExtendedBits b : {ExtendedBits{false, 0, kExtendedIntegerBit}, ExtendedBits{false, 1, 1},
                               ExtendedBits{false, 0x7FFF, kExtendedIntegerBit}, ExtendedBits{true, 0x7FFF, 0}}) {
    SCOPED_TRACE(::testing::PrintToString(b));
    EXPECT_EQ(failureOf([&] { (void)Extended::fromBits(b); }), FailureKind::InternalError);
  }
}

// fromBits is usable in constant expressions: the converter's constants are
// patterns.
TEST(ExtendedBasics, PatternsInConstantExpressions) {
  static constexpr Extended third = Extended::fromBits(normal(-2, 0xAAAAAAAAAAAAAAAB));
  EXPECT_EQ((third * value(3.0)).bits(), kOne);
}

TEST(ExtendedBasics, Comparisons) {
  const Extended a = value(1.0);
  const Extended b = value(normal(0, 0x8000000000000001));  // differs from a only at 64 bits
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > a);
  EXPECT_TRUE(a <= a);
  EXPECT_TRUE(a >= a);
  EXPECT_FALSE(a >= b);
  EXPECT_TRUE(value(-0.0) == value(0.0));
  EXPECT_TRUE(value(-0.0) >= value(0.0));
  EXPECT_TRUE((-value(0.0)).signBit());
}

TEST(ExtendedBasics, FromIntegerIsExact) {
  struct Row {
    std::int64_t n;
    ExtendedBits bits;
  };
  const Row rows[] = {
      {0, ExtendedBits{false, 0, 0}},
      {1, kOne},
      {-1, negative(kOne)},
      {INT64_MAX, normal(62, 0xFFFFFFFFFFFFFFFE)},
      {INT64_MIN, negative(powerOfTwo(63))},
      {INT64_MIN + 1, negative(normal(62, 0xFFFFFFFFFFFFFFFE))},
      {(std::int64_t{1} << 53) + 1, integerPattern(false, (std::uint64_t{1} << 53) + 1)},  // no double
      {-((std::int64_t{1} << 62) + 3), integerPattern(true, (std::uint64_t{1} << 62) + 3)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.n);
    EXPECT_EQ(Extended::fromInteger(opaque(row.n)).bits(), row.bits);
    EXPECT_EQ(UncheckedExtended::fromInteger(opaque(row.n)).bits(), row.bits);
  }
}

// ---------------------------------------------------------------------------
// The read-outs of doubles

TEST(ExtendedReadOuts, TruncatedIntegerTowardZeroWithinTheRange) {
  const double belowTwo63 = 0x1.fffffffffffffp62;  // the largest double below 2^63
  struct Row {
    double d;
    std::int64_t n;
  };
  const Row rows[] = {
      {0.0, 0},
      {-0.0, 0},
      {0.5, 0},
      {-0.5, 0},
      {0x1.fffffffffffffp-1, 0},  // just below 1
      {1.0, 1},
      {-1.5, -1},
      {-2.5, -2},
      {0x1p-1074, 0},
      {-0x1p-1074, 0},
      {4503599627370495.5, 4503599627370495},  // 2^52 - 1/2
      {-9007199254740993.0, -9007199254740992},  // rounds to 2^53 as a double literal
      {belowTwo63, 0x7FFFFFFFFFFFFC00},
      {-belowTwo63, -0x7FFFFFFFFFFFFC00},
      {0x1p63, INT64_MIN},
      {-0x1p63, INT64_MIN},
      {1e300, INT64_MIN},
      {-1e300, INT64_MIN},
      {std::numeric_limits<double>::infinity(), INT64_MIN},
      {-std::numeric_limits<double>::infinity(), INT64_MIN},
      {std::numeric_limits<double>::quiet_NaN(), INT64_MIN},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.d);
    EXPECT_EQ(Extended::truncatedInteger(opaque(row.d)), row.n);
    EXPECT_EQ(UncheckedExtended::truncatedInteger(opaque(row.d)), row.n);
  }
}

// m / 10^k rounded once to double, worked out on integers: the quotient of m
// shifted to the top of 128 bits by 10^k, its 53 leading bits rounded to
// nearest even from the bits below them and the remainder.
std::uint64_t quotientReference(std::uint64_t m, int k) {
  __extension__ typedef unsigned __int128 U128;
  if (m == 0) return 0;
  std::uint64_t d = 1;
  for (int i = 0; i < k; ++i) d *= 10;
  const int shift = 127 - static_cast<int>(std::bit_width(m));
  const U128 n = static_cast<U128>(m) << shift;
  U128 q = n / d;
  const bool remainder = n % d != 0;
  const int length = 128 - (static_cast<std::uint64_t>(q >> 64) != 0 ? std::countl_zero(static_cast<std::uint64_t>(q >> 64))
                                                                       : 64 + std::countl_zero(static_cast<std::uint64_t>(q)));
  const int dropped = length - 53;  // at least 14: q has 67 bits or more
  const U128 rest = q & ((static_cast<U128>(1) << dropped) - 1);
  const U128 half = static_cast<U128>(1) << (dropped - 1);
  std::uint64_t kept = static_cast<std::uint64_t>(q >> dropped);
  if (rest > half || (rest == half && (remainder || (kept & 1u) != 0))) ++kept;
  // value = kept * 2^(dropped - shift); kept in [2^52, 2^53].
  int exponent = dropped - shift + 52;
  if (kept == (std::uint64_t{1} << 53)) {
    kept >>= 1;
    ++exponent;
  }
  return (static_cast<std::uint64_t>(exponent + 1023) << 52) | (kept & 0x000FFFFFFFFFFFFFu);
}

TEST(ExtendedReadOuts, QuotientReferenceOnKnownValues) {
  EXPECT_EQ(quotientReference(1, 1), bitsOf(0.1));
  EXPECT_EQ(quotientReference(3343272, 4), bitsOf(334.3272));
  EXPECT_EQ(quotientReference(7, 0), bitsOf(7.0));
  EXPECT_EQ(quotientReference((std::uint64_t{1} << 53) - 1, 18), bitsOf(0.009007199254740991));
}

TEST(ExtendedReadOuts, DecimalQuotientIsOneRoundingOfTheExactQuotient) {
  XorShift64 next{0x2545F4914F6CDD1DULL};
  std::vector<std::uint64_t> mantissas = {1, 2, 5, 9, 10, 99999999, 100000000, 999999999999999999u % (1ull << 53),
                                          (std::uint64_t{1} << 53) - 1, std::uint64_t{1} << 52};
  for (int bits = 1; bits <= 53; ++bits) {
    for (int i = 0; i < 200; ++i) mantissas.push_back(next() >> (64 - bits));
  }
  for (const std::uint64_t m : mantissas) {
    for (int k = 0; k <= kDecimalQuotientMaxPower; ++k) {
      SCOPED_TRACE(::testing::Message() << m << " / 10^" << k);
      ASSERT_EQ(bitsOf(Extended::decimalQuotient(opaque(m), k)), quotientReference(m, k));
    }
  }
  EXPECT_EQ(bitsOf(Extended::decimalQuotient(0, 3)), 0u);
}

TEST(ExtendedReadOuts, DecimalQuotientRefusesArgumentsOutsideItsDomain) {
  EXPECT_EQ(failureOf([] { (void)Extended::decimalQuotient(opaque(kDecimalQuotientLimit), 1); }),
            FailureKind::InternalError);
  EXPECT_EQ(failureOf([] { (void)Extended::decimalQuotient(1, opaque(kDecimalQuotientMaxPower + 1)); }),
            FailureKind::InternalError);
  EXPECT_EQ(failureOf([] { (void)UncheckedExtended::decimalQuotient(1, opaque(-1)); }), FailureKind::InternalError);
  EXPECT_EQ(failureOf([] { (void)Extended::decimalQuotient(opaque(kDecimalQuotientLimit - 1), 0); }), kNoFailure);
}

// ---------------------------------------------------------------------------
// Unchecked operations and the fault record

// Each unchecked operation against its checked twin on one boundary: the
// record it leaves (support::evaluate runs it from an empty record) and,
// where it records nothing, the twin's result and no failure.
TEST(ExtendedUnchecked, RecordsExactlyWhereTheCheckedTwinRaises) {
  using support::Operation;
  const ExtendedBits zero{false, 0, 0};
  const ExtendedBits doubleThreshold = Extended::doubleOverflowThreshold;
  const ExtendedBits singleThreshold = Extended::singleOverflowThreshold;
  const auto of = [](double d) { return Extended(d).bits(); };
  struct Row {
    Operation op;
    ExtendedBits a;
    ExtendedBits b;
    std::uint8_t record;
  };
  const Row rows[] = {
      {Operation::UncheckedAdd, kLargest, kLargest, kOverflowFault},
      {Operation::UncheckedAdd, kLargest, powerOfTwo(16319), kOverflowFault},  // the tie rounds up
      {Operation::UncheckedAdd, kLargest, powerOfTwo(16318), 0},
      {Operation::UncheckedAdd, of(1.0), of(0x1p-64), 0},
      {Operation::UncheckedSubtract, negative(kLargest), kLargest, kOverflowFault},
      {Operation::UncheckedSubtract, kOne, kOne, 0},
      {Operation::UncheckedMultiply, kLargest, of(2.0), kOverflowFault},
      {Operation::UncheckedMultiply, powerOfTwo(8192), powerOfTwo(8192), kOverflowFault},
      {Operation::UncheckedMultiply, powerOfTwo(8192), powerOfTwo(8191), 0},  // 2^16383, the top binade
      {Operation::UncheckedMultiply, powerOfTwo(-16000), powerOfTwo(-16000), 0},  // underflow is no fault
      {Operation::UncheckedDivide, kOne, zero, kDivisionByZeroFault},
      {Operation::UncheckedDivide, negative(kOne), negative(zero), kDivisionByZeroFault},
      {Operation::UncheckedDivide, subnormal(1), zero, kDivisionByZeroFault},
      {Operation::UncheckedDivide, zero, zero, kInvalidFault},
      {Operation::UncheckedDivide, negative(zero), zero, kInvalidFault},
      {Operation::UncheckedDivide, kLargest, powerOfTwo(-16000), kOverflowFault},
      {Operation::UncheckedDivide, kOne, of(3.0), 0},
      {Operation::UncheckedDivide, zero, kOne, 0},
      {Operation::UncheckedSqrt, negative(kOne), {}, kInvalidFault},
      {Operation::UncheckedSqrt, negative(subnormal(1)), {}, kInvalidFault},
      {Operation::UncheckedSqrt, negative(zero), {}, 0},
      {Operation::UncheckedSqrt, of(2.0), {}, 0},
      {Operation::UncheckedToDouble, doubleThreshold, {}, kOverflowFault},
      {Operation::UncheckedToDouble, negative(doubleThreshold), {}, kOverflowFault},
      {Operation::UncheckedToDouble, ulpsAway(doubleThreshold, -1), {}, 0},
      {Operation::UncheckedToDouble, powerOfTwo(-16000), {}, 0},
      {Operation::UncheckedToDouble, kLargest, {}, kOverflowFault},
      {Operation::UncheckedToSingle, singleThreshold, {}, kOverflowFault},
      {Operation::UncheckedToSingle, of(-1e39), {}, kOverflowFault},
      {Operation::UncheckedToSingle, ulpsAway(singleThreshold, -1), {}, 0},
      {Operation::UncheckedToSingle, of(1e-46), {}, 0},
      {Operation::UncheckedToInt16, of(32767.5), {}, kInvalidFault},
      {Operation::UncheckedToInt16, ulpsAway(of(32767.5), -1), {}, 0},
      {Operation::UncheckedToInt16, of(-32768.5), {}, 0},
      {Operation::UncheckedToInt16, ulpsAway(of(-32768.5), 1), {}, kInvalidFault},
      {Operation::UncheckedToInt16, of(65536.0), {}, kInvalidFault},  // 0 in 16 bits, still out of range
      {Operation::UncheckedToInt16, of(-4294967296.0), {}, kInvalidFault},
      {Operation::UncheckedToInt16, of(1e30), {}, kInvalidFault},
      {Operation::UncheckedToInt16, of(-0.5), {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << support::kOperationNames[static_cast<int>(row.op)] << " "
                                      << ::testing::PrintToString(row.a) << " " << ::testing::PrintToString(row.b));
    const support::Outcome outcome = support::evaluate<Extended>(row.op, support::Operands{row.a, row.b});
    EXPECT_EQ(outcome.faults, row.record);
    EXPECT_EQ(outcome.faulted, row.record != 0);
    EXPECT_TRUE(outcome.agrees);
  }
}

// The record keeps every fault until it is cleared, whatever runs after it,
// and a computation without a fault leaves it empty.
TEST(ExtendedUnchecked, TheRecordIsStickyUntilCleared) {
  using U = UncheckedExtended;
  clearFaultRecord();
  U x = U(opaque(1.5)) * U(opaque(2.0)) + U(opaque(0.25));
  EXPECT_EQ(bitsOf(opaque(x).toDouble()), bitsOf(3.25));
  EXPECT_EQ(opaque(x).toInt16(), 3);
  EXPECT_EQ(recordedFaults(), 0);

  EXPECT_EQ(bitsOf(opaque(U(1e300) * U(1e300)).toDouble()) & 0x7FF0000000000000u, 0x7FF0000000000000u);
  EXPECT_EQ(recordedFaults(), kOverflowFault);
  x = U(opaque(2.0)) + U(opaque(3.0));
  EXPECT_EQ(bitsOf(opaque(x).toDouble()), bitsOf(5.0));
  EXPECT_EQ(recordedFaults(), kOverflowFault);
  (void)opaque(U(opaque(1.0)) / U(opaque(0.0))).toDouble();
  EXPECT_EQ(recordedFaults(), kOverflowFault | kDivisionByZeroFault);
  (void)opaque(U(opaque(40000.0))).toInt16();
  EXPECT_EQ(recordedFaults(), kEveryFault);
  EXPECT_EQ(U::recordedFaults(), kEveryFault);
  EXPECT_EQ(Extended::recordedFaults(), kEveryFault);

  clearFaultRecord();
  EXPECT_EQ(recordedFaults(), 0);
  (void)opaque(sqrt(U(opaque(-1.0)))).toDouble();
  EXPECT_EQ(recordedFaults(), kInvalidFault);
  Extended::clearFaultRecord();
  EXPECT_EQ(recordedFaults(), 0);
}

// After a recorded fault the values are unspecified but harmless: every
// operation, store and read-out takes them without a failure and without
// undefined behaviour (the sanitizers run this too).
TEST(ExtendedUnchecked, StandInValuesAfterAFaultAreHarmless) {
  using U = UncheckedExtended;
  clearFaultRecord();
  const U stand[] = {U(opaque(1.0)) / U(opaque(0.0)), U(opaque(0.0)) / U(opaque(0.0)), sqrt(U(opaque(-2.0))),
                     U::fromBits(opaque(kLargest)) * U(opaque(2.0)), -(U::fromBits(opaque(kLargest)) * U(opaque(2.0)))};
  for (const U v : stand) {
    const auto kind = failureOf([&] {
      const U w = opaque(v);
      (void)(w + w).toDouble();
      (void)(w * w - w).toSingle();
      (void)(w / w).toInt16();
      (void)sqrt(w).toDouble();
      (void)floor(w).toInt16();
      (void)trunc(w).toInt16();
      (void)U::truncatedInteger(opaque(w.toDouble()));
      (void)(w < w || w == w || w >= U());
      (void)U(opaque(w.toDouble())).toSingle();
      (void)U(opaque(w.toSingle())).toDouble();
    });
    EXPECT_EQ(kind, kNoFailure);
  }
  EXPECT_NE(recordedFaults() & kInvalidFault, 0);
  EXPECT_NE(recordedFaults() & kDivisionByZeroFault, 0);
  clearFaultRecord();
}

}  // namespace
}  // namespace orbitrax
