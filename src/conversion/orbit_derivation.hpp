// The derived orbit quantities of one line.
#pragma once

#include "conversion/line_values.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax {

// Derives the epoch's Julian Day, periodYears, isElliptic,
// perihelionDistance and the perihelion passage's day, month and year from
// the working values and record.eccentricity, into the record. Raises the
// arithmetic failures.
void deriveOrbit(const LineValues& values, OrbitRecord& record);

}  // namespace orbitrax
