// soft::Extended: the arithmetic model in integer arithmetic, the backend of
// every machine without the x87 unit; bit for bit that unit under control
// word 0x037F (64-bit precision, round to nearest even, exceptions masked)
// with the fault checks of the x87 backend (extended_x87.hpp).
//
// The contract is the one written at the top of extended.hpp. This file
// holds how it is met without a floating-point unit: no long double, no
// <cfenv>, no floating-point state. Every operation on extended values is
// integer arithmetic; double and float appear where a value enters or
// leaves (the constructors, toDouble, toSingle), only through
// std::bit_cast, so that any C++20 compiler on any machine with 64-bit
// integers gives the same bits. One exception, stated where it is made
// (kMachineDoubles): the three read-outs whose result is by their contract
// one correctly rounded IEEE operation on exact doubles, and the stored
// operations where an integer test shows that one such operation gives
// their bits (extended_soft_stored.hpp), and the square root where a
// corrected machine root decides its rounding (squareRootOnDoubleUnit),
// take the machine's double unit where it is IEEE binary64 without wider
// intermediates, and the integer paths elsewhere.
//
// Representation: an ExtendedBits (extended_bits.hpp), always canonical.
// Inside the operations a finite value is read as
//   sig * 2^(exp - 16383 - 63),  exp = max(biased exponent, 1),
// which treats subnormals and normals alike; "normalising" shifts sig left
// until bit 63 is set and lowers exp to match (exp may then be below 1).
//
// Every result that needs rounding goes through one of the named rounding
// paths below, each stated with its invariant:
//   roundToExtended       the exact value sig.extra * 2^(exp - 16446), with
//                         sig normalised and extra the 64 bits below it
//                         (round bit on top, the rest sticky), rounded once
//                         to 64 bits, nearest even; Overflow when the rounded
//                         magnitude, exponent unbounded, is 2^16384 or more.
//     roundNormal           exp in 1..0x7FFE: increment on
//                           extra > half or (extra == half and sig odd); a
//                           carry out of bit 63 moves into the next binade.
//     roundTiny             exp < 1: the exact value shifted onto the
//                           subnormal grid (spacing 2^-16445), sticky kept,
//                           then rounded once; rounding up to 2^63 gives the
//                           smallest normal (exponent 1).
//   narrowTo<Format>      double and single stores: overflow test against the
//                         format's threshold first, then one rounding of the
//                         64-bit significand to the format's grid (normal or,
//                         directly, subnormal).
//   nearestInt16          the 16-bit store: nearest integer, ties to even.
//   floor / trunc         exact, no rounding.
//
// Faults: every kernel that can meet one takes a Faults policy, RaiseFaults
// (raise it there) or RecordFaults (note it in the thread's fault record,
// the software twin of the x87 unit's sticky flags, and go on with a
// stand-in value); see "Faults: raised, or recorded" below.
//
// The three inexact operations decide their rounding from exact data: the
// low half of the 128-bit product (multiply), the remainder of an integer
// division (divide), the remainder N - r^2 of an integer square root (sqrt).
//
// Wide arithmetic (64x64->128 multiply, 128/64 divide) comes from a policy:
// wide::Native uses unsigned __int128 where the compiler has it,
// wide::Portable uses 64-bit integers only. Both are always compiled;
// soft::Extended takes Native where the machine multiplies 64 by 64 bits
// into 128 (wide::Default says which machines), Portable elsewhere.
// BasicExtended<Portable> lets the tests run the portable path on any
// machine.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "common/failure.hpp"
#include "conversion/extended_bits.hpp"
#include "conversion/extended_soft_stored.hpp"

namespace orbitrax::soft {

// ---------------------------------------------------------------------------
// Wide arithmetic

namespace wide {

struct U128 {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  friend constexpr bool operator==(const U128&, const U128&) = default;
};

constexpr bool less(U128 a, U128 b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }
constexpr U128 add(U128 a, U128 b) {
  const std::uint64_t lo = a.lo + b.lo;
  return U128{a.hi + b.hi + (lo < a.lo ? 1u : 0u), lo};
}
// a - b modulo 2^128.
constexpr U128 sub(U128 a, U128 b) { return U128{a.hi - b.hi - (a.lo < b.lo ? 1u : 0u), a.lo - b.lo}; }

struct Division {
  std::uint64_t quotient;
  std::uint64_t remainder;
};

// 64-bit integers only.
struct Portable {
  static constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;

  static constexpr U128 multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & kLow32, a1 = a >> 32;
    const std::uint64_t b0 = b & kLow32, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Column of weight 2^32: below 3 * 2^32, no overflow.
    const std::uint64_t middle = (p00 >> 32) + (p01 & kLow32) + (p10 & kLow32);
    return U128{p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & kLow32)};
  }

  // n / d for n.hi < d and d with bit 63 set (so the quotient fits 64 bits):
  // long division in base 2^32 with a normalised two-digit divisor. Each
  // quotient digit is estimated from the top two digits of the partial
  // remainder over d's top digit and corrected down; the estimate exceeds
  // the digit by at most 2. Partial remainders are below d and are formed
  // modulo 2^64, where their true values fit.
  static constexpr Division divide(U128 n, std::uint64_t d) {
    const std::uint64_t d1 = d >> 32, d0 = d & kLow32;
    const std::uint64_t first = quotientDigit(n.hi, n.lo >> 32, d1, d0);
    const std::uint64_t partial = ((n.hi << 32) | (n.lo >> 32)) - first * d;
    const std::uint64_t second = quotientDigit(partial, n.lo & kLow32, d1, d0);
    const std::uint64_t remainder = ((partial << 32) | (n.lo & kLow32)) - second * d;
    return Division{(first << 32) | second, remainder};
  }

 private:
  // The digit q of (top * 2^32 + next) / (d1 * 2^32 + d0), top < d.
  static constexpr std::uint64_t quotientDigit(std::uint64_t top, std::uint64_t next, std::uint64_t d1,
                                               std::uint64_t d0) {
    std::uint64_t q = top / d1;
    std::uint64_t r = top - q * d1;
    while (q > kLow32 || q * d0 > ((r << 32) | next)) {
      --q;
      r += d1;
      if (r > kLow32) break;
    }
    return q;
  }
};

#if defined(__SIZEOF_INT128__)
// unsigned __int128: one multiply instruction; the division is the
// compiler's 128-bit division (one hardware divide on x86-64).
struct Native {
  __extension__ typedef unsigned __int128 Word;

  static constexpr U128 multiply(std::uint64_t a, std::uint64_t b) {
    const Word p = static_cast<Word>(a) * b;
    return U128{static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
  }
  static constexpr Division divide(U128 n, std::uint64_t d) {
    const Word numerator = (static_cast<Word>(n.hi) << 64) | n.lo;
    const auto q = static_cast<std::uint64_t>(numerator / d);
    return Division{q, n.lo - q * d};
  }
};
#endif

// Native where unsigned __int128's product is the machine's own 64x64->128
// multiply (one or two instructions); elsewhere the compiler would emulate
// it through a runtime call for a 128x128-bit product (WebAssembly's
// __multi3, about twice the portable product's work), so the portable
// policy runs there.
#if defined(__SIZEOF_INT128__) &&                                                                          \
    (defined(__x86_64__) || defined(__aarch64__) || defined(__powerpc64__) || defined(__s390x__) ||         \
     (defined(__riscv) && __riscv_xlen == 64) || defined(__loongarch64))
using Default = Native;
#else
using Default = Portable;
#endif

}  // namespace wide

// ---------------------------------------------------------------------------
// Faults: raised, or recorded

namespace detail {
// The faults the unchecked operations of this thread recorded since it was
// last cleared (the bits of extended_bits.hpp), kept as the x87 unit keeps
// its sticky flags.
inline thread_local std::uint8_t faultRecord = 0;
}  // namespace detail

// What an operation does with a fault. The checked operations raise it
// there; the unchecked ones record it and go on with a stand-in value (the
// largest finite magnitude for an overflow, an infinity from a store to
// double or single, -32768 from the 16-bit store, +0 for an invalid
// operation), which every later operation accepts. The stand-in values are
// not the x87 unit's (it has infinities and NaNs to give): once a fault is
// recorded, no value after it is specified.
struct RaiseFaults {
  static constexpr bool kChecked = true;
  [[noreturn]] static void overflow() { raiseFailure(FailureKind::Overflow); }
  [[noreturn]] static void invalid(FailureKind kind) { raiseFailure(kind); }
  [[noreturn]] static void divisionByZero() { raiseFailure(FailureKind::DivisionByZero); }
};
struct RecordFaults {
  static constexpr bool kChecked = false;
  static void overflow() { detail::faultRecord |= kOverflowFault; }
  static void invalid(FailureKind) { detail::faultRecord |= kInvalidFault; }
  static void divisionByZero() { detail::faultRecord |= kDivisionByZeroFault; }
};

inline std::uint8_t recordedFaults() noexcept { return detail::faultRecord; }
inline void clearFaultRecord() noexcept { detail::faultRecord = 0; }

// ---------------------------------------------------------------------------
// Kernels on bit patterns

namespace detail {

// The machine's double unit, for the three read-outs whose contract makes
// each result one correctly rounded IEEE operation on exact doubles:
// decimalQuotient (m and 10^k are doubles, m / 10^k one division),
// roundedSum (one addition) and singleOfProduct (a product exact in a
// double, then one conversion to single); and for the stored operations
// wherever the tests of extended_soft_stored.hpp show the same of them
// (one subtraction, one division, or an exact sum and one division); and
// for the square root, an estimate whose error is bounded from IEEE
// operations alone and which is kept only where that bound decides the
// rounding (squareRootOnDoubleUnit). IEEE 754 fixes the bits of each
// operation under round to nearest even, so wherever double is binary64
// and each operation is rounded at its own width (FLT_EVAL_METHOD 0: no
// wider intermediate to round a second time) the machine gives the integer
// paths' bits; elsewhere the integer paths run. The floating-point
// environment is the default one: nothing in the program changes the
// rounding mode, and no target the software backend builds for flushes
// subnormals by default (aarch64 Linux, WebAssembly, x86-64's SSE2).
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
inline constexpr bool kMachineDoubles = std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559;
#else
inline constexpr bool kMachineDoubles = false;
#endif

inline constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;  // of the extra word

// 1 when sig.extra rounds up to nearest even (extra above half, or exactly
// half with sig odd), else 0. extra + 2^63 - 1 + (sig & 1) wraps past 2^64
// exactly then. Branch-free: whether a result rounds up is as good as random.
constexpr std::uint64_t roundsUp(std::uint64_t sig, std::uint64_t extra) {
  const std::uint64_t biased = extra + (kHalf - 1) + (sig & 1u);
  return biased < extra ? 1u : 0u;
}
inline constexpr int kMaxExponent = kExtendedMaxExponent;

// A finite value as sig * 2^(exp - 16446); see the header comment.
struct Unpacked {
  bool sign;
  int exp;
  std::uint64_t sig;
};

constexpr Unpacked unpack(ExtendedBits b) {
  return Unpacked{b.sign, b.exponent == 0 ? 1 : static_cast<int>(b.exponent), b.significand};
}

// sig != 0: shifts sig left until bit 63 is set.
constexpr Unpacked normalised(Unpacked u) {
  const int shift = std::countl_zero(u.sig);
  return Unpacked{u.sign, u.exp - shift, u.sig << shift};
}

constexpr ExtendedBits zero(bool sign) { return ExtendedBits{sign, 0, 0}; }

constexpr bool isZero(ExtendedBits b) { return b.significand == 0; }

// magnitude(a) < magnitude(b). The canonical encoding orders magnitudes by
// (exponent, significand) lexicographically.
constexpr bool magnitudeLess(ExtendedBits a, ExtendedBits b) {
  return a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand);
}

// The largest finite magnitude with the given sign: what an unchecked
// operation gives in place of an infinity.
constexpr ExtendedBits largest(bool sign) { return ExtendedBits{sign, kExtendedMaxExponent, ~std::uint64_t{0}}; }

// The cold paths (results outside the normal range, zero and subnormal
// operands of add, multiply and divide, sums of operands 64 or more places
// apart) also exist as out-of-line copies (extended_soft.cpp), which the
// hot operations call at run time so that they stay small enough to be
// inlined; constant evaluation uses the inline definitions. They take the
// operands' fields one by one, which stay in registers: an ExtendedBits
// argument would have the hot path pack its fields into one word, or store
// them, before it knows whether the cold path runs.
template <class Faults>
ExtendedBits roundOutsideNormalRangeOutOfLine(bool sign, int exp, std::uint64_t sig, std::uint64_t extra);
template <class Faults>
ExtendedBits addGeneralOutOfLine(bool aSign, std::uint16_t aExponent, std::uint64_t aSignificand, bool bSign,
                                 std::uint16_t bExponent, std::uint64_t bSignificand);
template <class Wide, class Faults>
ExtendedBits multiplyWithTinyOperandOutOfLine(bool aSign, std::uint16_t aExponent, std::uint64_t aSignificand,
                                              bool bSign, std::uint16_t bExponent, std::uint64_t bSignificand);
template <class Wide, class Faults>
ExtendedBits divideWithTinyOperandOutOfLine(bool aSign, std::uint16_t aExponent, std::uint64_t aSignificand,
                                            bool bSign, std::uint16_t bExponent, std::uint64_t bSignificand);

// roundTiny: exp < 1, sig normalised. Shifts sig.extra right by 1 - exp onto
// the subnormal grid, keeping every bit shifted out of extra as a sticky bit,
// then rounds once to nearest even. The result is a subnormal, a zero of the
// given sign, or (rounding up to 2^63) the smallest normal.
constexpr ExtendedBits roundTiny(bool sign, int exp, std::uint64_t sig, std::uint64_t extra) {
  const int shift = 1 - exp;
  std::uint64_t kept;
  std::uint64_t below;
  if (shift < 64) {
    kept = sig >> shift;
    below = (sig << (64 - shift)) | (extra >> shift) | ((extra << (64 - shift)) != 0 ? 1u : 0u);
  } else if (shift == 64) {
    kept = 0;
    below = sig | (extra != 0 ? 1u : 0u);
  } else if (shift < 128) {
    kept = 0;
    below = (sig >> (shift - 64)) | (((sig << (128 - shift)) | extra) != 0 ? 1u : 0u);
  } else {
    kept = 0;
    below = 1;  // sig != 0
  }
  kept += roundsUp(kept, below);  // kept < 2^63 before
  return ExtendedBits{sign, static_cast<std::uint16_t>((kept & kExtendedIntegerBit) != 0 ? 1 : 0), kept};
}

// roundToExtended outside the normal range: Overflow, or roundTiny. With
// sig normalised, exp > 0x7FFE means a magnitude of 2^16384 or more before
// rounding, and rounding never lowers a magnitude below a power of two it
// has reached.
template <class Faults>
constexpr ExtendedBits roundOutsideNormalRange(bool sign, int exp, std::uint64_t sig, std::uint64_t extra) {
  if (exp > kMaxExponent) {
    Faults::overflow();
    return largest(sign);
  }
  return roundTiny(sign, exp, sig, extra);
}

// roundToExtended: sig normalised (bit 63 set); see the header comment.
template <class Faults>
constexpr ExtendedBits roundToExtended(bool sign, int exp, std::uint64_t sig, std::uint64_t extra) {
  if (exp < 1 || exp > kMaxExponent) [[unlikely]] {
    if (std::is_constant_evaluated()) return roundOutsideNormalRange<Faults>(sign, exp, sig, extra);
    return roundOutsideNormalRangeOutOfLine<Faults>(sign, exp, sig, extra);
  }
  // roundNormal.
  sig += roundsUp(sig, extra);
  if (sig == 0) [[unlikely]] {
    sig = kExtendedIntegerBit;
    if (++exp > kMaxExponent) {
      Faults::overflow();
      return largest(sign);
    }
  }
  return ExtendedBits{sign, static_cast<std::uint16_t>(exp), sig};
}

// sig shifted right by d >= 0 into 128 bits, with every bit shifted past
// the end kept as a sticky bit in bit 0.
constexpr wide::U128 alignRight(std::uint64_t sig, int d) {
  if (d < 64) [[likely]]
    return wide::U128{sig >> d, (sig << 1) << (63 - d)};  // two steps: no shift by 64 at d = 0
  if (d == 64) return wide::U128{0, sig};
  if (d < 128) return wide::U128{0, (sig >> (d - 64)) | ((sig << (128 - d)) != 0 ? 1u : 0u)};
  return wide::U128{0, sig != 0 ? 1u : 0u};
}

// The sum or difference of x (the larger magnitude's significand, at
// exponent exp) and t (the smaller one aligned to exp, sticky bit in bit 0),
// rounded once; see add below.
template <class Faults>
[[gnu::always_inline]] constexpr ExtendedBits sumOfAligned(bool sign, int exp, std::uint64_t x, wide::U128 t, bool sameSign) {
  std::uint64_t hi, lo;
  if (sameSign) {
    hi = x + t.hi;
    const std::uint64_t carry = hi < x ? 1u : 0u;
    const std::uint64_t mask = 0 - carry;
    lo = (((t.lo >> 1) | (hi << 63)) & mask) | (t.lo & ~mask);  // t.lo is even when there is a carry
    hi = (((hi >> 1) | kExtendedIntegerBit) & mask) | (hi & ~mask);
    exp += static_cast<int>(carry);
    if ((hi & kExtendedIntegerBit) == 0) [[unlikely]]
      return ExtendedBits{sign, 0, hi};  // two subnormals: exact
  } else {
    const wide::U128 d = wide::sub(wide::U128{x, 0}, t);
    hi = d.hi;
    lo = d.lo;
    if (hi == 0) [[unlikely]] {
      if (lo == 0) return zero(false);
      hi = lo;
      lo = 0;
      exp -= 64;
    }
    const int shift = std::countl_zero(hi);
    hi = (hi << shift) | ((lo >> 1) >> (63 - shift));  // two steps: no shift by 64 at shift = 0
    lo <<= shift;
    exp -= shift;
  }
  return roundToExtended<Faults>(sign, exp, hi, lo);
}

// a + b (b's sign already set: a - b is the same kernel).
//
// Zeros: x + (+-0) is x, and +-0 + +-0 is -0 only when both are -0. Other
// operands: the larger magnitude x and the smaller y are picked (without a
// branch: which is larger is as good as random), y is aligned to x's
// exponent once (subnormals read with exponent 1), then
//   - added: a carry out of bit 63 moves the sum one place right (a carry
//     needs an alignment below 64 places, which leaves the low bit of the
//     aligned word zero, so nothing is lost); a sum below 2^63 (two
//     subnormals) is exact;
//   - or subtracted: the difference is shifted left until bit 63 is set
//     (a tiny result goes back onto the subnormal grid in roundTiny). Equal
//     magnitudes give +0 under round to nearest. When the exponents differ
//     by 2 or more the difference loses at most one leading bit, so the
//     sticky bit of the alignment stays below the rounding position and the
//     rounding sees the true remainder's position; below that distance
//     nothing is shifted past the end and the difference is exact.
template <class Faults>
constexpr ExtendedBits addGeneral(ExtendedBits a, ExtendedBits b) {
  if (isZero(a) || isZero(b)) [[unlikely]] {
    if (!isZero(b)) return b;
    if (!isZero(a)) return a;
    return zero(a.sign && b.sign);
  }
  const bool swap = magnitudeLess(a, b);
  const bool sign = swap ? b.sign : a.sign;
  const int bigExponent = swap ? b.exponent : a.exponent;
  const int smallExponent = swap ? a.exponent : b.exponent;
  const std::uint64_t x = swap ? b.significand : a.significand;
  const std::uint64_t y = swap ? a.significand : b.significand;
  int exp = bigExponent + (bigExponent == 0 ? 1 : 0);
  const wide::U128 t = alignRight(y, exp - smallExponent - (smallExponent == 0 ? 1 : 0));
  return sumOfAligned<Faults>(sign, exp, x, t, a.sign == b.sign);
}

// a + b, with b's sign given separately: the kernel above when either
// operand is a zero or a subnormal or the exponents lie 64 or more apart
// (out of line at run time); otherwise the same steps with both operands
// normal (exponents read as they are) and the alignment within one word,
// which is what nearly every sum meets. Both give the same bits.
template <class Faults>
[[gnu::always_inline]] constexpr ExtendedBits add(ExtendedBits a, ExtendedBits b, bool bSign) {
  b.sign = bSign;
  const bool swap = magnitudeLess(a, b);
  const int bigExponent = swap ? b.exponent : a.exponent;
  const int smallExponent = swap ? a.exponent : b.exponent;
  const int distance = bigExponent - smallExponent;
  if (smallExponent == 0 || distance >= 64) [[unlikely]] {
    if (std::is_constant_evaluated()) return addGeneral<Faults>(a, b);
    return addGeneralOutOfLine<Faults>(a.sign, a.exponent, a.significand, b.sign, b.exponent, b.significand);
  }
  const bool sign = swap ? b.sign : a.sign;
  const std::uint64_t x = swap ? b.significand : a.significand;
  const std::uint64_t y = swap ? a.significand : b.significand;
  // distance < 64: alignRight's first case, the others folded away.
  return sumOfAligned<Faults>(sign, bigExponent, x, alignRight(y, distance), a.sign == b.sign);
}

// The product of two normalised significands, in [2^126, 2^128), rounded
// with the exponent exp it has when it reaches 2^127.
template <class Wide, class Faults>
[[gnu::always_inline]] constexpr ExtendedBits roundProduct(bool sign, int exp, std::uint64_t x,
                                                           std::uint64_t y) {
  const wide::U128 p = Wide::multiply(x, y);
  const int shift = static_cast<int>(1 - (p.hi >> 63));  // 1 below 2^127, branch-free
  return roundToExtended<Faults>(sign, exp - shift, (p.hi << shift) | ((p.lo >> 63) & static_cast<std::uint64_t>(shift)),
                         p.lo << shift);
}

// a * b where a or b is a zero or a subnormal.
template <class Wide, class Faults>
constexpr ExtendedBits multiplyWithTinyOperand(ExtendedBits a, ExtendedBits b) {
  const bool sign = a.sign != b.sign;
  if (isZero(a) || isZero(b)) return zero(sign);
  const Unpacked x = normalised(unpack(a)), y = normalised(unpack(b));
  return roundProduct<Wide, Faults>(sign, x.exp + y.exp - kExtendedBias + 1, x.sig, y.sig);
}

template <class Wide, class Faults>
[[gnu::always_inline]] constexpr ExtendedBits multiply(ExtendedBits a, ExtendedBits b) {
  if (a.exponent == 0 || b.exponent == 0) [[unlikely]] {
    if (std::is_constant_evaluated()) return multiplyWithTinyOperand<Wide, Faults>(a, b);
    return multiplyWithTinyOperandOutOfLine<Wide, Faults>(a.sign, a.exponent, a.significand, b.sign, b.exponent,
                                                          b.significand);
  }
  return roundProduct<Wide, Faults>(a.sign != b.sign, a.exponent + b.exponent - kExtendedBias + 1, a.significand,
                            b.significand);
}

// The rounding word of a quotient digit string q with remainder r over the
// divisor d (0 <= r < d): round bit set when r/d >= 1/2, other bits nonzero
// when r/d is neither 0 nor 1/2. Written with d - r, so that 2r never
// overflows.
constexpr std::uint64_t extraOfRemainder(std::uint64_t r, std::uint64_t d) {
  const std::uint64_t rest = d - r;
  const std::uint64_t roundBit = r >= rest ? kHalf : 0u;
  const std::uint64_t sticky = (r != 0 && r != rest) ? 1u : 0u;
  return roundBit | sticky;
}

// The quotient of two normalised significands, rounded from the remainder.
// The numerator is x * 2^64 or x * 2^63, whichever puts the quotient in
// [2^63, 2^64); its high word is below the divisor either way. exp is the
// result's exponent for the numerator x * 2^63.
template <class Wide, class Faults>
[[gnu::always_inline]] constexpr ExtendedBits roundQuotient(bool sign, int exp, std::uint64_t x,
                                                            std::uint64_t y) {
  const int below = x < y ? 1 : 0;
  const wide::U128 n{x >> (1 - below), below != 0 ? 0 : x << 63};
  const wide::Division q = Wide::divide(n, y);
  exp -= below;
  return roundToExtended<Faults>(sign, exp, q.quotient, extraOfRemainder(q.remainder, y));
}

// a / b for b != 0 where a or b is a zero or a subnormal.
template <class Wide, class Faults>
constexpr ExtendedBits divideWithTinyOperand(ExtendedBits a, ExtendedBits b) {
  const bool sign = a.sign != b.sign;
  if (isZero(a)) return zero(sign);
  const Unpacked x = normalised(unpack(a)), y = normalised(unpack(b));
  return roundQuotient<Wide, Faults>(sign, x.exp - y.exp + kExtendedBias, x.sig, y.sig);
}

// a / b for b != 0.
template <class Wide, class Faults>
[[gnu::always_inline]] constexpr ExtendedBits divide(ExtendedBits a, ExtendedBits b) {
  if (a.exponent == 0 || b.exponent == 0) [[unlikely]] {
    if (std::is_constant_evaluated()) return divideWithTinyOperand<Wide, Faults>(a, b);
    return divideWithTinyOperandOutOfLine<Wide, Faults>(a.sign, a.exponent, a.significand, b.sign, b.exponent,
                                                        b.significand);
  }
  return roundQuotient<Wide, Faults>(a.sign != b.sign, a.exponent - b.exponent + kExtendedBias, a.significand,
                             b.significand);
}

// ---------------------------------------------------------------------------
// Square root

// The first guess of the reciprocal square root over [i/1024, (i+1)/1024)
// for i = 256..1023: its value at the interval's midpoint, times 2^15,
// rounded down; about 10 bits good over the interval (the slope of
// x^-1/2 is at most 4 on [1/4, 1), over half an interval 2^-11, against a
// value of at least 1). Beside it, the exact cube of that integer, times
// 2^16 (below 2^64: the guess is below 2^16), so that the first Newton
// step needs one product. Computed by exact integer square roots at
// compile time.
constexpr std::uint64_t integerSqrtSlow(std::uint64_t n) {
  std::uint64_t root = 0;
  for (int bit = 31; bit >= 0; --bit) {
    const std::uint64_t trial = root | (std::uint64_t{1} << bit);
    if (trial * trial <= n) root = trial;
  }
  return root;
}
struct ReciprocalSqrtTable {
  static constexpr int kFirst = 256;
  static constexpr int kIndexBits = 10;
  std::uint16_t entry[1024 - kFirst];
  std::uint64_t cube[1024 - kFirst];
  constexpr ReciprocalSqrtTable() : entry(), cube() {
    // At the midpoint (2i + 1)/2048: sqrt(2048 / (2i + 1)) * 2^15
    // = sqrt(2^41 / (2i + 1)), below 2^16.
    for (int i = kFirst; i < 1024; ++i) {
      const std::uint64_t guess = integerSqrtSlow((std::uint64_t{1} << 41) / static_cast<std::uint64_t>(2 * i + 1));
      entry[i - kFirst] = static_cast<std::uint16_t>(guess);
      cube[i - kFirst] = (guess * guess * guess) << 16;
    }
  }
};
inline constexpr ReciprocalSqrtTable kReciprocalSqrt{};

struct RootAndRemainder {
  std::uint64_t root;
  wide::U128 remainder;  // below 2^65
};

// floor(sqrt(n)) and n - root^2 from any estimate r < 2^64: steps down
// while r^2 > n, then up while n - r^2 > 2r. Exact whatever the estimate;
// the number of steps is the estimate's error.
template <class Wide>
constexpr RootAndRemainder correctedRoot(wide::U128 n, std::uint64_t r) {
  wide::U128 square = Wide::multiply(r, r);
  while (wide::less(n, square)) {
    // (r - 1)^2 = r^2 - 2r + 1
    square = wide::add(wide::sub(square, wide::U128{r >> 63, r << 1}), wide::U128{0, 1});
    --r;
  }
  wide::U128 remainder = wide::sub(n, square);
  for (;;) {
    const wide::U128 twiceRoot{r >> 63, r << 1};
    if (!wide::less(twiceRoot, remainder)) break;
    remainder = wide::sub(remainder, wide::add(twiceRoot, wide::U128{0, 1}));  // (r+1)^2 = r^2 + 2r + 1
    ++r;
  }
  return RootAndRemainder{r, remainder};
}

// An estimate of floor(sqrt(n)) for n.hi >= 2^62, within a unit of it.
//
// y ~ 2^62 / sqrt(n.hi / 2^64) from the table (10 bits) and two
// Newton steps y <- y (3 - A y^2) / 2 in fixed point (A = n.hi/2^64), the
// first from the table's cube of the guess (one product), which leave y
// within about 2^-38 of the true reciprocal (the relative error e becomes
// about 1.5 e^2 a step), on either side. The first step needs 20 good bits
// and the second starts from y cut to 31 bits, so both take 32 x 32-bit
// products, which every machine multiplies in one instruction; only A y^2
// takes a wide product (three of the square root's nine wide products
// fewer: on WebAssembly each is four narrow ones and their carries). The
// reciprocal lies in (1, 2], so y stays near or below 2^63 and no product
// or shift here overflows. Then
// r0 = A * y * 2^64, good to about 2^-38, and one Heron step
// r1 = r0 + (n - r0^2) / (2 r0) with 1/(2 r0) taken from y, in whichever
// direction r0 errs: n - r0^2 is read as a signed 128-bit word (its
// magnitude is near 2^91, far below 2^127) and the step is added or
// subtracted through a mask, since the direction is as good as random.
// r1 lies within a unit of the root.
template <class Wide>
constexpr std::uint64_t estimatedRoot(wide::U128 n) {
  constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;
  const std::uint64_t a = n.hi;
  constexpr int kIndexShift = 64 - ReciprocalSqrtTable::kIndexBits;
  const std::size_t index = static_cast<std::size_t>((a >> kIndexShift) - ReciprocalSqrtTable::kFirst);
  // The first step from the guess G = entry / 2^15 and its cube:
  // Y = 3G/2 - A G^3 / 2; times 2^62, the first term is 3 entry * 2^46
  // and the second a * cube / 2^64, here the product of the two top halves
  // (short by less than 2^33 of a term near 2^62).
  const std::uint64_t guess = kReciprocalSqrt.entry[index];
  const std::uint64_t y1 = ((3 * guess) << 46) - (a >> 32) * (kReciprocalSqrt.cube[index] >> 32);  // Y * 2^62
  // The second step from u = Y * 2^30, below 2^32 (Y is below 2 + 2^-18),
  // so that u^2 = Y^2 * 2^60 is exact in 64 bits.
  const std::uint64_t u = y1 >> 32;
  const std::uint64_t ay2 = Wide::multiply(a, u * u).hi;  // A Y^2 * 2^60
  const std::uint64_t factor = (std::uint64_t{3} << 60) - ay2;  // (3 - A Y^2) * 2^60
  // u * factor / 2^32 = Y' * 2^59 from both halves of the factor (each
  // product below 2^64; only the bits below 2^32 of the low one are
  // dropped), times 8.
  const std::uint64_t y = (u * (factor >> 32) + ((u * (factor & kLow32)) >> 32)) << 3;  // Y' * 2^62
  std::uint64_t r = Wide::multiply(a, y).hi << 2;
  // Heron step: delta = |n - r^2| y / 2^127, added when r^2 <= n.
  const wide::U128 d = wide::sub(n, Wide::multiply(r, r));
  const std::uint64_t negative = 0 - (d.hi >> 63);  // all ones when r^2 > n
  const wide::U128 magnitude = wide::sub(wide::U128{d.hi ^ negative, d.lo ^ negative}, wide::U128{negative, negative});
  const wide::U128 t = wide::add(Wide::multiply(magnitude.hi, y), wide::U128{0, Wide::multiply(magnitude.lo, y).hi});
  const std::uint64_t delta = (t.hi << 1) | (t.lo >> 63);
  const std::uint64_t r1 = r + ((delta ^ negative) - negative);
  // Upwards past 2^64 - 1: the root is below 2^64, so the largest word.
  return r1 | (~negative & (0 - static_cast<std::uint64_t>(r1 < r)));
}

// floor(sqrt(n)) and n - root^2 for n.hi >= 2^62: the exact remainder
// moves the estimate onto the root (correctedRoot). The estimate decides
// only how many correction steps run, never the result. Out of line: a
// line has two square roots, and inlined at each call they add about 20
// instructions apiece and run no faster.
template <class Wide>
[[gnu::noinline]] constexpr RootAndRemainder integerSqrt(wide::U128 n) {
  return correctedRoot<Wide>(n, estimatedRoot<Wide>(n));
}

// The root of squareRootOnIntegers below for a normal a > 0 on the machine's double
// unit (kMachineDoubles): the double root of a's significand cut to 53
// bits, corrected once from an exact residual; or +0 where the correction
// cannot decide the rounding, for the integer path to run.
//
// With a = A 2^(e - 63) (A the 64-bit significand, bit 63 set) and n =
// A 2^(63 + odd) as in squareRootOnIntegers, the result's significand is sqrt(n)
// rounded to an integer. Let rho = sqrt(n) / 2^11 = sqrt(A 2^(41 + odd)),
// in [2^52, 2^53), and X = 2^11 rho the root to round.
//   - N = floor(A / 2^11) 2^(52 + odd), a double made from A's top 53
//     bits, lies less than 2^(52 + odd) below rho^2, so sqrt(N) lies less
//     than 1 below rho; the machine's root q is sqrt(N) within half a unit
//     and an integer S in [2^52, 2^53) (N is in [2^104, 2^106)): |rho - S|
//     < 1.5.
//   - The residual rho^2 - S^2 = A 2^(41 + odd) - S^2 is an integer below
//     1.5 (2 rho + 1.5) < 2^55 in magnitude: exact from the low 64 bits of
//     its terms.
//   - X - 2^11 S = tau = 2^11 residual / (rho + S). Its estimate t =
//     residual (q / N) 2^10 takes q / N for 1 / S (they differ by q^2 / N,
//     within 2^-52 of 1; 1 / N is divided while the root is taken) and
//     rounds four times, 1.5 2^-51 relatively in all, under 2^-38.8 of
//     |tau| < 3 2^10; 2 S for rho + S adds under 2^-40.8: |t - tau| <
//     2^-38.4.
//   - So where t lies 2^-36 or more from every odd multiple of 1/2, tau
//     rounds to the integer k nearest t, and X to 2^11 S + k (X is never
//     halfway; see squareRootOnIntegers) within [2^63, 2^64): n is at most
//     2^128 - 2^64, below (2^64 - 1/2)^2, so X lies below 2^64 - 1/2.
//     Elsewhere, about one root in 2^35, the integer path decides.
// Of the operations on doubles, the reciprocal, the root, the two products
// and the residual's conversion round, as the bound counts; t's rounding to
// an integer (nearestInteger) and the rest are exact.
inline ExtendedBits squareRootOnDoubleUnit(ExtendedBits a) {
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
  const int e = static_cast<int>(a.exponent) - kExtendedBias;
  const auto odd = static_cast<std::uint64_t>(e & 1);
  const double n = std::bit_cast<double>(((1023u + 104u + odd) << 52) | ((a.significand >> 11) & kFraction));
  const double reciprocal = 1.0 / n;
  const double q = std::sqrt(n);
  const std::uint64_t s = (std::bit_cast<std::uint64_t>(q) & kFraction) | (kFraction + 1);
  const auto residual = static_cast<std::int64_t>((a.significand << (41 + odd)) - s * s);
  const double t = static_cast<double>(residual) * (q * reciprocal * 0x1p10);
  const NearestInteger k = nearestInteger(t);  // |t| < 2^12
  const std::uint64_t sig = (s << 11) + k.offset;
  if (!(k.rest < 0.5 - 0x1p-36 && k.rest > -(0.5 - 0x1p-36))) [[unlikely]]
    return zero(false);
  return ExtendedBits{false, static_cast<std::uint16_t>((e >> 1) + kExtendedBias), sig};
}

// sqrt(a) for a > 0 in integers. Out of line: on the machine's double
// unit nearly every root is decided before it, and the call's frame would
// otherwise be set up for every root.
template <class Wide>
[[gnu::noinline]] constexpr ExtendedBits squareRootOnIntegers(ExtendedBits a) {
  Unpacked x = unpack(a);
  if (a.exponent == 0) x = normalised(x);
  // a = x.sig * 2^(e - 63), e = x.exp - 16383. With n = x.sig * 2^63 for even
  // e and x.sig * 2^64 for odd e, sqrt(a) = sqrt(n) * 2^((e - 126 - odd) / 2),
  // and sqrt(n) lies in [2^63, 2^64): the root is floor(e / 2) in binary
  // exponent. No square root is tiny or overflows.
  const int e = x.exp - kExtendedBias;
  const bool odd = (e & 1) != 0;
  const wide::U128 n = odd ? wide::U128{x.sig, 0} : wide::U128{x.sig >> 1, x.sig << 63};
  const RootAndRemainder s = integerSqrt<Wide>(n);
  // The root is never halfway (n = r^2 + r + 1/4 has no integer solution),
  // so the round bit is sqrt(n) > r + 1/2, that is remainder > r.
  const bool above = wide::less(wide::U128{0, s.root}, s.remainder);
  const std::uint64_t extra = (above ? kHalf : 0u) | (s.remainder == wide::U128{} ? 0u : 1u);
  // No root is tiny or overflows: no fault to raise.
  return roundToExtended<RaiseFaults>(false, (e >> 1) + kExtendedBias, s.root, extra);
}

// sqrt(a) for a >= 0 or a == -0.
template <class Wide>
constexpr ExtendedBits squareRoot(ExtendedBits a) {
  if (isZero(a)) return a;
  if constexpr (kMachineDoubles) {
    if (!std::is_constant_evaluated() && a.exponent != 0) {
      const ExtendedBits root = squareRootOnDoubleUnit(a);
      if (!isZero(root)) [[likely]]
        return root;
    }
  }
  return squareRootOnIntegers<Wide>(a);
}

// ---------------------------------------------------------------------------
// Integer-valued results

// sig / 2^shift rounded to nearest, ties to even, for shift in 1..64.
// Branch-free: rest + half - 1 + (kept & 1) reaches 2^shift exactly when
// the rest rounds kept up.
constexpr std::uint64_t shiftRightRoundingToNearest(std::uint64_t sig, int shift) {
  if (shift == 64) return roundsUp(0, sig);
  const std::uint64_t kept = sig >> shift;
  const std::uint64_t rest = sig & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return kept + ((rest + (half - 1) + (kept & 1u)) >> shift);
}

// trunc (towards zero) or floor (towards minus infinity), exact: values of
// magnitude 2^63 or more are integers; below 1 the result is a zero of the
// value's sign, or -1 for floor of a negative value.
constexpr ExtendedBits roundToInteger(ExtendedBits a, bool towardsMinusInfinity) {
  if (isZero(a)) return a;
  const int e = static_cast<int>(a.exponent) - kExtendedBias;
  if (e >= 63) return a;
  const bool down = towardsMinusInfinity && a.sign;
  if (e < 0) return down ? ExtendedBits{true, kExtendedBias, kExtendedIntegerBit} : zero(a.sign);
  const std::uint64_t fraction = (std::uint64_t{1} << (63 - e)) - 1;
  if ((a.significand & fraction) == 0) return a;
  const std::uint64_t whole = a.significand & ~fraction;
  if (!down) return ExtendedBits{a.sign, a.exponent, whole};
  const std::uint64_t next = whole + fraction + 1;
  if (next == 0) return ExtendedBits{true, static_cast<std::uint16_t>(a.exponent + 1), kExtendedIntegerBit};
  return ExtendedBits{true, a.exponent, next};
}

// nearestInt16: the 16-bit store, nearest with ties to even; an invalid
// fault (kind Overflow) when that integer is outside -32768..32767, where
// the unchecked store gives -32768 (the x87 unit's integer indefinite).
template <class Faults>
constexpr std::int16_t nearestInt16(ExtendedBits a) {
  if (a.exponent < kExtendedBias - 1) return 0;  // below 1/2, zeros and subnormals included
  const int e = static_cast<int>(a.exponent) - kExtendedBias;
  if (e > 15) {  // 2^16 or more
    Faults::invalid(FailureKind::Overflow);
    return -32768;
  }
  const std::uint64_t n = shiftRightRoundingToNearest(a.significand, 63 - e);
  if (n > (a.sign ? 32768u : 32767u)) {
    Faults::invalid(FailureKind::Overflow);
    return -32768;
  }
  return static_cast<std::int16_t>(a.sign ? -static_cast<std::int32_t>(n) : static_cast<std::int32_t>(n));
}

// ---------------------------------------------------------------------------
// The narrower formats

struct DoubleFormat {
  using Value = double;
  using Bits = std::uint64_t;
  static constexpr int kFractionBits = 52;
  static constexpr int kExponentBits = 11;
  static constexpr int kBias = 1023;
  static constexpr ExtendedBits kOverflowThreshold = kDoubleOverflowThreshold;
};
struct SingleFormat {
  using Value = float;
  using Bits = std::uint32_t;
  static constexpr int kFractionBits = 23;
  static constexpr int kExponentBits = 8;
  static constexpr int kBias = 127;
  static constexpr ExtendedBits kOverflowThreshold = kSingleOverflowThreshold;
};

// narrowTo<Format>: Overflow for a magnitude at or above the format's
// threshold (the smallest magnitude that rounds to infinity there; the
// unchecked store gives that infinity);
// otherwise one rounding of the 64-bit significand to nearest even: to
// kFractionBits + 1 bits for a normal result (a carry lands in the next
// binade, never past the largest finite value), or straight onto the
// subnormal grid, where a magnitude below half the smallest subnormal, and
// the tie at exactly half, give a zero of the value's sign.
//
// Nearly every store meets a value whose format exponent lies in 1 ..
// emax + bias - 1 (biased): normal there, and below 2^emax, so that even a
// carry of the rounding stays below the threshold. That range is one
// unsigned comparison and one rounding, with the bits of the full path.
template <class Format, class Faults>
constexpr typename Format::Value narrowTo(ExtendedBits a) {
  using Bits = typename Format::Bits;
  const Bits sign = a.sign ? Bits{1} << (Format::kFractionBits + Format::kExponentBits) : 0;
  constexpr int kDropped = 63 - Format::kFractionBits;
  constexpr unsigned kNormalBelowTop = (1u << Format::kExponentBits) - 3;  // biased 1 .. max - 2
  const int biased = static_cast<int>(a.exponent) - kExtendedBias + Format::kBias;
  if (static_cast<unsigned>(biased - 1) < kNormalBelowTop) [[likely]] {
    // The exponent is nonzero here, so bit 63 is set (canonical).
    const std::uint64_t m = shiftRightRoundingToNearest(a.significand, kDropped);
    return std::bit_cast<typename Format::Value>(
        static_cast<Bits>(sign | ((static_cast<std::uint64_t>(biased - 1) << Format::kFractionBits) + m)));
  }
  if (!magnitudeLess(a, Format::kOverflowThreshold)) {
    Faults::overflow();
    constexpr Bits kInfinity = ((Bits{1} << Format::kExponentBits) - 1) << Format::kFractionBits;
    return std::bit_cast<typename Format::Value>(static_cast<Bits>(sign | kInfinity));
  }
  // Extended subnormals (and zeros) lie far below the narrower grid.
  if (a.exponent == 0) return std::bit_cast<typename Format::Value>(sign);
  Bits magnitude;
  if (biased >= 1) {
    // Adding the rounded significand (integer bit included) to
    // (biased - 1) << kFractionBits lets a carry raise the exponent.
    const std::uint64_t m = shiftRightRoundingToNearest(a.significand, kDropped);
    magnitude = static_cast<Bits>((static_cast<std::uint64_t>(biased - 1) << Format::kFractionBits) + m);
  } else {
    const int shift = kDropped + 1 - biased;
    // A rounded value of 2^kFractionBits is the smallest normal.
    magnitude = shift > 64 ? 0 : static_cast<Bits>(shiftRightRoundingToNearest(a.significand, shift));
  }
  return std::bit_cast<typename Format::Value>(static_cast<Bits>(sign | magnitude));
}

// The exact extended value of a finite double or single; Overflow for an
// infinity or a NaN, which an Extended never holds (unchecked: the largest
// finite value of the sign instead).
template <class Format, class Faults>
constexpr ExtendedBits widenFrom(typename Format::Value v) {
  using Bits = typename Format::Bits;
  const Bits bits = std::bit_cast<Bits>(v);
  constexpr int kSignShift = Format::kFractionBits + Format::kExponentBits;
  constexpr Bits kFractionMask = (Bits{1} << Format::kFractionBits) - 1;
  constexpr int kMaxBiased = (1 << Format::kExponentBits) - 1;
  const bool sign = (bits >> kSignShift) != 0;
  const int biased = static_cast<int>((bits >> Format::kFractionBits) & static_cast<Bits>(kMaxBiased));
  const std::uint64_t fraction = bits & kFractionMask;
  // A normal value (biased 1 .. max - 1), nearly every one: one comparison.
  if (static_cast<unsigned>(biased - 1) < static_cast<unsigned>(kMaxBiased - 1)) [[likely]]
    return ExtendedBits{sign, static_cast<std::uint16_t>(biased - Format::kBias + kExtendedBias),
                        kExtendedIntegerBit | (fraction << (63 - Format::kFractionBits))};
  if (biased == kMaxBiased) {
    Faults::overflow();
    return largest(sign);
  }
  // biased == 0: a zero, or a subnormal, fraction * 2^(1 - bias -
  // kFractionBits), normalised.
  if (fraction == 0) return zero(sign);
  const int shift = std::countl_zero(fraction);
  const int exponent = kExtendedBias + 63 + 1 - Format::kBias - Format::kFractionBits - shift;
  return ExtendedBits{sign, static_cast<std::uint16_t>(exponent), fraction << shift};
}

constexpr ExtendedBits fromUnsigned(bool sign, std::uint64_t v) {
  if (v == 0) return zero(sign);
  const int shift = std::countl_zero(v);
  return ExtendedBits{sign, static_cast<std::uint16_t>(kExtendedBias + 63 - shift), v << shift};
}

constexpr ExtendedBits fromInteger(std::int64_t v) {
  const bool sign = v < 0;
  return fromUnsigned(sign, sign ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
}

// trunc(d) of a double as an integer, from its bits: exact for |d| < 2^63,
// INT64_MIN for every other d (infinities and NaNs included), as x86-64's
// cvttsd2si gives it.
constexpr std::int64_t truncatedInteger(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FFu) - 1023;
  if (exponent < 0) return 0;
  if (exponent > 62) return INT64_MIN;
  const std::uint64_t significand = (bits & 0x000F'FFFF'FFFF'FFFFu) | 0x0010'0000'0000'0000u;
  const std::uint64_t magnitude = exponent >= 52 ? significand << (exponent - 52) : significand >> (52 - exponent);
  const auto value = static_cast<std::int64_t>(magnitude);  // below 2^63
  return (bits >> 63) != 0 ? -value : value;
}

// m / 10^k rounded once to double, nearest even, for 0 < m < 2^53 and
// 0 <= k <= 18 (the quotient lies in [10^-18, 2^53): always a normal
// double). Both normalised to bit 63, the significands' quotient (the
// numerator x * 2^63 or x * 2^64, as in roundQuotient) has 64 bits and a
// remainder; the 53 kept bits are rounded from the 11 below them and the
// remainder as a sticky bit, once.
template <class Wide>
constexpr double decimalQuotient(std::uint64_t m, int k) {
  if (m == 0) return 0.0;
  const std::uint64_t d = kPowersOfTen[k];
  const int mShift = std::countl_zero(m), dShift = std::countl_zero(d);
  const std::uint64_t x = m << mShift, y = d << dShift;
  const int below = x < y ? 1 : 0;
  const wide::U128 n{x >> (1 - below), below != 0 ? 0 : x << 63};
  const wide::Division q = Wide::divide(n, y);
  // m / d lies in [2^e, 2^(e + 1)).
  const int e = dShift - mShift - below;
  constexpr int kDropped = 63 - 52;
  const std::uint64_t kept = q.quotient >> kDropped;
  const std::uint64_t rest = (q.quotient << (64 - kDropped)) | (q.remainder != 0 ? 1u : 0u);
  // kept has bit 52 set; adding it to (e + 1022) << 52 lets a carry of the
  // rounding raise the exponent.
  const std::uint64_t rounded = kept + roundsUp(kept, rest);
  return std::bit_cast<double>((static_cast<std::uint64_t>(e + 1022) << 52) + rounded);
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The type

// Faults: RaiseFaults for the checked operations (Extended), RecordFaults
// for the unchecked ones (UncheckedExtended).
template <class Wide, class Faults = RaiseFaults>
class BasicExtended {
 public:
  static constexpr bool checked = Faults::kChecked;
  using Unchecked = BasicExtended<Wide, RecordFaults>;  // the unchecked twin

  // The thread's fault record, the same for both twins.
  static std::uint8_t recordedFaults() noexcept { return soft::recordedFaults(); }
  static void clearFaultRecord() noexcept { soft::clearFaultRecord(); }

  constexpr BasicExtended() = default;  // +0
  constexpr explicit BasicExtended(double v) : bits_(detail::widenFrom<detail::DoubleFormat, Faults>(v)) {}
  constexpr explicit BasicExtended(float v) : bits_(detail::widenFrom<detail::SingleFormat, Faults>(v)) {}
  constexpr explicit BasicExtended(std::int16_t v)
      : bits_(detail::fromUnsigned(v < 0, static_cast<std::uint64_t>(v < 0 ? -static_cast<std::int32_t>(v) : v))) {}
  static constexpr BasicExtended fromUnsigned(std::uint64_t v) { return BasicExtended(detail::fromUnsigned(false, v)); }
  static constexpr BasicExtended fromInteger(std::int64_t v) { return BasicExtended(detail::fromInteger(v)); }

  // The bit pattern, and the value of a pattern; fromBits raises
  // InternalError for a pattern that is not canonical.
  constexpr ExtendedBits bits() const { return bits_; }
  static constexpr BasicExtended fromBits(ExtendedBits b) {
    if (!isCanonical(b)) raiseFailure(FailureKind::InternalError);
    return BasicExtended(b);
  }

  // The arithmetic and toDouble are inline wherever they are used, down to
  // their rounding kernels: clang stops inlining inside a function as large
  // as the derivation, and in WebAssembly each call left there passes its
  // ExtendedBits operands and result through the stack in linear memory.
  [[gnu::always_inline]] friend constexpr BasicExtended operator+(BasicExtended a, BasicExtended b) {
    return BasicExtended(detail::add<Faults>(a.bits_, b.bits_, b.bits_.sign));
  }
  [[gnu::always_inline]] friend constexpr BasicExtended operator-(BasicExtended a, BasicExtended b) {
    return BasicExtended(detail::add<Faults>(a.bits_, b.bits_, !b.bits_.sign));
  }
  [[gnu::always_inline]] friend constexpr BasicExtended operator*(BasicExtended a, BasicExtended b) {
    return BasicExtended(detail::multiply<Wide, Faults>(a.bits_, b.bits_));
  }
  // b == +-0: DivisionByZero for a != 0 and Overflow (invalid) for a == +-0,
  // before dividing.
  [[gnu::always_inline]] friend constexpr BasicExtended operator/(BasicExtended a, BasicExtended b) {
    if (detail::isZero(b.bits_)) [[unlikely]] {
      if (detail::isZero(a.bits_)) {
        Faults::invalid(FailureKind::Overflow);
        return BasicExtended();
      }
      Faults::divisionByZero();
      return BasicExtended(detail::largest(a.bits_.sign != b.bits_.sign));
    }
    return BasicExtended(detail::divide<Wide, Faults>(a.bits_, b.bits_));
  }
  friend constexpr BasicExtended operator-(BasicExtended a) {
    a.bits_.sign = !a.bits_.sign;
    return a;
  }

  // IllegalFunctionCall (invalid) for a < 0 (not for -0, whose root is -0).
  [[gnu::always_inline]] friend constexpr BasicExtended sqrt(BasicExtended a) {
    if (a.bits_.sign && !detail::isZero(a.bits_)) [[unlikely]] {
      Faults::invalid(FailureKind::IllegalFunctionCall);
      return BasicExtended();
    }
    return BasicExtended(detail::squareRoot<Wide>(a.bits_));
  }
  friend constexpr BasicExtended floor(BasicExtended a) { return BasicExtended(detail::roundToInteger(a.bits_, true)); }
  friend constexpr BasicExtended trunc(BasicExtended a) { return BasicExtended(detail::roundToInteger(a.bits_, false)); }
  friend constexpr BasicExtended abs(BasicExtended a) {
    a.bits_.sign = false;
    return a;
  }

  friend constexpr bool operator==(BasicExtended a, BasicExtended b) {
    return a.bits_ == b.bits_ || (detail::isZero(a.bits_) && detail::isZero(b.bits_));
  }
  friend constexpr bool operator<(BasicExtended a, BasicExtended b) { return less(a.bits_, b.bits_); }
  friend constexpr bool operator>(BasicExtended a, BasicExtended b) { return less(b.bits_, a.bits_); }
  friend constexpr bool operator<=(BasicExtended a, BasicExtended b) { return !less(b.bits_, a.bits_); }
  friend constexpr bool operator>=(BasicExtended a, BasicExtended b) { return !less(a.bits_, b.bits_); }

  constexpr bool isZero() const { return detail::isZero(bits_); }
  constexpr bool signBit() const { return bits_.sign; }

  static constexpr ExtendedBits doubleOverflowThreshold = kDoubleOverflowThreshold;
  static constexpr ExtendedBits singleOverflowThreshold = kSingleOverflowThreshold;
  // A product is a wide multiply, normalisation and rounding: more than a
  // branch that goes wrong.
  static constexpr bool cheapProducts = false;

  [[gnu::always_inline]] constexpr double toDouble() const {
    return detail::narrowTo<detail::DoubleFormat, Faults>(bits_);
  }
  constexpr float toSingle() const { return detail::narrowTo<detail::SingleFormat, Faults>(bits_); }
  constexpr std::int16_t toInt16() const { return detail::nearestInt16<Faults>(bits_); }

  static constexpr std::int64_t truncatedInteger(double d) { return detail::truncatedInteger(d); }
  // InternalError outside m < 2^53, 0 <= k <= 18.
  static constexpr double decimalQuotient(std::uint64_t m, int k) {
    if (m >= kDecimalQuotientLimit || k < 0 || k > kDecimalQuotientMaxPower) [[unlikely]]
      raiseFailure(FailureKind::InternalError);
    if constexpr (detail::kMachineDoubles) {
      return static_cast<double>(static_cast<std::int64_t>(m)) / kPowersOfTenAsDoubles[static_cast<std::size_t>(k)];  // both exact
    } else {
      return detail::decimalQuotient<Wide>(m, k);
    }
  }

  // a + b rounded once to double where the exact sum holds at most 64 bits
  // (extended.hpp): the machine's sum, or the extended sum, exact there, and
  // its store.
  static constexpr double roundedSum(double a, double b) {
    if constexpr (detail::kMachineDoubles) {
      return a + b;
    } else {
      return (BasicExtended(a) + BasicExtended(b)).toDouble();
    }
  }
  // a * b rounded once to single where the exact product holds at most 53
  // bits: the machine's product, exact there, and its conversion, or the
  // extended product and its store.
  static constexpr float singleOfProduct(double a, double b) {
    if constexpr (detail::kMachineDoubles) {
      return static_cast<float>(a * b);
    } else {
      return (BasicExtended(a) * BasicExtended(b)).toSingle();
    }
  }

  // The stored operations (extended.hpp): the machine's one operation where
  // the tests of extended_soft_stored.hpp show that it gives the extended
  // operation's two roundings, else the extended operation and its store,
  // faults and all.
  static constexpr double storedDifference(double a, double b) {
    if constexpr (detail::kMachineDoubles) {
      const double s = a - b;
      if (detail::sumIsOneRounding(a, -b, s)) [[likely]]
        return s;
    }
    return (BasicExtended(a) - BasicExtended(b)).toDouble();
  }
  static constexpr double storedQuotient(double a, double b) {
    if constexpr (detail::kMachineDoubles) {
      const double q = a / b;
      if (detail::quotientIsOneRounding(a, b, q)) [[likely]]
        return q;
    }
    return (BasicExtended(a) / BasicExtended(b)).toDouble();
  }
  static constexpr double dayWithHours(std::int16_t wholeDay, float hours) {
    if constexpr (detail::kMachineDoubles) {
      // 24 wholeDay + hours is exact: the division is the one rounding.
      if (detail::isDayWithHoursOfRecentDay(wholeDay, hours)) [[likely]]
        return (24.0 * static_cast<double>(wholeDay) + static_cast<double>(hours)) / 24.0;
    }
    return (BasicExtended(wholeDay) + BasicExtended(hours) / BasicExtended(24.0)).toDouble();
  }
  // Decided on the double unit wherever its residuals decide both
  // roundings (extended_soft_stored.hpp); declined elsewhere, and on a
  // machine without IEEE doubles.
  [[gnu::always_inline]] static constexpr ThreeHalvesPowers threeHalvesPowers(double a, double k) {
    if constexpr (detail::kMachineDoubles) {
      if (!std::is_constant_evaluated()) return detail::threeHalvesPowersOnDoubleUnit(a, k);
    }
    return ThreeHalvesPowers{};
  }

 private:
  constexpr explicit BasicExtended(ExtendedBits b) : bits_(b) {}

  // a < b as values (ordered, +0 == -0).
  static constexpr bool less(ExtendedBits a, ExtendedBits b) {
    if (a.sign != b.sign) return a.sign && !(detail::isZero(a) && detail::isZero(b));
    return a.sign ? detail::magnitudeLess(b, a) : detail::magnitudeLess(a, b);
  }

  ExtendedBits bits_;
};

using Extended = BasicExtended<wide::Default>;
using UncheckedExtended = BasicExtended<wide::Default, RecordFaults>;

}  // namespace orbitrax::soft
