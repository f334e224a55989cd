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

// A field held as single, through its memo: the remembered value when the
// text is the remembered one, otherwise the parse, remembered once it has
// given a value.
template <AsteroidField field>
float readRemembered(std::string_view line, LineValues& values, FieldMemoSlot<field, float>& memo) {
  constexpr FieldColumns columns = columnsOf(field);
  static_assert(columns.heldAs == HeldAs::Single);
  values.step = readingStep(field);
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
  values.epochYear = readRemembered(line, values, values.memo.epochYear);
  values.epochMonth = readRemembered(line, values, values.memo.epochMonth);
  values.epochDay = readRemembered(line, values, values.memo.epochDay);
  values.meanAnomaly = readDouble<AsteroidField::meanAnomaly>(line, values);
  values.semiMajorAxis = readDouble<AsteroidField::semiMajorAxis>(line, values);
  record.eccentricity = readDouble<AsteroidField::eccentricity>(line, values);
  record.copiedDouble1 = readDouble<AsteroidField::copiedDouble1>(line, values);
  record.copiedDouble2 = readDouble<AsteroidField::copiedDouble2>(line, values);
  record.copiedDouble3 = readDouble<AsteroidField::copiedDouble3>(line, values);
  record.copiedSingle1 = readSingle<AsteroidField::copiedSingle1>(line, values);
  record.copiedSingle2 = readRemembered(line, values, values.memo.copiedSingle2);
}

}  // namespace orbitrax
