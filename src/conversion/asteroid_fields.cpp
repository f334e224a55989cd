#include "conversion/asteroid_fields.hpp"

#include <array>
#include <cstddef>
#include <iterator>

#include "conversion/asteroid_columns.hpp"
#include "conversion/extended.hpp"
#include "conversion/numeric_text.hpp"
#include "conversion/numeric_text_unchecked.hpp"

// A loop that the compiler is to keep a loop (its body once in the code).
#if defined(__clang__)
#define ORBITRAX_NO_UNROLL _Pragma("clang loop unroll(disable)")
#elif defined(__GNUC__)
#define ORBITRAX_NO_UNROLL _Pragma("GCC unroll 1")
#else
#define ORBITRAX_NO_UNROLL
#endif

namespace orbitrax {
namespace {

// The field parse and the holding as single in X's arithmetic: Extended
// (checked), or its unchecked twin (faults recorded, see extended.hpp).
// (Always inlined, so that the unchecked field parse runs in the field loop.)
template <ArithmeticModel X, AsteroidField field>
[[gnu::always_inline]] inline double parseField(std::string_view text) {
  if constexpr (X::checked) {
    return parseNumericField(text);
  } else {
    return parseFullWidthFieldUnchecked<columnsOf(field).width>(text);
  }
}

template <ArithmeticModel X>
float holdAsSingleIn(double parsed) {
  return X(parsed).toSingle();
}

// The step mark (values.step) that names a failing field; a line read
// unchecked marks nothing, since a failure there is found again by the
// checked rerun, which marks.
template <ArithmeticModel X>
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

template <ArithmeticModel X, bool wholeLine, AsteroidField field>
double readDouble(std::string_view line, LineValues& values) {
  constexpr FieldColumns columns = columnsOf(field);
  static_assert(columns.heldAs == HeldAs::Double);
  mark<X>(values, field);
  return parseField<X, field>(textOf<wholeLine>(line, columns));
}

template <ArithmeticModel X, bool wholeLine, AsteroidField field>
float readSingle(std::string_view line, LineValues& values) {
  constexpr FieldColumns columns = columnsOf(field);
  static_assert(columns.heldAs == HeldAs::Single);
  mark<X>(values, field);
  const std::string_view text = textOf<wholeLine>(line, columns);
  if constexpr (!X::checked && wholeLine) {
    return parseFullWidthSingleUnchecked<columns.width>(text);
  } else {
    return holdAsSingleIn<X>(parseField<X, field>(text));
  }
}

// The parse of a field held as single, remembered with its text.
template <ArithmeticModel X, AsteroidField field>
float parseAndRemember(std::string_view text, FieldMemoSlot<field, float>& memo) {
  const float value = holdAsSingleIn<X>(parseField<X, field>(text));
  memo.remember(text, value);
  return value;
}

// Unchecked, a memo misses on few lines: its parse stays out of line and
// cold, apart from the code that every line runs.
template <ArithmeticModel X, AsteroidField field>
[[gnu::noinline, gnu::cold]] float parseAndRememberCold(std::string_view text, FieldMemoSlot<field, float>& memo) {
  return parseAndRemember<X>(text, memo);
}

// A field held as single, through its memo: the remembered value when the
// text is the remembered one, otherwise the parse, remembered once it has
// given a value. (Unchecked, "given" means only that nothing was raised: a
// value whose fault was recorded can be remembered too, and the caller
// empties the memo when it finds the record set; line_conversion.cpp.)
template <ArithmeticModel X, bool wholeLine, AsteroidField field>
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

template <ArithmeticModel X>
void readFields(std::string_view line, OrbitRecord& record, LineValues& values) {
  // The eleven numeric fields in the order of the column table, left to
  // right: a failure leaves the fields after it as they were. Any line: a
  // text is cut where the line ends (the whole line's own reading is
  // readWholeLineUnchecked).
  constexpr bool wholeLine = false;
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

// The fields of eight bytes held as doubles, in the order of the column
// table. A line that reaches the last column reads them in one loop over
// their columns rather than through a copy of the word path each: between
// two lines a run's write runs enough kernel code to push much of the
// converter's out of the instruction caches, so every line fetches its code
// anew, and one copy for five fields is less to fetch.
inline constexpr AsteroidField kEightByteDoubles[] = {AsteroidField::meanAnomaly, AsteroidField::eccentricity,
                                                      AsteroidField::copiedDouble1, AsteroidField::copiedDouble2,
                                                      AsteroidField::copiedDouble3};
inline constexpr std::size_t kEightByteDoubleCount = std::size(kEightByteDoubles);

constexpr bool eightByteDoublesWellFormed() {
  for (const AsteroidField field : kEightByteDoubles)
    if (columnsOf(field).width != 8 || columnsOf(field).heldAs != HeldAs::Double) return false;
  return true;
}
static_assert(eightByteDoublesWellFormed());

// A field's place in kEightByteDoubles (kEightByteDoubleCount: not there).
constexpr std::size_t eightByteIndex(AsteroidField field) {
  for (std::size_t i = 0; i < kEightByteDoubleCount; ++i)
    if (kEightByteDoubles[i] == field) return i;
  return kEightByteDoubleCount;
}

inline constexpr auto kEightByteStarts = [] {
  std::array<std::size_t, kEightByteDoubleCount> starts{};
  for (std::size_t i = 0; i < kEightByteDoubleCount; ++i) starts[i] = columnsOf(kEightByteDoubles[i]).firstColumn - 1;
  return starts;
}();

// Their unchecked values from a line that reaches the last column, in the
// order of kEightByteDoubles.
void readEightByteDoublesUnchecked(const char* line, double (&out)[kEightByteDoubleCount]) {
  ORBITRAX_NO_UNROLL
  for (std::size_t i = 0; i < kEightByteDoubleCount; ++i)
    out[i] = parseFullWidthFieldUnchecked<8>(std::string_view(line + kEightByteStarts[i], 8));
}

// readFields<UncheckedExtended> for a line that reaches the last column:
// every text at its full width, the eight-byte doubles through their loop;
// the same values and the same memo.
void readWholeLineUnchecked(std::string_view line, OrbitRecord& record, LineValues& values) {
  using X = UncheckedExtended;
  double eightBytes[kEightByteDoubleCount];
  auto eightByte = [&eightBytes](AsteroidField field) { return eightBytes[eightByteIndex(field)]; };
  values.epochYear = readRemembered<X, true>(line, values, values.memo.epochYear);
  values.epochMonth = readRemembered<X, true>(line, values, values.memo.epochMonth);
  values.epochDay = readRemembered<X, true>(line, values, values.memo.epochDay);
  readEightByteDoublesUnchecked(line.data(), eightBytes);
  values.meanAnomaly = eightByte(AsteroidField::meanAnomaly);
  values.semiMajorAxis = readDouble<X, true, AsteroidField::semiMajorAxis>(line, values);
  record.eccentricity = eightByte(AsteroidField::eccentricity);
  record.copiedDouble1 = eightByte(AsteroidField::copiedDouble1);
  record.copiedDouble2 = eightByte(AsteroidField::copiedDouble2);
  record.copiedDouble3 = eightByte(AsteroidField::copiedDouble3);
  record.copiedSingle1 = readSingle<X, true, AsteroidField::copiedSingle1>(line, values);
  record.copiedSingle2 = readRemembered<X, true>(line, values, values.memo.copiedSingle2);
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

[[gnu::hot]] void readAsteroidFieldsUnchecked(std::string_view line, OrbitRecord& record, LineValues& values) {
  if (line.size() >= kLastAsteroidColumn) [[likely]] {
    readWholeLineUnchecked(line, record, values);
  } else {
    readShortLineUnchecked(line, record, values);
  }
}

}  // namespace orbitrax
