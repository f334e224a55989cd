// The numeric text parse: text to double with the converter's own rules.
// The public parse, for the conversion and atrtool check; the fast paths of
// a line read unchecked are numeric_text_unchecked.hpp.
//
// No library conversion is used: the value is M (the first 18 significant
// digits, exact) scaled in the x87 extended format by at most three
// correctly rounded powers of ten, each product rounded to 64 bits, then
// stored to double (powers_of_ten.hpp, Extended). In rare cases that differs
// by one unit in the last place from the nearest double ('8.3E26').
//
// Every parse here leaves text as it is, accepts text of any length and
// allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orbitrax {

// parseNumber: the parse of a text as a decimal or radix number, with no
// decimal comma.
//
// Returns: the value of the number at the start of text (ignored characters
//          skipped; whatever follows the number is ignored); 0 for a text
//          without one.
// Raises:  Overflow beyond the double range; TypeMismatch for a type suffix
//          the number refuses.
// The parse's reference definition: the converter itself reads every field
// through parseNumericField (the same parse with the decimal comma), and the
// tests and the fuzz target hold parseNumericField and its fast paths to
// this one.
double parseNumber(std::string_view text);

// parseNumericField: a field's text, the first comma read as the point.
//
// Returns: parseNumber of a copy of text in which the first ',' became '.'
//          (without the copy: the parse reads that one character as '.').
// Raises:  as parseNumber.
double parseNumericField(std::string_view text);

// isIgnored: whether the parse ignores the character c inside a decimal
// number.
//
// Returns: true for a blank, a tab, an LF or a CR, which the parse skips
//          before the sign and between the sign, the digits, the point, the
//          exponent marker and its digits; false for any other c, and for
//          -1 (past the end of the text). c is a character's byte value.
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

// parseNumericFieldWithReport: parseNumericField(text), with the report of
// what it used.
//
// Returns: parseNumericField(text), and in report what it used of text.
// Raises:  as parseNumericField (report then partly filled).
// Always through the general parse: the plain-decimal path tells nothing.
double parseNumericFieldWithReport(std::string_view text, NumberReport& report);

}  // namespace orbitrax
