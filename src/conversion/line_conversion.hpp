// One accepted source line to one record.
#pragma once

#include <string_view>

#include "conversion/line_values.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax {

// Fills every field of record from line (the line as read, without its line
// end; only its first 127 bytes matter). values receives the line's working
// values. Raises the failures of the field parse and the derivation; record
// is then partly filled and must not be written.
void convertLine(std::string_view line, OrbitRecord& record, LineValues& values);

}  // namespace orbitrax
