// The eleven numeric fields of an asteroid line.
#pragma once

#include <string_view>

#include "conversion/line_values.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax {

// Reads the numeric fields of line, left to right, into the record buffer
// (eccentricity, copiedDouble1..3, copiedSingle1..2) and the working values.
// Raises Overflow or TypeMismatch.
void readAsteroidFields(std::string_view line, OrbitRecord& record, LineValues& values);

// Holding a parsed field as single: nearest
// single, ties to even, subnormals kept, sign kept on zero; Overflow from a
// magnitude of 2^128 - 2^103 on.
float holdAsSingle(double parsed);

}  // namespace orbitrax
