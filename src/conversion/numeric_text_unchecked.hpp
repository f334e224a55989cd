// The numeric text parse for a line that runs through the unchecked
// operations of the arithmetic model (extended.hpp): the field reading's
// fast paths. Internal to the conversion layer (asteroid_fields.cpp,
// numeric_text.cpp, their tests and proofs); the public parse is
// numeric_text.hpp.
//
// Every function here gives parseNumericField's value, bit for bit,
// wherever no fault is recorded; docs/fast-paths.md maps the paths, the
// references they equal and their proofs.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/digit_words.hpp"
#include "conversion/extended.hpp"

namespace orbitrax {

// parseNumericFieldUnchecked: parseNumericField for a line read unchecked.
//
// Returns: parseNumericField(text) wherever no fault is recorded. A plain
//          decimal (blanks, a sign, digits with one point, at most 18 bytes)
//          is read with the unchecked operations, as a decimal quotient
//          where one gives the value (quotientValue, below); any other text
//          through the checked general parse.
// Raises:  what the checked general parse raises (Overflow, TypeMismatch)
//          for a text it reads; the plain decimals record their faults.
double parseNumericFieldUnchecked(std::string_view text);

// Short decimals: a plain decimal text whose digits, all of them with the
// point left out, form the integer m < 10^9, and of which at most 4 stand
// after the point (k of them). Its value by the rules is m / 10^k rounded
// once to double (Extended::decimalQuotient), not only near it: the parse's
// M and E depend on m and k alone (leading zeros add nothing). Proof: the
// part `short` of tests/proofs/prove_unchecked_lines.cpp, every m below
// 10^9 with every k from 0 to 4 against parseNumericField. With 5 decimals
// the two differ ("0.09656" is one such text).
inline constexpr int kShortDecimalMaxDecimals = 4;
inline constexpr std::uint64_t kShortDecimalMantissaLimit = 1'000'000'000;

// Guarded quotients: plain decimals of the same m with 5 to 8 decimals. The
// same quotient stands for the parse's scaling wherever m / 10^k lies far
// enough from the midpoint between two doubles that the scaling's error
// cannot reach it (kQuotientGuard below says how far); the rest, about 1 in
// 128, is scaled. Proof: the part `guarded`, every m below 10^9 with every
// such k against parseNumericField.
inline constexpr int kGuardedQuotientMaxDecimals = 8;

namespace numeric_text_detail {

// How far the guarded quotient may lie from m / 10^k. The scaling's two
// products, each by a power of ten rounded to 64 bits and each rounded to 64
// bits, come within a relative 2^-62 of v = m / 10^k (four roundings of at
// most 2^-64 each), so its store to double gives q = m / 10^k rounded once
// whenever v lies farther than that from the midpoints between q and its
// neighbours. With q = Q * 2^-s (Q the 53-bit significand),
// R = m * 2^s - Q * 10^k is v - q in units of 2^-s / 10^k: the midpoints
// stand at R = +-10^k / 2 and the scaling's error is below 10^k / 512 in
// those units (v * 2^s < 2^53). So |R| < 10^k * 127 / 256 keeps the
// scaling's value inside q's interval with room to spare. A q whose
// significand is 2^52 has the midpoint below it at half the distance: such q
// are left to the scaling. R is below 2^63 in magnitude, so it is found
// modulo 2^64 (m * 2^s with s of 39 to 79 here, q lying between 10^-8 and
// 10^4).
inline constexpr std::uint64_t kQuotientGuard[kGuardedQuotientMaxDecimals + 1] = {  // 10^k * 127 / 256, rounded down
    0, 0, 0, 0, 0, 100000ULL * 127 / 256, 1000000ULL * 127 / 256, 10000000ULL * 127 / 256, 100000000ULL * 127 / 256};

// guardedQuotient: the decimal quotient where the scaling is sure to give it.
//
// Requires: 0 < m < 10^9; kShortDecimalMaxDecimals < k <= kGuardedQuotientMaxDecimals.
// Returns:  true, with value = m / 10^k rounded once to double, when |R| is
//           within kQuotientGuard[k]; false, value untouched, when the
//           scaling must decide.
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

// quotientValue: a plain decimal's value as a decimal quotient.
//
// Requires: 0 < m < 10^9 (the digits, the point left out); k the digits
//           after the point.
// Returns:  true, with value set, for a short decimal (its quotient) and
//           for a guarded quotient that holds; false, value untouched, when
//           the scaling must run.
template <ArithmeticModel X>
inline bool quotientValue(std::uint64_t m, int k, double& value) {
  if (k <= kShortDecimalMaxDecimals) {
    value = X::decimalQuotient(m, k);
    return true;
  }
  return k <= kGuardedQuotientMaxDecimals && guardedQuotient<X>(m, k, value);
}

// scaledWordDecimal: the scaling of a word path's plain decimal.
//
// Requires: 0 < m < 10^9; 0 <= k <= 9.
// Returns:  the value the plain decimal parse forms for the digits m with k
//           of them after the point, scaled with the unchecked operations
//           (scaleToDouble's products, those by 1 included where the model's
//           products are cheap). Proven with the word path.
// Out of line and cold: it is seldom needed, and the caller's code for it
// goes apart from the word path's.
[[gnu::cold]] double scaledWordDecimal(std::uint64_t m, int k);

// The value of a word path's plain decimal: 0, a decimal quotient, or the
// scaling. Requires m below 10^9 (at most 9 digits).
inline double wordDecimalValue(std::uint64_t m, int k) {
  if (m == 0) return 0.0;
  if (double q; quotientValue<UncheckedExtended>(m, k, q)) [[likely]]
    return q;
  return scaledWordDecimal(m, k);
}

// parseFullWidthWord<width>: the word path.
//
// Requires: p holds width readable bytes, 1 <= width <= 9.
// Returns:  true, with value = parseNumericFieldUnchecked of those bytes,
//           when every byte is a digit but at most one '.' (a ninth byte
//           before the word a digit); false, value untouched, for any other
//           text, and always on a big-endian host.
// Proof: every text it reads (tests/support/full_width_proof.hpp), against
// parseNumericFieldUnchecked and parseNumericField: widths 2 to 6 in the
// suite (ParseFullWidthField.EveryDigitTextOfTheShortWidths), 8 and 9 by the
// parts width8 and width9 of tests/proofs/prove_full_width_fields.cpp.
template <std::size_t width>
[[gnu::always_inline]] inline bool parseFullWidthWord(const char* p, double& value) {
  static_assert(width >= 1 && width <= 9);
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    digit_words::DigitWord digits;
    std::uint64_t lead = 0;  // the value of a ninth byte, before the word
    if constexpr (width == 9) {
      const unsigned d0 = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (d0 > 9) return false;
      lead = d0;
      ++p;
    }
    const std::uint64_t w = digit_words::wordOf<(width < 9 ? width : 8)>(p);
    if (!digit_words::readDigitWord(w, digits)) return false;
    if constexpr (width == 9) digits.value += lead * kPowersOfTen[digits.count];
    value = wordDecimalValue(digits.value, digits.decimals);
    return true;
  }
}

// parseOtherFullWidthText: parseNumericFieldUnchecked(text), out of line and
// cold for a full-width text that is not a plain word (a blank, a sign, a
// comma, an exponent), as real lists seldom hold one, so that a field loop
// keeps this path out of its own code. Clears plain for a text that is not
// a plain number (isPlainNumber, below).
[[gnu::cold]] double parseOtherFullWidthText(std::string_view text, bool& plain);

}  // namespace numeric_text_detail

// A plain number: a text that holds nothing the parse ignores. Blanks
// around one run of an optional sign and digits with at most one point or
// comma, a digit among them; or blanks alone (a blank field, 0). Every text
// of the word path is one. What the parse ignores in any other text (text
// after the number, a blank inside it, a field that holds no number) is
// what the warnings of findings::ignoredTextWarnings name; the fast paths
// tell plain texts apart on their way at no cost, so that only a line with
// another text needs that look. Shown against it, every text of up to 6
// bytes of the parse's alphabet, by the suite's
// IgnoredText.EveryTextThatIsNoPlainNumberIsMarked (tests/findings).

// parseFullWidthFieldUnchecked<width>: a field's text, for a field `width`
// bytes wide (2, 4, 5, 6, 8 or 9).
//
// Returns: parseNumericFieldUnchecked(text): a text of the full width whose
//          bytes are all digits but at most one '.' through the word path,
//          any other text as parseNumericFieldUnchecked reads it. plain is
//          cleared for a text that is no plain number, and else left as it
//          is.
// Raises:  as parseNumericFieldUnchecked.
// Always inlined: a field loop takes the word path with no call, and a text
// whose size is a constant there drops the size test.
template <std::size_t width>
[[gnu::always_inline]] inline double parseFullWidthFieldUnchecked(std::string_view text, bool& plain) {
  double value;
  if (text.size() == width && numeric_text_detail::parseFullWidthWord<width>(text.data(), value)) [[likely]]
    return value;
  return numeric_text_detail::parseOtherFullWidthText(text, plain);
}

// parseFullWidthSingleUnchecked<width>: a field held as single, its text of
// the full width.
//
// Requires: text.size() == width, 1 <= width <= 9.
// Returns:  UncheckedExtended(parseFullWidthFieldUnchecked<width>(text,
//           plain)).toSingle(), bit for bit, and plain as that clears it.
//           A plain word gives a double below 10^9 (53 bits, far below the
//           single overflow threshold), so its one rounding to single is
//           singleOfProduct(word, 1); any other text goes straight to the
//           general parse, with no second word test.
// Raises:   as parseNumericFieldUnchecked.
template <std::size_t width>
[[gnu::always_inline]] inline float parseFullWidthSingleUnchecked(std::string_view text, bool& plain) {
  if (double word; numeric_text_detail::parseFullWidthWord<width>(text.data(), word)) [[likely]]
    return UncheckedExtended::singleOfProduct(word, 1.0);
  return UncheckedExtended(numeric_text_detail::parseOtherFullWidthText(text, plain)).toSingle();
}

}  // namespace orbitrax
