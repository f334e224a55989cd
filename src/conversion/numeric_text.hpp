// The numeric text parse: text to double with the converter's own rules.
//
// No library conversion is used: the value is M (the first 18 significant
// digits, exact) scaled in the x87 extended format by at most three
// correctly rounded powers of ten, each product rounded to 64 bits, then
// stored to double (powers_of_ten.hpp, Extended). In rare cases that differs
// by one unit in the last place from the nearest double ('8.3E26').
#pragma once

#include <string_view>

namespace orbitrax {

// Parses text as a decimal or radix number. Raises Overflow or TypeMismatch.
// Does not change text; accepts text of any length; allocates nothing.
double parseNumber(std::string_view text);

// parseNumber of a copy of text in which the first ',' became '.'.
// (Implemented without a copy: the parse reads that one character as '.'.)
double parseNumericField(std::string_view text);

}  // namespace orbitrax
