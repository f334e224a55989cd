// The numeric text parse: text to double with the converter's own rules.
#pragma once

#include <string_view>

namespace orbitrax {

// Parses text as a decimal or radix number. Raises Overflow or TypeMismatch.
double parseNumber(std::string_view text);

// parseNumber of a copy of text in which the first ',' became '.'.
double parseNumericField(std::string_view text);

}  // namespace orbitrax
