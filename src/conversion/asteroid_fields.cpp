#include "conversion/asteroid_fields.hpp"

#include "conversion/asteroid_columns.hpp"
#include "conversion/extended.hpp"
#include "conversion/numeric_text.hpp"

namespace orbitrax {
namespace {

template <AsteroidField field>
double readDouble(std::string_view line) {
  constexpr FieldColumns columns = columnsOf(field);
  static_assert(columns.heldAs == HeldAs::Double);
  return parseNumericField(fieldText(line, columns));
}

template <AsteroidField field>
float readSingle(std::string_view line) {
  constexpr FieldColumns columns = columnsOf(field);
  static_assert(columns.heldAs == HeldAs::Single);
  return holdAsSingle(parseNumericField(fieldText(line, columns)));
}

// A field held as single, through its memo: the remembered value when the
// text is the remembered one, otherwise the parse, remembered once it has
// given a value.
template <AsteroidField field>
float readSingle(std::string_view line, FieldMemoSlot<field, float>& memo) {
  constexpr FieldColumns columns = columnsOf(field);
  static_assert(columns.heldAs == HeldAs::Single);
  const std::string_view text = fieldText(line, columns);
  if (const float* remembered = memo.find(text)) return *remembered;
  const float value = holdAsSingle(parseNumericField(text));
  memo.remember(text, value);
  return value;
}

}  // namespace

float holdAsSingle(double parsed) { return Extended(parsed).toSingle(); }

void readAsteroidFields(std::string_view line, OrbitRecord& record, LineValues& values) {
  // The eleven numeric fields in the order of the column table, left to
  // right: a failure leaves the fields after it as they were.
  values.epochYear = readSingle(line, values.memo.epochYear);
  values.epochMonth = readSingle(line, values.memo.epochMonth);
  values.epochDay = readSingle(line, values.memo.epochDay);
  values.meanAnomaly = readDouble<AsteroidField::meanAnomaly>(line);
  values.semiMajorAxis = readDouble<AsteroidField::semiMajorAxis>(line);
  record.eccentricity = readDouble<AsteroidField::eccentricity>(line);
  record.copiedDouble1 = readDouble<AsteroidField::copiedDouble1>(line);
  record.copiedDouble2 = readDouble<AsteroidField::copiedDouble2>(line);
  record.copiedDouble3 = readDouble<AsteroidField::copiedDouble3>(line);
  record.copiedSingle1 = readSingle<AsteroidField::copiedSingle1>(line);
  record.copiedSingle2 = readSingle(line, values.memo.copiedSingle2);
}

}  // namespace orbitrax
