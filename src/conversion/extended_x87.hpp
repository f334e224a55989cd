// x87::Extended: the arithmetic model on the x87 unit, the backend of x86
// and x86-64 builds. The contract is the comment at the top of
// extended.hpp; this file holds how the x87 unit meets it.
//
// A value is held as the unit's own 80-bit extended number, and +, -, *, /
// and sqrt are the unit's instructions: each gives the exact result rounded
// once to 64 bits, as the contract asks, under the control word below. The
// checked operations (Extended) test the operands or the result (an
// infinity means the range was exceeded); nothing traps. The unchecked ones
// (UncheckedExtended) are the instructions alone: the unit itself records
// their faults in the sticky exception flags of its status word, which
// recordedFaults reads.
//
// Precision and rounding are those of the x87 control word, which is per
// thread state, not part of the type. x86-64 Linux starts every process with
// 0x037F (64-bit precision, round to nearest, every exception masked; the
// psABI's initial value), but a library constructor, a statically linked
// __fpu_control, fesetround or an emulator can leave it otherwise. So this
// header sets the model's control word once, before main (see
// x87ControlWordAtStartup below), and keeps what it found for the tests.
// Exceptions stay masked: faults are detected by the checks below, not by
// traps.
//
// The backend builds only where long double is the x87 format (the
// configure step checks the same by compiling this header).
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/failure.hpp"
#include "conversion/extended_bits.hpp"
#if !defined(__SSE2_MATH__)
#include "conversion/extended_soft.hpp"  // decimalQuotient without SSE2 arithmetic
#endif

#if !defined(__x86_64__) && !defined(__i386__)
#error "the x87 backend of the arithmetic model needs an x86 or x86-64 target: configure with ORBITRAX_ARITHMETIC=soft"
#endif
static_assert(std::numeric_limits<long double>::digits == 64,
              "the x87 backend needs long double to be the x87 extended format with a 64-bit "
              "significand; configure with ORBITRAX_ARITHMETIC=soft");
static_assert(std::numeric_limits<long double>::is_iec559);

namespace orbitrax {
namespace x87 {

// The unit's 80-bit memory image, little-endian: significand, then sign and
// exponent, then padding up to sizeof(long double).
struct MemoryImage {
  std::uint64_t significand;
  std::uint16_t signExponent;
  std::uint16_t padding[(sizeof(long double) - 10) / 2];
};
static_assert(sizeof(MemoryImage) == sizeof(long double));

// The value whose image holds pattern b (exact; any pattern that fits).
constexpr long double valueOf(ExtendedBits b) {
  const auto signExponent = static_cast<std::uint16_t>(b.exponent | (b.sign ? 0x8000u : 0u));
  return std::bit_cast<long double>(MemoryImage{b.significand, signExponent, {}});
}

// The unit's exception flags that stand for a fault (extended_bits.hpp):
// invalid (bit 0), zero divide (bit 2), overflow (bit 3) of the status word.
// Denormal operand, underflow and precision (bits 1, 4, 5) are not faults.
inline constexpr std::uint16_t kFaultFlagsOfStatusWord = kEveryFault;
static_assert(kInvalidFault == 0x01 && kDivisionByZeroFault == 0x04 && kOverflowFault == 0x08,
              "the fault bits are the x87 status word's");

// The faults the unit's sticky flags hold: one fnstsw, which waits for the
// operations before it and costs a few cycles on top of them. Ordered after
// every store to memory before it (the memory clobber); a value still held
// in a register is not waited for, so the results of unchecked operations
// must have reached memory when this is asked.
inline std::uint8_t recordedFaults() noexcept {
  std::uint16_t status;
  __asm__ __volatile__("fnstsw %0" : "=a"(status) : : "memory");
  return static_cast<std::uint8_t>(status & kFaultFlagsOfStatusWord);
}

// Clears every exception flag (fnclex: dozens of cycles, it drains the
// unit; only after a line that recorded a fault).
inline void clearFaultRecord() noexcept { __asm__ __volatile__("fnclex" : : : "memory"); }

// kChecked: the checked operations (Extended), which raise a fault at the
// operation; otherwise the unchecked ones (UncheckedExtended), which leave
// it to the unit's sticky flags.
template <bool kChecked>
class BasicExtended {
 public:
  static constexpr bool checked = kChecked;
  using Unchecked = BasicExtended<false>;  // the unchecked twin

  // The thread's fault record (the unit's flags), the same for both twins.
  static std::uint8_t recordedFaults() noexcept { return x87::recordedFaults(); }
  static void clearFaultRecord() noexcept { x87::clearFaultRecord(); }

  constexpr BasicExtended() = default;  // +0
  constexpr explicit BasicExtended(double v) : value_(v) {}
  constexpr explicit BasicExtended(float v) : value_(v) {}
  constexpr explicit BasicExtended(std::int16_t v) : value_(v) {}
  // Exact: every 64-bit integer fits a 64-bit significand (fildll for the
  // signed load).
  static constexpr BasicExtended fromUnsigned(std::uint64_t v) { return BasicExtended(static_cast<long double>(v), Raw{}); }
  static constexpr BasicExtended fromInteger(std::int64_t v) { return BasicExtended(static_cast<long double>(v), Raw{}); }

  // The pattern is the memory image, read and written as it is (the padding
  // left out); both exact.
  ExtendedBits bits() const {
    MemoryImage image;
    std::memcpy(&image, &value_, sizeof image);
    return ExtendedBits{(image.signExponent & 0x8000u) != 0,
                        static_cast<std::uint16_t>(image.signExponent & 0x7FFFu), image.significand};
  }
  static constexpr BasicExtended fromBits(ExtendedBits b) {
    if (!isCanonical(b)) raiseFailure(FailureKind::InternalError);
    return BasicExtended(valueOf(b), Raw{});
  }

  // a + b, a - b, a * b, a / b: the exact result rounded to 64 bits (nearest,
  // ties to even). Checked: Overflow when it exceeds the extended range (the
  // unit gives an infinity); a / b with b == +-0 raises DivisionByZero for
  // a != 0 and Overflow (invalid) for a == +-0, before dividing. Unchecked:
  // the unit's instruction alone, which sets the overflow, zero-divide or
  // invalid flag in those cases.
  friend BasicExtended operator+(BasicExtended a, BasicExtended b) { return result(a.value_ + b.value_); }
  friend BasicExtended operator-(BasicExtended a, BasicExtended b) { return result(a.value_ - b.value_); }
  friend BasicExtended operator*(BasicExtended a, BasicExtended b) { return result(a.value_ * b.value_); }
  friend BasicExtended operator/(BasicExtended a, BasicExtended b) {
    if constexpr (kChecked) {
      if (b.value_ == 0.0L) [[unlikely]]
        raiseFailure(a.value_ == 0.0L ? FailureKind::Overflow : FailureKind::DivisionByZero);
    }
    return result(a.value_ / b.value_);
  }
  friend constexpr BasicExtended operator-(BasicExtended a) { return BasicExtended(-a.value_, Raw{}); }

  // Correctly rounded square root (fsqrt); checked: IllegalFunctionCall for
  // a < 0 (not for -0, whose root is -0); unchecked: the invalid flag.
  friend BasicExtended sqrt(BasicExtended a) {
    if constexpr (kChecked) {
      if (a.value_ < 0.0L) [[unlikely]]
        raiseFailure(FailureKind::IllegalFunctionCall);
    }
    long double r = a.value_;
    __asm__("fsqrt" : "+t"(r));
    return BasicExtended(r, Raw{});
  }
  // floor and trunc are exact on the extended value (no rounding, no range
  // limit); trunc(-0.5) is -0, floor(-0.5) is -1, both keep -0 as -0.
  // frndint gives the nearest integer under the model's round-to-nearest
  // control word (a value of 2^63 or more is an integer already), and one
  // comparison corrects it by one toward the wanted direction. The sign is
  // read by comparing with 0, never through fxam and the status word; the
  // library's floorl and truncl would switch the rounding mode (fldcw)
  // twice a call (docs/performance.md tells what that cost).
  friend BasicExtended floor(BasicExtended a) {
    long double r = nearest(a.value_);
    if (r > a.value_) r -= 1.0L;  // -0 - 1 is -1; 1 - 1 is +0, right for 0 < a < 1
    return BasicExtended(r, Raw{});
  }
  friend BasicExtended trunc(BasicExtended a) {
    long double r = nearest(a.value_);
    if (a.value_ > 0.0L) {
      if (r > a.value_) r -= 1.0L;
    } else if (r < a.value_) {
      r = -((-r) - 1.0L);  // toward zero; -1 + 1 would be +0, the negation keeps -0
    }
    return BasicExtended(r, Raw{});
  }
  friend BasicExtended abs(BasicExtended a) { return BasicExtended(std::fabs(a.value_), Raw{}); }

  friend constexpr bool operator==(BasicExtended a, BasicExtended b) { return a.value_ == b.value_; }
  friend constexpr bool operator<(BasicExtended a, BasicExtended b) { return a.value_ < b.value_; }
  friend constexpr bool operator>(BasicExtended a, BasicExtended b) { return a.value_ > b.value_; }
  friend constexpr bool operator<=(BasicExtended a, BasicExtended b) { return a.value_ <= b.value_; }
  friend constexpr bool operator>=(BasicExtended a, BasicExtended b) { return a.value_ >= b.value_; }

  bool isZero() const { return value_ == 0.0L; }
  bool signBit() const { return std::signbit(value_); }

  static constexpr ExtendedBits doubleOverflowThreshold = kDoubleOverflowThreshold;
  static constexpr ExtendedBits singleOverflowThreshold = kSingleOverflowThreshold;
  // fmul: a few cycles, less than a branch that goes wrong.
  static constexpr bool cheapProducts = true;

  // The unit's stores round once from 64 bits, subnormals directly; a
  // magnitude at or above the threshold would be stored as an infinity.
  // Checked: Overflow from the threshold on, tested before the store.
  // Unchecked: the store instruction itself (fstl, fsts), which sets the
  // overflow flag there; written as an instruction so that the compiler can
  // neither fold it nor move it away from its result.
  double toDouble() const {
    if constexpr (kChecked) {
      if (std::fabs(value_) >= kDoubleThreshold) [[unlikely]]
        raiseFailure(FailureKind::Overflow);
    }
    double d;
    __asm__("fstl %0" : "=m"(d) : "t"(value_));
    return d;
  }
  float toSingle() const {
    if constexpr (kChecked) {
      if (std::fabs(value_) >= kSingleThreshold) [[unlikely]]
        raiseFailure(FailureKind::Overflow);
    }
    float f;
    __asm__("fsts %0" : "=m"(f) : "t"(value_));
    return f;
  }
  // Store to a 16-bit integer: nearest, ties to even (fist under the
  // round-to-nearest control word). Checked: a 32-bit store and a range
  // test, Overflow when the integer lies outside -32768..32767 (a value
  // beyond the 32-bit range stores the integer indefinite, -2^31, which is
  // outside too). Unchecked: the 16-bit store itself, at its real width,
  // which sets the invalid flag out of range.
  std::int16_t toInt16() const {
    if constexpr (kChecked) {
      std::int32_t n;
      __asm__("fistl %0" : "=m"(n) : "t"(value_));
      if (n < -32768 || n > 32767) [[unlikely]]
        raiseFailure(FailureKind::Overflow);
      return static_cast<std::int16_t>(n);
    } else {
      std::int16_t n;
      __asm__("fists %0" : "=m"(n) : "t"(value_));
      return n;
    }
  }

  // trunc(d) as an integer for |d| < 2^63; INT64_MIN for every other d
  // (-2^63 itself, the infinities and NaNs included). Never a fault.
  // x86-64: one cvttsd2si, which gives exactly that; elsewhere through the
  // unit (trunc, then a 64-bit store of the whole number).
  static std::int64_t truncatedInteger(double d) {
#if defined(__x86_64__)
    std::int64_t n;
    __asm__("cvttsd2si %1, %0" : "=r"(n) : "x"(d));
    return n;
#else
    const long double t = trunc(BasicExtended(d)).value_;
    if (!(std::fabs(t) < kTwo63)) return std::numeric_limits<std::int64_t>::min();
    std::int64_t n;
    __asm__("fistpll %0" : "=m"(n) : "t"(t) : "st");
    return n;
#endif
  }

  // m / 10^k rounded once to double, nearest even, for m < 2^53 and
  // 0 <= k <= 18; InternalError for other arguments. Both enter a double
  // exactly, so one IEEE double division gives it: SSE2's divsd where the
  // compiler does double arithmetic in SSE2 (x86-64), otherwise the
  // software backend's integer division, the same bits.
  static double decimalQuotient(std::uint64_t m, int k) {
    if (m >= kDecimalQuotientLimit || k < 0 || k > kDecimalQuotientMaxPower) [[unlikely]]
      raiseFailure(FailureKind::InternalError);
#if defined(__SSE2_MATH__)
    return static_cast<double>(static_cast<std::int64_t>(m)) / kPowersOfTenAsDoubles[static_cast<std::size_t>(k)];
#else
    return soft::detail::decimalQuotient<soft::wide::Default>(m, k);
#endif
  }

  // a + b rounded once to double for a and b whose exact sum holds at most
  // 64 bits (extended.hpp). There the unit's extended sum is exact and its
  // store the one rounding, so SSE2's addsd, a double sum rounded once,
  // gives the same bits without the store and reload on the way out of the
  // unit; without SSE2 arithmetic, the unit's sum and store themselves.
  static double roundedSum(double a, double b) {
#if defined(__SSE2_MATH__)
    return a + b;
#else
    return (BasicExtended(a) + BasicExtended(b)).toDouble();
#endif
  }

  // a * b rounded once to single for a and b whose exact product holds at
  // most 53 bits (extended.hpp): exact as a double product, so SSE2's
  // mulsd and one cvtsd2ss give the unit's exact product and single store;
  // without SSE2 arithmetic, those themselves.
  static float singleOfProduct(double a, double b) {
#if defined(__SSE2_MATH__)
    return static_cast<float>(a * b);
#else
    return (BasicExtended(a) * BasicExtended(b)).toSingle();
#endif
  }

  // The stored operations (extended.hpp): the unit's operation and store
  // themselves, which is what they stand for.
  static double storedDifference(double a, double b) { return (BasicExtended(a) - BasicExtended(b)).toDouble(); }
  static double storedQuotient(double a, double b) { return (BasicExtended(a) / BasicExtended(b)).toDouble(); }
  static double dayWithHours(std::int16_t wholeDay, float hours) {
    return (BasicExtended(wholeDay) + BasicExtended(hours) / BasicExtended(24.0)).toDouble();
  }
  // Declined: the unit's own evaluation is the shortest way.
  static constexpr ThreeHalvesPowers threeHalvesPowers(double, double) { return ThreeHalvesPowers{}; }

 private:
  struct Raw {};
  static constexpr long double kTwo63 = 0x1p63L;
  static constexpr long double kDoubleThreshold = valueOf(kDoubleOverflowThreshold);
  static constexpr long double kSingleThreshold = valueOf(kSingleOverflowThreshold);

  // The nearest integer, ties to even: frndint under the model's control
  // word. Exact; -0 and the values in (-1/2, 0) give -0.
  static long double nearest(long double v) {
    __asm__("frndint" : "+t"(v));
    return v;
  }
  constexpr BasicExtended(long double v, Raw) : value_(v) {}

  static BasicExtended result(long double r) {
    if constexpr (kChecked) {
      if (!std::isfinite(r)) [[unlikely]]
        raiseFailure(FailureKind::Overflow);
    }
    return BasicExtended(r, Raw{});
  }

  long double value_ = 0.0L;
};

using Extended = BasicExtended<true>;
using UncheckedExtended = BasicExtended<false>;

}  // namespace x87

// The x87 control word the model needs: every exception masked (bits 0-5,
// bit 6 reserved and set), precision control 64 bits (bits 8-9 = 11),
// rounding to nearest even (bits 10-11 = 00).
inline constexpr std::uint16_t modelControlWord = 0x037F;

inline std::uint16_t readX87ControlWord() noexcept {
  std::uint16_t cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  return cw;
}

inline void writeX87ControlWord(std::uint16_t cw) noexcept {
  __asm__ __volatile__("fldcw %0" : : "m"(cw));
}

// Sets the model's control word on the calling thread; returns the word it
// replaced.
inline std::uint16_t establishX87ControlWord() noexcept {
  const std::uint16_t before = readX87ControlWord();
  if (before != modelControlWord) writeX87ControlWord(modelControlWord);
  return before;
}

// Runs once, during static initialisation of any program that links a
// translation unit including this header (before main; the converter has no
// other threads). Holds the control word the process started with.
inline const std::uint16_t x87ControlWordAtStartup = establishX87ControlWord();

}  // namespace orbitrax
