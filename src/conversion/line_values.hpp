// The working values of the line being converted: read from its columns by
// readAsteroidFields and used by the orbit derivation. Not part of the
// record. Every accepted line sets all of them anew.
#pragma once

#include <cstdint>

namespace orbitrax {

// The part of a line's conversion that is running: the reading of a numeric
// field (its parse and, for a single, its rounding to single), or a step of
// the orbit derivation. Set right before each part starts, so that a
// failure can be put down to the field or the step that raised it; nothing
// on the way of a line that converts reads it. The field parts have the
// values of their AsteroidField (asteroid_columns.hpp).
enum class ConversionStep : std::uint8_t {
  none,  // nothing read yet (the name is copied and cannot fail)
  epochYear,
  epochMonth,
  epochDay,
  meanAnomaly,
  semiMajorAxis,
  eccentricity,
  copiedDouble1,
  copiedDouble2,
  copiedDouble3,
  copiedSingle1,
  copiedSingle2,
  // The derivation, by the value each step computes (orbit_derivation.hpp).
  epochJulianDay,       // E
  periodYears,          // D1
  perihelionDistance,   // D3 (D2 cannot fail)
  meanDailyMotion,      // D4
  daysSincePerihelion,  // D5
  perihelionJulianDay,  // D6
  perihelionDate,       // D7
  perihelionDay,        // D8 (D9 cannot fail)
};

struct LineValues {
  float epochYear = 0.0f;
  float epochMonth = 0.0f;
  float epochDay = 0.0f;
  double meanAnomaly = 0.0;
  double semiMajorAxis = 0.0;
  // Set by the derivation at D6, read by D7.
  double perihelionJulianDay = 0.0;
  ConversionStep step = ConversionStep::none;
};

}  // namespace orbitrax
