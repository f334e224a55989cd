// The numeric text parse: text to double with the converter's own rules.
//
// No library conversion is used: the value is M (the first 18 significant
// digits, exact) scaled in the x87 extended format by at most three
// correctly rounded powers of ten, each product rounded to 64 bits, then
// stored to double (powers_of_ten.hpp, Extended). In rare cases that differs
// by one unit in the last place from the nearest double ('8.3E26').
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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
double parseFullWidthFieldUnchecked(std::string_view text);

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

}  // namespace orbitrax
