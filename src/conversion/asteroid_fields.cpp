#include "conversion/asteroid_fields.hpp"

#include "conversion/asteroid_columns.hpp"
#include "conversion/extended.hpp"
#include "conversion/numeric_text.hpp"

namespace orbitrax {
namespace {

// The field parse and the holding as single in X's arithmetic: Extended
// (checked), or its unchecked twin (faults recorded, see extended.hpp).
// (Always inlined, so that the unchecked field parse runs in the field loop.)
template <class X, AsteroidField field>
[[gnu::always_inline]] inline double parseField(std::string_view text) {
  if constexpr (X::checked) {
    return parseNumericField(text);
  } else {
    return parseFullWidthFieldUnchecked<columnsOf(field).width>(text);
  }
}

template <class X>
float holdAsSingleIn(double parsed) {
  return X(parsed).toSingle();
}

// The step mark (values.step) that names a failing field; a line read
// unchecked marks nothing, since a failure there is found again by the
// checked rerun, which marks.
template <class X>
void mark(LineValues& values, AsteroidField field) {
  if constexpr (X::checked) values.step = readingStep(field);
}

// A field's text. With wholeLine, the line is known to reach the last
// column, so every text is the field's full width and its size a constant.
template <bool wholeLine>
constexpr std::string_view textOf(std::string_view line, const FieldColumns& columns) {
  if constexpr (wholeLine) {
    return {line.data() + (columns.firstColumn - 1), columns.width};
  } else {
    return fieldText(line, columns);
  }
}

template <class X, bool wholeLine, AsteroidField field>
double readDouble(std::string_view line, LineValues& values) {
  constexpr FieldColumns columns = columnsOf(field);
  static_assert(columns.heldAs == HeldAs::Double);
  mark<X>(values, field);
  return parseField<X, field>(textOf<wholeLine>(line, columns));
}

template <class X, bool wholeLine, AsteroidField field>
float readSingle(std::string_view line, LineValues& values) {
  constexpr FieldColumns columns = columnsOf(field);
  static_assert(columns.heldAs == HeldAs::Single);
  mark<X>(values, field);
  const std::string_view text = textOf<wholeLine>(line, columns);
  if constexpr (!X::checked && wholeLine) {
    // A plain word of at most 9 digits gives a double below 10^9 (53 bits,
    // far below the single overflow threshold): one rounding to single.
    if (double word; numeric_text_detail::parseFullWidthWord<columns.width>(text.data(), word)) [[likely]]
      return X::singleOfProduct(word, 1.0);
  }
  return holdAsSingleIn<X>(parseField<X, field>(text));
}

// The parse of a field held as single, remembered with its text.
template <class X, AsteroidField field>
float parseAndRemember(std::string_view text, FieldMemoSlot<field, float>& memo) {
  const float value = holdAsSingleIn<X>(parseField<X, field>(text));
  memo.remember(text, value);
  return value;
}

// Unchecked, a memo misses on few lines: its parse stays out of line and
// cold, apart from the code that every line runs.
template <class X, AsteroidField field>
[[gnu::noinline, gnu::cold]] float parseAndRememberCold(std::string_view text, FieldMemoSlot<field, float>& memo) {
  return parseAndRemember<X>(text, memo);
}

// A field held as single, through its memo: the remembered value when the
// text is the remembered one, otherwise the parse, remembered once it has
// given a value. (Unchecked, "given" means only that nothing was raised: a
// value whose fault was recorded can be remembered too, and the caller
// empties the memo when it finds the record set; line_conversion.cpp.)
template <class X, bool wholeLine, AsteroidField field>
float readRemembered(std::string_view line, LineValues& values, FieldMemoSlot<field, float>& memo) {
  constexpr FieldColumns columns = columnsOf(field);
  static_assert(columns.heldAs == HeldAs::Single);
  mark<X>(values, field);
  const std::string_view text = textOf<wholeLine>(line, columns);
  if (const float* remembered = memo.find(text)) return *remembered;
  if constexpr (X::checked) {
    return parseAndRemember<X>(text, memo);
  } else {
    return parseAndRememberCold<X>(text, memo);
  }
}

template <class X, bool wholeLine = false>
void readFields(std::string_view line, OrbitRecord& record, LineValues& values) {
  // The eleven numeric fields in the order of the column table, left to
  // right: a failure leaves the fields after it as they were.
  values.epochYear = readRemembered<X, wholeLine>(line, values, values.memo.epochYear);
  values.epochMonth = readRemembered<X, wholeLine>(line, values, values.memo.epochMonth);
  values.epochDay = readRemembered<X, wholeLine>(line, values, values.memo.epochDay);
  values.meanAnomaly = readDouble<X, wholeLine, AsteroidField::meanAnomaly>(line, values);
  values.semiMajorAxis = readDouble<X, wholeLine, AsteroidField::semiMajorAxis>(line, values);
  record.eccentricity = readDouble<X, wholeLine, AsteroidField::eccentricity>(line, values);
  record.copiedDouble1 = readDouble<X, wholeLine, AsteroidField::copiedDouble1>(line, values);
  record.copiedDouble2 = readDouble<X, wholeLine, AsteroidField::copiedDouble2>(line, values);
  record.copiedDouble3 = readDouble<X, wholeLine, AsteroidField::copiedDouble3>(line, values);
  record.copiedSingle1 = readSingle<X, wholeLine, AsteroidField::copiedSingle1>(line, values);
  record.copiedSingle2 = readRemembered<X, wholeLine>(line, values, values.memo.copiedSingle2);
}

// A line that ends before the last column, out of line: its code stays
// apart from the whole line's.
[[gnu::noinline]] void readShortLineUnchecked(std::string_view line, OrbitRecord& record, LineValues& values) {
  readFields<UncheckedExtended>(line, record, values);
}

}  // namespace

float holdAsSingle(double parsed) { return holdAsSingleIn<Extended>(parsed); }

void readAsteroidFields(std::string_view line, OrbitRecord& record, LineValues& values) {
  readFields<Extended>(line, record, values);
}

void readAsteroidFieldsUnchecked(std::string_view line, OrbitRecord& record, LineValues& values) {
  if (line.size() >= kLastAsteroidColumn) [[likely]] {
    readFields<UncheckedExtended, true>(line, record, values);
  } else {
    readShortLineUnchecked(line, record, values);
  }
}

}  // namespace orbitrax
