// x87::Extended: the arithmetic model on the x87 unit, the backend of x86
// and x86-64 builds. The contract is the comment at the top of
// extended.hpp; this file holds how the x87 unit meets it.
//
// A value is held as the unit's own 80-bit extended number, and +, -, *, /
// and sqrt are the unit's instructions: each gives the exact result rounded
// once to 64 bits, as the contract asks, under the control word below. The
// fault checks test the operands or the result (an infinity means the range
// was exceeded); nothing traps.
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
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/failure.hpp"
#include "conversion/extended_bits.hpp"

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

class Extended {
 public:
  constexpr Extended() = default;  // +0
  constexpr explicit Extended(double v) : value_(v) {}
  constexpr explicit Extended(float v) : value_(v) {}
  constexpr explicit Extended(std::int16_t v) : value_(v) {}
  // Exact: every 64-bit unsigned integer fits a 64-bit significand.
  static constexpr Extended fromUnsigned(std::uint64_t v) { return Extended(static_cast<long double>(v), Raw{}); }

  // The pattern is the memory image, read and written as it is (the padding
  // left out); both exact.
  ExtendedBits bits() const {
    MemoryImage image;
    std::memcpy(&image, &value_, sizeof image);
    return ExtendedBits{(image.signExponent & 0x8000u) != 0,
                        static_cast<std::uint16_t>(image.signExponent & 0x7FFFu), image.significand};
  }
  static constexpr Extended fromBits(ExtendedBits b) {
    if (!isCanonical(b)) raiseFailure(FailureKind::InternalError);
    return Extended(valueOf(b), Raw{});
  }

  // a + b, a - b, a * b, a / b: the exact result rounded to 64 bits (nearest,
  // ties to even). Overflow when it exceeds the extended range; a / b with
  // b == +-0 raises DivisionByZero for a != 0 and Overflow (invalid) for
  // a == +-0, before dividing.
  friend Extended operator+(Extended a, Extended b) { return checked(a.value_ + b.value_); }
  friend Extended operator-(Extended a, Extended b) { return checked(a.value_ - b.value_); }
  friend Extended operator*(Extended a, Extended b) { return checked(a.value_ * b.value_); }
  friend Extended operator/(Extended a, Extended b) {
    if (b.value_ == 0.0L) [[unlikely]]
      raiseFailure(a.value_ == 0.0L ? FailureKind::Overflow : FailureKind::DivisionByZero);
    return checked(a.value_ / b.value_);
  }
  friend constexpr Extended operator-(Extended a) { return Extended(-a.value_, Raw{}); }

  // Correctly rounded square root; IllegalFunctionCall for a < 0 (not for -0,
  // whose root is -0).
  friend Extended sqrt(Extended a) {
    if (a.value_ < 0.0L) [[unlikely]]
      raiseFailure(FailureKind::IllegalFunctionCall);
    return Extended(std::sqrt(a.value_), Raw{});
  }
  // floor and trunc are exact on the extended value (no rounding, no range
  // limit); trunc(-0.5) is -0, floor(-0.5) is -1, both keep -0 as -0.
  // They and toInt16 take the nearest integer of the magnitude and correct
  // it by one where needed, instead of the library's floorl, truncl and
  // nearbyintl, which switch the x87 rounding mode (fldcw) or save the
  // whole x87 environment on every call (docs/performance.md tells what that
  // cost). A magnitude of 2^63 or more is an integer already.
  friend Extended floor(Extended a) {
    const long double m = std::fabs(a.value_);
    if (!(m < kTwo63)) return a;
    long double r = nearestOfMagnitude(m);
    if (!std::signbit(a.value_)) {
      if (r > m) r -= 1.0L;
      return Extended(r, Raw{});
    }
    if (r < m) r += 1.0L;
    return Extended(-r, Raw{});
  }
  friend Extended trunc(Extended a) {
    const long double m = std::fabs(a.value_);
    if (!(m < kTwo63)) return a;
    long double r = nearestOfMagnitude(m);
    if (r > m) r -= 1.0L;
    return Extended(std::signbit(a.value_) ? -r : r, Raw{});
  }
  friend Extended abs(Extended a) { return Extended(std::fabs(a.value_), Raw{}); }

  friend constexpr bool operator==(Extended a, Extended b) { return a.value_ == b.value_; }
  friend constexpr bool operator<(Extended a, Extended b) { return a.value_ < b.value_; }
  friend constexpr bool operator>(Extended a, Extended b) { return a.value_ > b.value_; }
  friend constexpr bool operator<=(Extended a, Extended b) { return a.value_ <= b.value_; }
  friend constexpr bool operator>=(Extended a, Extended b) { return a.value_ >= b.value_; }

  bool isZero() const { return value_ == 0.0L; }
  bool signBit() const { return std::signbit(value_); }

  static constexpr ExtendedBits doubleOverflowThreshold = kDoubleOverflowThreshold;
  static constexpr ExtendedBits singleOverflowThreshold = kSingleOverflowThreshold;

  // The unit's stores round once from 64 bits, subnormals directly; a
  // magnitude at or above the threshold would be stored as an infinity.
  double toDouble() const {
    if (std::fabs(value_) >= kDoubleThreshold) [[unlikely]]
      raiseFailure(FailureKind::Overflow);
    return static_cast<double>(value_);
  }
  float toSingle() const {
    if (std::fabs(value_) >= kSingleThreshold) [[unlikely]]
      raiseFailure(FailureKind::Overflow);
    return static_cast<float>(value_);
  }
  // Store to a 16-bit integer: nearest, ties to even; Overflow when that
  // integer lies outside -32768..32767.
  std::int16_t toInt16() const {
    const long double m = std::fabs(value_);
    const long double n = m < kTwo63 ? nearestOfMagnitude(m) : m;
    const long double r = std::signbit(value_) ? -n : n;
    if (!(r >= -32768.0L && r <= 32767.0L)) [[unlikely]]
      raiseFailure(FailureKind::Overflow);
    return static_cast<std::int16_t>(r);
  }

 private:
  struct Raw {};
  static constexpr long double kTwo63 = 0x1p63L;
  static constexpr long double kDoubleThreshold = valueOf(kDoubleOverflowThreshold);
  static constexpr long double kSingleThreshold = valueOf(kSingleOverflowThreshold);
  // m in [0, 2^63): the nearest integer, ties to even. m + 2^63 lies in
  // [2^63, 2^64), where the 64-bit significand's unit is 1, so the addition
  // rounds m to an integer under the round-to-nearest control word and the
  // subtraction is exact.
  static long double nearestOfMagnitude(long double m) {
    return (m + kTwo63) - kTwo63;
  }
  constexpr Extended(long double v, Raw) : value_(v) {}

  static Extended checked(long double r) {
    if (!std::isfinite(r)) [[unlikely]]
      raiseFailure(FailureKind::Overflow);
    return Extended(r, Raw{});
  }

  long double value_ = 0.0L;
};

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
