// The working values of the line being converted: read from its columns by
// readAsteroidFields and used by the orbit derivation. Not part of the
// record. Every accepted line sets all of them anew.
//
// They live as long as the run, and so does the memo of the repeating
// fields' texts and of the epoch's Julian Day (field_memo.hpp) that they
// carry along: it saves parsing a text and computing a Julian Day again and
// never changes a value, so it may change where the values are only read
// (mutable).
#pragma once

#include <cstdint>

#include "conversion/asteroid_columns.hpp"
#include "conversion/field_memo.hpp"

namespace orbitrax {

// The part of a line's conversion that is running: the reading of a numeric
// field (its parse and, for a single, its rounding to single), or a step of
// the orbit derivation. Set right before each part starts, so that a
// failure can be put down to the field or the step that raised it; nothing
// on the way of a line that converts reads it.
enum class ConversionStep : std::uint8_t {
  none,  // nothing read yet (the name is copied and cannot fail)
  // 1 to 11: reading the numeric field of that AsteroidField value
  // (readingStep, fieldOfStep).
  // The derivation, by the value each step computes (orbit_derivation.hpp).
  epochJulianDay = static_cast<std::uint8_t>(AsteroidField::copiedSingle2) + 1,  // E
  periodYears,          // D1
  perihelionDistance,   // D3 (D2 cannot fail)
  meanDailyMotion,      // D4
  daysSincePerihelion,  // D5
  perihelionJulianDay,  // D6
  perihelionDate,       // D7
  perihelionDay,        // D8 (D9 cannot fail)
};

constexpr ConversionStep readingStep(AsteroidField field) { return static_cast<ConversionStep>(field); }

// Whether a step is a field's reading, and which field it reads.
constexpr bool isReadingStep(ConversionStep step) {
  return step != ConversionStep::none && step < ConversionStep::epochJulianDay;
}
constexpr AsteroidField fieldOfStep(ConversionStep step) { return static_cast<AsteroidField>(step); }

struct LineValues {
  // Whether every numeric field of the line held a plain number (nothing
  // the parse ignores; numeric_text_unchecked.hpp): set by convertLine's
  // reading of the fields. Where it is false, findings::ignoredTextWarnings
  // tells what was ignored. The memo remembers plain texts alone, so a
  // field it gives was one. (First, at the address of the values
  // themselves, which the field reading holds anyway: the fast paths hand
  // it on to their cold ends at no cost.)
  bool plainFields = true;
  float epochYear = 0.0f;
  float epochMonth = 0.0f;
  float epochDay = 0.0f;
  double meanAnomaly = 0.0;
  double semiMajorAxis = 0.0;
  // Set by the derivation at D6, read by D7.
  double perihelionJulianDay = 0.0;
  ConversionStep step = ConversionStep::none;
  mutable FieldMemo memo;
};

}  // namespace orbitrax
