// The numeric text parse: text to double with the converter's own rules.
//
// No library conversion is used: the value is M (the first 18 significant
// digits, exact) scaled in the x87 extended format by at most three
// correctly rounded powers of ten, each product rounded to 64 bits, then
// stored to double (powers_of_ten.hpp, Extended). In rare cases that differs
// by one unit in the last place from the nearest double ('8.3E26').
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conversion/extended.hpp"

namespace orbitrax {

// Parses text as a decimal or radix number. Raises Overflow or TypeMismatch.
// Does not change text; accepts text of any length; allocates nothing.
double parseNumber(std::string_view text);

// parseNumber of a copy of text in which the first ',' became '.'.
// (Implemented without a copy: the parse reads that one character as '.'.)
double parseNumericField(std::string_view text);

// parseNumericField for a line that runs through the unchecked operations of
// the arithmetic model (extended.hpp): the same value wherever no fault is
// recorded. The text of nearly every field (blanks, a sign, digits with one
// point) is read with the unchecked operations, and a short decimal among
// them as one decimal quotient, as are most of those with 5 to 8 decimals
// (below); any other text through the checked general parse, whose failures
// are raised.
double parseNumericFieldUnchecked(std::string_view text);

// parseNumericFieldUnchecked of a field's text, for a field `width` bytes
// wide (2, 4, 5, 6, 8 or 9): a text of that full width whose bytes are all
// digits but at most one '.' is read eight bytes at a time; any other text
// as parseNumericFieldUnchecked reads it.
template <std::size_t width>
double parseFullWidthFieldUnchecked(std::string_view text);  // defined below

// Short decimals: a plain decimal text whose digits, all of them with the
// point left out, form the integer m < 10^9, and of which at most 4 stand
// after the point (k of them). Its value by the rules is m / 10^k rounded
// once to double (Extended::decimalQuotient), not only near it: the parse's
// M and E depend on m and k alone (leading zeros add nothing), and
// bench/prove_unchecked_lines.cpp checks every m below 10^9 with every k
// from 0 to 4 against parseNumericField. With 5 decimals the two differ
// ("0.09656" is one such text).
inline constexpr int kShortDecimalMaxDecimals = 4;
inline constexpr std::uint64_t kShortDecimalMantissaLimit = 1'000'000'000;

// Plain decimals of the same m with 5 to 8 decimals: the same quotient
// stands for the parse's scaling wherever m / 10^k lies far enough from the
// midpoint between two doubles that the scaling's error cannot reach it
// (numeric_text.cpp says how far); the rest, about 1 in 128, is scaled.
// bench/prove_unchecked_lines.cpp checks every m below 10^9 with every such
// k against parseNumericField.
inline constexpr int kGuardedQuotientMaxDecimals = 8;

// Whether the parse ignores the character c inside a decimal number: a
// blank, a tab, an LF or a CR, skipped before the sign and between the sign,
// the digits, the point, the exponent marker and its digits. c is a
// character's byte value, or -1 past the end of the text (not ignored).
constexpr bool isIgnored(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// How the number of a text ended: at the end of the text (nothing but
// ignored characters after it), with an accepted type suffix (its last
// character), or before a character that cannot continue it, which the
// parse ignores with everything after it.
enum class NumberEnd : std::uint8_t { EndOfText, Suffix, Character };

// What the parse of a text used of it, for the report of atrtool check.
// Indices count bytes of the text from 0.
struct NumberReport {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // The number's first and one past its last character (sign, digits,
  // point, exponent, type suffix; for a radix number from the '&'). With no
  // character of a number, both are where the first character that is not
  // ignored stands, or the text's length.
  std::size_t start = 0;
  std::size_t end = 0;
  NumberEnd why = NumberEnd::EndOfText;
  bool anyDigit = false;     // a digit of the mantissa, or of the radix number
  bool radix = false;        // a radix number ('&')
  bool blankInside = false;  // an ignored blank, tab, LF or CR stood inside the number
  std::size_t point = kNone;  // the character read as the decimal point: a '.' or the first ','
};

// parseNumericField(text), with the report of what it used. The same value
// and the same failures as parseNumericField(text), always through the
// general parse (the plain-decimal fast path tells nothing).
double parseNumericFieldWithReport(std::string_view text, NumberReport& report);


// ---------------------------------------------------------------------------
// The full-width word path, inline so that a field loop takes it without a
// call. What follows is the parse's own machinery: only numeric_text.cpp and
// parseFullWidthFieldUnchecked use it.
namespace numeric_text_detail {

// The decimal quotient in place of the scaling, for a plain decimal of the
// digits m (all of them, the point left out; 0 < m < 10^9) with k of them
// after the point (kShortDecimalMaxDecimals < k <= kGuardedQuotientMaxDecimals):
// q = m / 10^k rounded once to double, given in `value` when the scaling is
// sure to round to q too. The scaling's two products, each by a power of
// ten rounded to 64 bits and each rounded to 64 bits, come within a
// relative 2^-62 of v = m / 10^k (four roundings of at most 2^-64 each), so
// its store to double gives q whenever v lies farther than that from the
// midpoints between q and its neighbours. With q = Q * 2^-s (Q the 53-bit
// significand), R = m * 2^s - Q * 10^k is v - q in units of 2^-s / 10^k: the
// midpoints stand at R = +-10^k / 2 and the scaling's error is below
// 10^k / 512 in those units (v * 2^s < 2^53). So |R| < 10^k * 127 / 256
// keeps the scaling's value inside q's interval with room to spare. A q
// whose significand is 2^52 has the midpoint below it at half the distance:
// such q are left to the scaling. R is below 2^63 in magnitude, so it is
// found modulo 2^64 (m * 2^s with s of 39 to 79 here, q lying between
// 10^-8 and 10^4). False, value untouched, when the scaling must decide.
constexpr std::uint64_t kQuotientGuard[kGuardedQuotientMaxDecimals + 1] = {  // 10^k * 127 / 256, rounded down
    0, 0, 0, 0, 0, 100000ULL * 127 / 256, 1000000ULL * 127 / 256, 10000000ULL * 127 / 256, 100000000ULL * 127 / 256};

template <ArithmeticModel X>
inline bool guardedQuotient(std::uint64_t m, int k, double& value) {
  const double q = X::decimalQuotient(m, k);
  const auto bits = std::bit_cast<std::uint64_t>(q);
  constexpr std::uint64_t kImplicitBit = std::uint64_t{1} << 52;
  const std::uint64_t fraction = bits & (kImplicitBit - 1);
  if (fraction == 0) return false;
  const unsigned shift = 1075u - static_cast<unsigned>(bits >> 52);
  const std::uint64_t scaledM = shift < 64 ? m << shift : 0;
  const std::uint64_t r = scaledM - (fraction | kImplicitBit) * kPowersOfTen[k];  // R modulo 2^64
  if (r + kQuotientGuard[k] >= 2 * kQuotientGuard[k]) return false;  // R outside [-guard, guard)
  value = q;
  return true;
}

// The unchecked value of a plain decimal with the digits m (0 < m < 10^9)
// and k decimals, when a decimal quotient gives it: the short decimal's
// quotient, or the guarded quotient. False when the scaling must run.
template <ArithmeticModel X>
inline bool quotientValue(std::uint64_t m, int k, double& value) {
  if (k <= kShortDecimalMaxDecimals) {
    value = X::decimalQuotient(m, k);
    return true;
  }
  return k <= kGuardedQuotientMaxDecimals && guardedQuotient<X>(m, k, value);
}

// Full-width fields of real lists: every byte a digit but at most one '.'
// (no blank, sign or comma). The bytes are read as words: byte i of the
// text is byte i of the word (little-endian only), and the word's leading
// bytes, before the text, hold '0', which adds nothing to the value.
namespace plain_word {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kZeros = 0x3030303030303030ULL;  // '0' in every byte
constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ULL;

// The digits' value of a word of eight digits (each byte 0..9, byte 0 the
// most significant): pairs, then quadruples, then the whole, each step
// multiplying the more significant half by its power of ten and adding the
// other half in the same product.
constexpr std::uint64_t valueOfDigits(std::uint64_t d) {
  d = ((d * (10 * 256 + 1)) >> 8) & 0x00FF00FF00FF00FFULL;
  d = ((d * (100 * 65536 + 1)) >> 16) & 0x0000FFFF0000FFFFULL;
  return (d * (10000 * 4294967296ULL + 1)) >> 32;
}

// The n bytes at p (1 <= n <= 8) as the last n bytes of a word whose first
// 8 - n bytes are '0'. Loads of 8, 4 or 2 bytes put together in registers
// (two overlapping loads of four for 5 to 7 bytes, whose common bytes are
// the same): no narrow store to memory that a wide load would then read.
template <std::size_t n>
inline std::uint64_t wordOf(const char* p) {
  static_assert(n >= 1 && n <= 8);
  auto load = [p]<class U>(std::size_t at, U) {
    U u;
    std::memcpy(&u, p + at, sizeof u);
    return std::uint64_t{u};
  };
  constexpr unsigned fill = 8 * (8 - n);  // bits of the '0' filling
  if constexpr (n == 8) {
    return load(0, std::uint64_t{});
  } else if constexpr (n >= 4) {
    const std::uint64_t first = load(0, std::uint32_t{}) << fill;
    const std::uint64_t last = load(n - 4, std::uint32_t{}) << 32;
    return first | last | (kZeros >> (64 - fill));
  } else if constexpr (n >= 2) {
    const std::uint64_t first = load(0, std::uint16_t{}) << fill;
    const std::uint64_t last = load(n - 2, std::uint16_t{}) << 48;
    return first | last | (kZeros >> (64 - fill));
  } else {
    return (load(0, std::uint8_t{}) << 56) | (kZeros >> 8);
  }
}

// A word of eight text bytes, all digits but at most one '.': the value of
// its digits (the point left out), how many stand after the point, and how
// many there are. False for any other word.
struct Digits {
  std::uint64_t value;
  int decimals;
  int count;
};
constexpr bool readWord(std::uint64_t w, Digits& out) {
  // The first '.': the lowest zero byte of w with '.' cleared from every
  // byte. The borrow test marks it exactly (a false mark can only stand
  // above a true one). It becomes '0' (0x2E + 2), so that the digit test
  // below covers every other byte, a second point included.
  const std::uint64_t x = w ^ 0x2E2E2E2E2E2E2E2EULL;
  const std::uint64_t marks = (x - kOnes) & ~x & kHighBits;
  const std::uint64_t first = marks & (0 - marks);  // bit 8p + 7, or 0
  const std::uint64_t v = w + (first >> 6);
  // Every byte 0x30..0x39: the high nibble 3, and still 3 after adding 6
  // (no carry leaves a byte once the first test holds).
  if (((v & kHighNibbles) | (((v + 0x0606060606060606ULL) & kHighNibbles) >> 4)) != (kZeros | (kZeros >> 4)))
    return false;
  std::uint64_t d = v - kZeros;
  if (first != 0) {
    // Drop the point's byte (now 0): the bytes before it move up by one.
    const std::uint64_t below = (first >> 7) - 1;
    d = ((d & below) << 8) | (d & ~below);
    out.decimals = 7 - (std::countr_zero(first) >> 3);
    out.count = 7;
  } else {
    out.decimals = 0;
    out.count = 8;
  }
  out.value = valueOfDigits(d);
  return true;
}

}  // namespace plain_word

// The value of the plain decimal with the digits m (all of them, the point
// left out; at most 9 of them) and k of them after the point, as
// parsePlainDecimal forms it: a decimal quotient, or the scaling
// (scaledWordDecimal, out of line and cold: it is seldom needed, and the
// caller's code for it goes apart from the word path's).
[[gnu::cold]] double scaledWordDecimal(std::uint64_t m, int k);
inline double wordDecimalValue(std::uint64_t m, int k) {
  if (m == 0) return 0.0;
  if (double q; quotientValue<UncheckedExtended>(m, k, q)) [[likely]]
    return q;  // m < 10^9 holds
  return scaledWordDecimal(m, k);
}

// The text of `width` bytes at p, when all of them are digits but at most
// one '.': its value, as parseNumericFieldUnchecked gives it. False for any
// other text, value untouched.
template <std::size_t width>
[[gnu::always_inline]] inline bool parseFullWidthWord(const char* p, double& value) {
  static_assert(width >= 1 && width <= 9);
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    plain_word::Digits digits;
    std::uint64_t lead = 0;  // the value of a ninth byte, before the word
    if constexpr (width == 9) {
      const unsigned d0 = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (d0 > 9) return false;
      lead = d0;
      ++p;
    }
    const std::uint64_t w = plain_word::wordOf<(width < 9 ? width : 8)>(p);
    if (!plain_word::readWord(w, digits)) return false;
    if constexpr (width == 9) digits.value += lead * kPowersOfTen[digits.count];
    value = wordDecimalValue(digits.value, digits.decimals);
    return true;
  }
}

// parseNumericFieldUnchecked for a full-width text that is not a plain
// word (a blank, a sign, a comma, an exponent): cold, as real lists seldom
// hold one, so that a field loop keeps this path out of its own code.
[[gnu::cold]] double parseOtherFullWidthText(std::string_view text);

}  // namespace numeric_text_detail

// Always inlined: a field loop takes the word path with no call, and a
// text whose size is a constant there drops the size test.
template <std::size_t width>
[[gnu::always_inline]] inline double parseFullWidthFieldUnchecked(std::string_view text) {
  double value;
  if (text.size() == width && numeric_text_detail::parseFullWidthWord<width>(text.data(), value)) [[likely]]
    return value;
  return numeric_text_detail::parseOtherFullWidthText(text);
}

}  // namespace orbitrax
