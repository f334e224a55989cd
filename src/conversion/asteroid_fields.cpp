#include "conversion/asteroid_fields.hpp"

#include "conversion/asteroid_columns.hpp"
#include "conversion/extended.hpp"
#include "conversion/numeric_text.hpp"

namespace orbitrax {
namespace {

template <AsteroidField field>
double readDouble(std::string_view line, LineValues& values) {
  constexpr FieldColumns columns = columnsOf(field);
  static_assert(columns.heldAs == HeldAs::Double);
  values.step = readingStep(field);
  return parseNumericField(fieldText(line, columns));
}

template <AsteroidField field>
float readSingle(std::string_view line, LineValues& values) {
  constexpr FieldColumns columns = columnsOf(field);
  static_assert(columns.heldAs == HeldAs::Single);
  values.step = readingStep(field);
  return holdAsSingle(parseNumericField(fieldText(line, columns)));
}

}  // namespace

float holdAsSingle(double parsed) { return Extended(parsed).toSingle(); }

void readAsteroidFields(std::string_view line, OrbitRecord& record, LineValues& values) {
  // The eleven numeric fields in the order of the column table, left to
  // right: a failure leaves the fields after it as they were.
  values.epochYear = readSingle<AsteroidField::epochYear>(line, values);
  values.epochMonth = readSingle<AsteroidField::epochMonth>(line, values);
  values.epochDay = readSingle<AsteroidField::epochDay>(line, values);
  values.meanAnomaly = readDouble<AsteroidField::meanAnomaly>(line, values);
  values.semiMajorAxis = readDouble<AsteroidField::semiMajorAxis>(line, values);
  record.eccentricity = readDouble<AsteroidField::eccentricity>(line, values);
  record.copiedDouble1 = readDouble<AsteroidField::copiedDouble1>(line, values);
  record.copiedDouble2 = readDouble<AsteroidField::copiedDouble2>(line, values);
  record.copiedDouble3 = readDouble<AsteroidField::copiedDouble3>(line, values);
  record.copiedSingle1 = readSingle<AsteroidField::copiedSingle1>(line, values);
  record.copiedSingle2 = readSingle<AsteroidField::copiedSingle2>(line, values);
}

}  // namespace orbitrax
