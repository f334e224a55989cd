#include "conversion/numeric_text.hpp"

namespace orbitrax {

// Placeholder until the numeric parse lands: every field reads as 0.
double parseNumber(std::string_view) { return 0.0; }
double parseNumericField(std::string_view text) { return parseNumber(text); }

}  // namespace orbitrax
