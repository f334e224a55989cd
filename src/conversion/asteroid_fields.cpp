#include "conversion/asteroid_fields.hpp"

#include <cstddef>

#include "conversion/extended.hpp"
#include "conversion/numeric_text.hpp"

namespace orbitrax {
namespace {

// The field of width w at first column s (columns from 1,
// a tab is one character, nothing trimmed); empty when the line has fewer
// than s characters, cut at the end of a line that ends inside the field.
inline std::string_view fieldText(std::string_view line, std::size_t firstColumn, std::size_t width) {
  const std::size_t start = firstColumn - 1;
  if (line.size() < firstColumn) return {};
  return line.substr(start, width);
}

inline double readDouble(std::string_view line, std::size_t firstColumn, std::size_t width) {
  return parseNumericField(fieldText(line, firstColumn, width));
}

inline float readSingle(std::string_view line, std::size_t firstColumn, std::size_t width) {
  return holdAsSingle(readDouble(line, firstColumn, width));
}

}  // namespace

float holdAsSingle(double parsed) { return Extended(parsed).toSingle(); }

void readAsteroidFields(std::string_view line, OrbitRecord& record, LineValues& values) {
  // The eleven fields in column order, left to right.
  values.epochYear = readSingle(line, 48, 4);
  values.epochMonth = readSingle(line, 53, 2);
  values.epochDay = readSingle(line, 56, 4);
  values.meanAnomaly = readDouble(line, 61, 8);
  values.semiMajorAxis = readDouble(line, 70, 9);
  record.eccentricity = readDouble(line, 80, 8);
  record.copiedDouble1 = readDouble(line, 89, 8);
  record.copiedDouble2 = readDouble(line, 98, 8);
  record.copiedDouble3 = readDouble(line, 107, 8);
  record.copiedSingle1 = readSingle(line, 116, 6);
  record.copiedSingle2 = readSingle(line, 123, 5);
}

}  // namespace orbitrax
