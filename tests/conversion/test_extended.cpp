// The arithmetic model Extended on its boundaries, bit for bit.
//
// Operands go through opaque() so that the operation runs on the x87 unit at
// run time, under the process's control word, and is not folded by the
// compiler.
#include <gtest/gtest.h>

#include <fpu_control.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "common/failure.hpp"
#include "conversion/extended.hpp"
#include "support/bits.hpp"
#include "support/failures.hpp"

namespace orbitrax {
namespace {

template <class T>
T opaque(T v) {
  __asm__ __volatile__("" : "+m"(v));
  return v;
}

Extended raw(long double v) { return Extended::fromRaw(opaque(v)); }

using support::bitsOf;
using support::failureOf;

// Sign, exponent and significand of an extended value (the 80 bits that
// matter; the padding of long double is ignored).
struct ExtendedBits {
  std::uint16_t signExponent;
  std::uint64_t significand;
  friend bool operator==(const ExtendedBits&, const ExtendedBits&) = default;
};
ExtendedBits bitsOf(long double v) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v, sizeof v);
  ExtendedBits b{};
  std::memcpy(&b.significand, bytes, 8);
  std::memcpy(&b.signExponent, bytes + 8, 2);
  return b;
}
ExtendedBits bitsOf(Extended v) { return bitsOf(v.raw()); }
void PrintTo(const ExtendedBits& b, std::ostream* os) {
  *os << std::hex << b.signExponent << ":" << b.significand << std::dec;
}

constexpr std::optional<FailureKind> kNoFailure;

// ---------------------------------------------------------------------------
// Control word

TEST(ExtendedMode, ControlWordIs64BitPrecisionRoundToNearestAllMasked) {
  fpu_control_t cw;
  _FPU_GETCW(cw);  // glibc's reading, independent of readX87ControlWord
  EXPECT_EQ(cw & _FPU_EXTENDED, _FPU_EXTENDED) << std::hex << cw;  // PC = 11
  EXPECT_EQ(cw & 0x0C00, _FPU_RC_NEAREST) << std::hex << cw;      // RC = 00
  EXPECT_EQ(cw & 0x003F, 0x003F) << std::hex << cw;               // all masked
  EXPECT_EQ(readX87ControlWord(), cw);
  EXPECT_EQ(readX87ControlWord(), modelControlWord);
}

// Documents the platform: x86-64 Linux starts the process with the model's
// control word, so the startup setting in extended.hpp found nothing to do.
TEST(ExtendedMode, ProcessStartedWithTheModelControlWord) {
  EXPECT_EQ(x87ControlWordAtStartup, modelControlWord) << std::hex << x87ControlWordAtStartup;
}

// The control word at work: 1 + 2^-63 survives (it would not at 53 bits).
TEST(ExtendedMode, SixtyFourBitPrecisionInEffect) {
  EXPECT_EQ(bitsOf(Extended(opaque(1.0)) + Extended(opaque(0x1p-63))), bitsOf(1.0L + 0x1p-63L));
}

// ---------------------------------------------------------------------------
// Rounding of operations: to nearest, ties to even, at 64 bits

TEST(ExtendedRounding, AddTiesToEven) {
  const Extended one(opaque(1.0));
  const Extended half(opaque(0x1p-64));  // half an ulp of 1
  // 1 + 2^-64: tie between 1 (even) and 1 + 2^-63 -> 1.
  EXPECT_EQ(bitsOf(one + half), bitsOf(1.0L));
  // (1 + 2^-63) + 2^-64: tie between 1 + 2^-63 (odd) and 1 + 2^-62 -> up.
  EXPECT_EQ(bitsOf(raw(1.0L + 0x1p-63L) + half), bitsOf(1.0L + 0x1p-62L));
  // Just above the tie rounds up, just below rounds down.
  EXPECT_EQ(bitsOf(one + raw(0x1.000000001p-64L)), bitsOf(1.0L + 0x1p-63L));
  EXPECT_EQ(bitsOf(one + raw(0x1.fffffffep-65L)), bitsOf(1.0L));
  // Subtraction: 1 - 2^-65 is a tie between 1 - 2^-64 (odd) and 1 -> 1.
  EXPECT_EQ(bitsOf(one - Extended(opaque(0x1p-65))), bitsOf(1.0L));
  // x - x is +0.
  EXPECT_FALSE((one - one).signBit());
}

TEST(ExtendedRounding, MultiplyTiesToEven) {
  // (1 + 2^-32)^2 = 1 + 2^-31 + 2^-64: tie, lower neighbour even -> down.
  const Extended a = raw(1.0L + 0x1p-32L);
  EXPECT_EQ(bitsOf(a * a), bitsOf(1.0L + 0x1p-31L));
  // (1 + 2^-32)(1 + 2^-31 + 2^-32) = 1 + 2^-30 + 2^-63 + 2^-64: tie, lower
  // neighbour odd -> up to 1 + 2^-30 + 2^-62.
  const Extended b = raw(1.0L + 0x1p-31L + 0x1p-32L);
  EXPECT_EQ(bitsOf(a * b), bitsOf(1.0L + 0x1p-30L + 0x1p-62L));
}

TEST(ExtendedRounding, DivideAndSqrtCorrectlyRounded) {
  // 1/3 to 64 bits: 0xAAAA...AAAB significand (the tail 1010... rounds up).
  EXPECT_EQ(bitsOf(Extended(opaque(1.0)) / Extended(opaque(3.0))),
            (ExtendedBits{0x3FFD, 0xAAAAAAAAAAAAAAABull}));
  EXPECT_EQ(bitsOf(sqrt(Extended(opaque(2.0)))), bitsOf(0x1.6a09e667f3bcc908p0L));
  EXPECT_EQ(bitsOf(sqrt(Extended(opaque(4.0)))), bitsOf(2.0L));
}

// ---------------------------------------------------------------------------
// floor and trunc on the unrounded extended value

TEST(ExtendedFloorTrunc, MinusOneHalf) {
  const Extended x(opaque(-0.5));
  EXPECT_EQ(bitsOf(floor(x)), bitsOf(-1.0L));
  EXPECT_EQ(bitsOf(trunc(x)), bitsOf(-0.0L));  // negative zero
  EXPECT_TRUE(trunc(x).signBit());
}

TEST(ExtendedFloorTrunc, SignedZeros) {
  EXPECT_TRUE(trunc(Extended(opaque(-0.0))).signBit());
  EXPECT_TRUE(floor(Extended(opaque(-0.0))).signBit());
  EXPECT_FALSE(trunc(Extended(opaque(0.0))).signBit());
  EXPECT_TRUE(trunc(Extended(opaque(-0x1p-1074))).signBit());
}

TEST(ExtendedFloorTrunc, JustBelowAnInteger) {
  // 1 - 2^-64 is not a double (it would round to 1): floor and trunc see the
  // extended value and give 0.
  const Extended belowOne = raw(1.0L - 0x1p-64L);
  EXPECT_EQ(bitsOf(floor(belowOne)), bitsOf(0.0L));
  EXPECT_EQ(bitsOf(trunc(belowOne)), bitsOf(0.0L));
  EXPECT_EQ(bitsOf(floor(-belowOne)), bitsOf(-1.0L));
  EXPECT_EQ(bitsOf(trunc(-belowOne)), bitsOf(-0.0L));
  // 3 - 2^-62 (one extended ulp below 3).
  const Extended belowThree = raw(3.0L - 0x1p-62L);
  EXPECT_EQ(bitsOf(floor(belowThree)), bitsOf(2.0L));
  EXPECT_EQ(bitsOf(trunc(belowThree)), bitsOf(2.0L));
  EXPECT_EQ(bitsOf(floor(-belowThree)), bitsOf(-3.0L));
  EXPECT_EQ(bitsOf(trunc(-belowThree)), bitsOf(-2.0L));
  // No range limit: 2^62 - 0.5 -> 2^62 - 1; 2^70 is whole already.
  EXPECT_EQ(bitsOf(floor(raw(0x1p62L - 0.5L))), bitsOf(0x1p62L - 1.0L));
  EXPECT_EQ(bitsOf(trunc(raw(-(0x1p62L - 0.5L)))), bitsOf(-(0x1p62L - 1.0L)));
  EXPECT_EQ(bitsOf(floor(raw(0x1p70L))), bitsOf(0x1p70L));
  // Whole values stay as they are.
  EXPECT_EQ(bitsOf(floor(Extended(opaque(-3.0)))), bitsOf(-3.0L));
}

// floor, trunc and the 16-bit store avoid the rounding-mode switch of the
// library functions; they must agree with them bit for bit everywhere:
// every binade from 2^-70 to 2^70 (halves, ties, one ulp either side of
// integers, the 2^63 edge) and random significands, both signs.
TEST(ExtendedFloorTrunc, AgreeWithTheLibraryFunctions) {
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::vector<long double> values;
  for (int e = -70; e <= 70; ++e) {
    const long double p = std::ldexp(1.0L, e);
    for (long double v : {p, p + 0.5L, p - 0.5L, p + 1.0L, p - 1.0L, std::nextafter(p, 0.0L),
                          std::nextafter(p, 2 * p), p * 1.5L, p + 0.25L}) {
      values.push_back(v);
    }
  }
  for (int i = 0; i < 200000; ++i) {
    const int e = static_cast<int>(next() % 140) - 70;
    const long double significand = static_cast<long double>(next() | (1ULL << 63));
    values.push_back(std::ldexp(significand, e - 63));
  }
  for (long double v : values) {
    for (long double x : {v, -v}) {
      const Extended ex = raw(x);
      ASSERT_EQ(bitsOf(floor(ex)), bitsOf(std::floor(x))) << static_cast<double>(x);
      ASSERT_EQ(bitsOf(trunc(ex)), bitsOf(std::trunc(x))) << static_cast<double>(x);
      const long double nearest = std::nearbyint(x);
      if (nearest >= -32768.0L && nearest <= 32767.0L) {
        ASSERT_EQ(ex.toInt16(), static_cast<std::int16_t>(nearest)) << static_cast<double>(x);
      } else {
        ASSERT_EQ(failureOf([&] { (void)ex.toInt16(); }), FailureKind::Overflow) << static_cast<double>(x);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// sqrt

TEST(ExtendedSqrt, NegativeZeroGivesNegativeZeroWithoutFault) {
  Extended r;
  EXPECT_EQ(failureOf([&] { r = sqrt(Extended(opaque(-0.0))); }), kNoFailure);
  EXPECT_TRUE(r.isZero());
  EXPECT_TRUE(r.signBit());
  EXPECT_FALSE(sqrt(Extended(opaque(0.0))).signBit());
}

TEST(ExtendedSqrt, NegativeIsIllegalFunctionCall) {
  EXPECT_EQ(failureOf([] { (void)sqrt(Extended(opaque(-1.0))); }), FailureKind::IllegalFunctionCall);
  EXPECT_EQ(failureOf([] { (void)sqrt(Extended(opaque(-0x1p-1074))); }),
            FailureKind::IllegalFunctionCall);
  EXPECT_EQ(failureOf([] { (void)sqrt(raw(-0x1p-16445L)); }), FailureKind::IllegalFunctionCall);
}

// ---------------------------------------------------------------------------
// Division and overflow faults

TEST(ExtendedFaults, DivisionByZero) {
  EXPECT_EQ(failureOf([] { (void)(Extended(opaque(1.0)) / Extended(opaque(0.0))); }),
            FailureKind::DivisionByZero);
  EXPECT_EQ(failureOf([] { (void)(Extended(opaque(-1.0)) / Extended(opaque(0.0))); }),
            FailureKind::DivisionByZero);
  EXPECT_EQ(failureOf([] { (void)(Extended(opaque(0x1p-1074)) / Extended(opaque(-0.0))); }),
            FailureKind::DivisionByZero);
}

TEST(ExtendedFaults, ZeroOverZeroIsInvalidHenceOverflow) {
  EXPECT_EQ(failureOf([] { (void)(Extended(opaque(0.0)) / Extended(opaque(0.0))); }),
            FailureKind::Overflow);
  EXPECT_EQ(failureOf([] { (void)(Extended(opaque(-0.0)) / Extended(opaque(0.0))); }),
            FailureKind::Overflow);
}

TEST(ExtendedFaults, ExtendedOverflowOfAnOperation) {
  const Extended big = raw(LDBL_MAX);
  EXPECT_EQ(failureOf([&] { (void)(big * Extended(opaque(2.0))); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)(raw(0x1p8192L) * raw(0x1p8192L)); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)(big + big); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)(-big - big); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)(big / raw(0x1p-16000L)); }), FailureKind::Overflow);
  // The extended range's own threshold: LDBL_MAX + half its ulp (2^16319) is
  // a tie with LDBL_MAX odd, so it rounds up to 2^16384 and overflows; a
  // quarter ulp rounds back to LDBL_MAX without fault.
  EXPECT_EQ(failureOf([&] { (void)(big + raw(0x1p16319L)); }), FailureKind::Overflow);
  Extended r;
  EXPECT_EQ(failureOf([&] { r = big + raw(0x1p16318L); }), kNoFailure);
  EXPECT_EQ(bitsOf(r), bitsOf(LDBL_MAX));
}

TEST(ExtendedFaults, UnderflowRaisesNothing) {
  Extended r;
  EXPECT_EQ(failureOf([&] { r = raw(0x1p-16000L) * raw(0x1p-16000L); }), kNoFailure);
  EXPECT_TRUE(r.isZero());
  EXPECT_EQ(failureOf([&] { r = raw(0x1p-16382L) / Extended(opaque(4.0)); }), kNoFailure);
  EXPECT_EQ(bitsOf(r), bitsOf(0x1p-16384L));  // extended subnormal
}

// ---------------------------------------------------------------------------
// Store to double

TEST(ExtendedToDouble, OverflowThreshold) {
  const long double threshold = 0x1p1024L - 0x1p970L;  // midpoint DBL_MAX..2^1024
  const long double below = threshold - 0x1p960L;      // one extended ulp below
  EXPECT_EQ(Extended::doubleOverflowThreshold, threshold);
  EXPECT_EQ(failureOf([&] { (void)raw(threshold).toDouble(); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)raw(-threshold).toDouble(); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)raw(0x1p1024L).toDouble(); }), FailureKind::Overflow);
  EXPECT_EQ(bitsOf(raw(below).toDouble()), 0x7FEFFFFFFFFFFFFFull);
  EXPECT_EQ(bitsOf(raw(-below).toDouble()), 0xFFEFFFFFFFFFFFFFull);
  EXPECT_EQ(bitsOf(raw(DBL_MAX).toDouble()), 0x7FEFFFFFFFFFFFFFull);
}

TEST(ExtendedToDouble, RoundsToNearestEven) {
  // 1 + 2^-53: tie between 1 (even) and 1 + 2^-52 -> 1.
  EXPECT_EQ(bitsOf(raw(1.0L + 0x1p-53L).toDouble()), bitsOf(1.0));
  // 1 + 2^-52 + 2^-53: tie, lower odd -> 1 + 2^-51.
  EXPECT_EQ(bitsOf(raw(1.0L + 0x1p-52L + 0x1p-53L).toDouble()), bitsOf(1.0 + 0x1p-51));
  // 1 + 2^-53 + 2^-63: above the tie -> up.
  EXPECT_EQ(bitsOf(raw(1.0L + 0x1p-53L + 0x1p-63L).toDouble()), bitsOf(1.0 + 0x1p-52));
}

TEST(ExtendedToDouble, SubnormalsRoundOnce) {
  const long double tiny = 0x1p-1074L;  // smallest subnormal double
  // Halfway between two subnormals: ties to even.
  EXPECT_EQ(bitsOf(raw(1.5L * tiny).toDouble()), 2u);
  EXPECT_EQ(bitsOf(raw(2.5L * tiny).toDouble()), 2u);
  EXPECT_EQ(bitsOf(raw(0.5L * tiny).toDouble()), 0u);
  EXPECT_EQ(bitsOf(raw(-0.5L * tiny).toDouble()), 0x8000000000000000ull);
  EXPECT_EQ(bitsOf(raw((0.5L + 0x1p-63L) * tiny).toDouble()), 1u);
  // Just below a midpoint: one rounding gives 1; rounding to 53 bits first
  // and then to the subnormal would make it 1.5 and then 2.
  EXPECT_EQ(bitsOf(raw((1.5L - 0x1p-62L) * tiny).toDouble()), 1u);
  EXPECT_EQ(bitsOf(raw((0x1p52L - 0.5L) * tiny).toDouble()), 0x0010000000000000ull);  // tie up to DBL_MIN
  EXPECT_EQ(failureOf([&] { (void)raw(0x1p-16000L).toDouble(); }), kNoFailure);
}

// ---------------------------------------------------------------------------
// Store to single

TEST(ExtendedToSingle, OverflowThreshold) {
  const long double threshold = 0x1p128L - 0x1p103L;  // midpoint FLT_MAX..2^128
  const long double below = threshold - 0x1p64L;      // one extended ulp below
  EXPECT_EQ(Extended::singleOverflowThreshold, threshold);
  EXPECT_EQ(failureOf([&] { (void)raw(threshold).toSingle(); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)raw(-threshold).toSingle(); }), FailureKind::Overflow);
  EXPECT_EQ(failureOf([&] { (void)Extended(opaque(1e39)).toSingle(); }), FailureKind::Overflow);
  EXPECT_EQ(bitsOf(raw(below).toSingle()), 0x7F7FFFFFu);
  EXPECT_EQ(bitsOf(raw(-below).toSingle()), 0xFF7FFFFFu);
}

TEST(ExtendedToSingle, RoundsOnceIncludingSubnormals) {
  EXPECT_EQ(bitsOf(raw(1.0L + 0x1p-24L).toSingle()), bitsOf(1.0f));
  EXPECT_EQ(bitsOf(raw(1.0L + 0x1p-23L + 0x1p-24L).toSingle()), bitsOf(1.0f + 0x1p-22f));
  const long double tiny = 0x1p-149L;  // smallest subnormal single
  EXPECT_EQ(bitsOf(raw(1.5L * tiny).toSingle()), 2u);
  EXPECT_EQ(bitsOf(raw(2.5L * tiny).toSingle()), 2u);
  EXPECT_EQ(bitsOf(raw((1.5L - 0x1p-62L) * tiny).toSingle()), 1u);
}

// ---------------------------------------------------------------------------
// Store to a 16-bit integer: nearest, ties to even, range -32768..32767

TEST(ExtendedToInt16, TiesToEvenAndRange) {
  struct Row {
    long double value;
    bool overflows;
    std::int16_t result;
  };
  const Row rows[] = {
      {32767.0L, false, 32767},
      {32767.5L - 0x1p-49L, false, 32767},  // 32767.4999..., one ulp below
      {32767.5L, true, 0},                  // nearest even is 32768
      {32766.5L, false, 32766},
      {32768.5L, true, 0},                  // nearest even 32768, out
      {-32767.5L, false, -32768},           // nearest even -32768, in range
      {-32768.0L, false, -32768},
      {-32768.5L, false, -32768},           // nearest even -32768, in range
      {-32768.5L - 0x1p-48L, true, 0},      // just beyond: -32769
      {-32769.0L, true, 0},
      {-32769.5L, true, 0},                 // nearest even -32770
      {0.5L, false, 0},
      {1.5L, false, 2},
      {2.5L, false, 2},
      {-0.5L, false, 0},
      {-0.0L, false, 0},
      {1e30L, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<double>(row.value));
    std::int16_t got = 12345;
    const auto kind = failureOf([&] { got = raw(row.value).toInt16(); });
    if (row.overflows) {
      EXPECT_EQ(kind, FailureKind::Overflow);
    } else {
      EXPECT_EQ(kind, kNoFailure);
      EXPECT_EQ(got, row.result);
    }
  }
}

// ---------------------------------------------------------------------------
// Construction, comparison, negation

TEST(ExtendedBasics, OperandsEnterExactly) {
  EXPECT_EQ(bitsOf(Extended(opaque(0.1f))), bitsOf(static_cast<long double>(0.1f)));
  EXPECT_EQ(bitsOf(Extended(opaque(0.1))), bitsOf(static_cast<long double>(0.1)));
  EXPECT_EQ(bitsOf(Extended(opaque(std::int16_t{-32768}))), bitsOf(-32768.0L));
  EXPECT_EQ(bitsOf(Extended::fromUnsigned(opaque(UINT64_MAX))), bitsOf(0x1p64L - 1.0L));
  EXPECT_EQ(bitsOf(Extended(opaque(0x1p-1074))), bitsOf(0x1p-1074L));
}

TEST(ExtendedBasics, Comparisons) {
  const Extended a(opaque(1.0));
  const Extended b = raw(1.0L + 0x1p-63L);  // differs from a only at 64 bits
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > a);
  EXPECT_TRUE(a <= a);
  EXPECT_TRUE(a >= a);
  EXPECT_FALSE(a >= b);
  EXPECT_TRUE(Extended(opaque(-0.0)) == Extended(opaque(0.0)));
  EXPECT_TRUE(Extended(opaque(-0.0)) >= Extended(opaque(0.0)));
  EXPECT_TRUE((-Extended(opaque(0.0))).signBit());
}

}  // namespace
}  // namespace orbitrax
