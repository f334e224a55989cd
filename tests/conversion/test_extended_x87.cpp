// What only the x87 backend has: the control word it runs under, and its
// patterns as the unit's own memory images. Built wherever the x87 backend
// builds, whichever backend the build uses.
#include <gtest/gtest.h>

#if __has_include(<fpu_control.h>)
#include <fpu_control.h>
#else
// Without glibc's header (Windows): its reading, the instruction itself.
using fpu_control_t = unsigned short;
#define _FPU_GETCW(cw) __asm__ __volatile__("fnstcw %0" : "=m"(cw))
#define _FPU_EXTENDED 0x300
#define _FPU_RC_NEAREST 0x0
#endif

#include <cmath>
#include <cstdint>

#include "common/failure.hpp"
#include "conversion/extended.hpp"
#include "conversion/extended_x87.hpp"
#include "support/bits.hpp"
#include "support/extended_patterns.hpp"
#include "support/failures.hpp"

namespace orbitrax {
namespace {

static_assert(ArithmeticModel<x87::Extended>);

using X87 = x87::Extended;
using support::bitsOf;
using support::failureOf;
using support::negative;
using support::normal;
using support::powerOfTwo;
using support::subnormal;

using support::opaque;

// ---------------------------------------------------------------------------
// Control word

TEST(X87ControlWord, Is64BitPrecisionRoundToNearestAllMasked) {
  fpu_control_t cw;
  _FPU_GETCW(cw);  // glibc's reading, independent of readX87ControlWord
  EXPECT_EQ(cw & _FPU_EXTENDED, _FPU_EXTENDED) << std::hex << cw;  // PC = 11
  EXPECT_EQ(cw & 0x0C00, _FPU_RC_NEAREST) << std::hex << cw;      // RC = 00
  EXPECT_EQ(cw & 0x003F, 0x003F) << std::hex << cw;               // all masked
  EXPECT_EQ(readX87ControlWord(), cw);
  EXPECT_EQ(readX87ControlWord(), modelControlWord);
}

// Documents the platform: x86-64 Linux starts the process with the model's
// control word, so the startup setting in extended_x87.hpp found nothing to
// do.
TEST(X87ControlWord, ProcessStartedWithTheModelControlWord) {
  EXPECT_EQ(x87ControlWordAtStartup, modelControlWord) << std::hex << x87ControlWordAtStartup;
}

// The control word at work on the unit: 1 + 2^-63 survives an addition (it
// would not at 53 bits).
TEST(X87ControlWord, SixtyFourBitPrecisionInEffect) {
  EXPECT_EQ((X87(opaque(1.0)) + X87(opaque(0x1p-63))).bits(), normal(0, 0x8000000000000001));
}

// ---------------------------------------------------------------------------
// Patterns as memory images

// 2^k, k a multiple of 1000 plus a double's exponent, as products computed by
// the unit.
X87 twoTo(int k) {
  X87 r(opaque(1.0));
  for (; k >= 1000; k -= 1000) r = r * X87(opaque(0x1p1000));
  for (; k <= -1000; k += 1000) r = r * X87(opaque(0x1p-1000));
  return r * X87(opaque(std::ldexp(1.0, k)));
}

// bits() reads the image the unit wrote, and fromBits writes the image the
// unit reads: values computed on the unit give the known patterns, and
// each pattern, written back, compares equal to that value on the unit.
TEST(X87Patterns, MemoryImagesBothWays) {
  const X87 big = twoTo(16383);
  const X87 largest = big + (big - twoTo(16320));  // 2^16384 - 2^16320, exact at each step
  const struct {
    X87 value;
    ExtendedBits bits;
  } rows[] = {
      {X87(opaque(1.0)), powerOfTwo(0)},
      {X87(opaque(-0.0)), ExtendedBits{true, 0, 0}},
      {X87(opaque(0.0)), ExtendedBits{false, 0, 0}},
      {X87(opaque(-3.0)), negative(normal(1, 0xC000000000000000))},
      {twoTo(-16445), subnormal(1)},  // the smallest subnormal
      {twoTo(-16384), subnormal(0x2000000000000000)},
      {twoTo(-16382), powerOfTwo(-16382)},  // the smallest normal
      {largest, normal(16383, 0xFFFFFFFFFFFFFFFF)},
      {X87(opaque(1.0)) / X87(opaque(3.0)), normal(-2, 0xAAAAAAAAAAAAAAAB)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.bits));
    EXPECT_EQ(row.value.bits(), row.bits);
    const X87 back = X87::fromBits(opaque(row.bits));
    EXPECT_TRUE(back == row.value);
    EXPECT_EQ(back.signBit(), row.value.signBit());
    EXPECT_EQ(back.bits(), row.bits);
  }
  // A written pattern stored to double by the unit.
  EXPECT_EQ(bitsOf(X87::fromBits(opaque(normal(-4, 0xCCCCCCCCCCCCD000))).toDouble()), bitsOf(0.1));
  for (const ExtendedBits b : {ExtendedBits{false, 0, 0x8000000000000000}, ExtendedBits{false, 1, 1},
                               ExtendedBits{false, 0x7FFF, 0x8000000000000000}}) {
    SCOPED_TRACE(::testing::PrintToString(b));
    EXPECT_EQ(failureOf([&] { (void)X87::fromBits(b); }), FailureKind::InternalError);
  }
}

}  // namespace
}  // namespace orbitrax
