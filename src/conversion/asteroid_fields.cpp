#include "conversion/asteroid_fields.hpp"

#include <array>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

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
// (checked), or its unchecked twin (faults recorded, see extended.hpp),
// which also clears plain for a text that is no plain number.
// (Always inlined, so that the unchecked field parse runs in the field loop.)
template <ArithmeticModel X, AsteroidField field>
[[gnu::always_inline]] inline double parseField(std::string_view text, [[maybe_unused]] bool& plain) {
  if constexpr (X::checked) {
    return parseNumericField(text);
  } else {
    return parseFullWidthFieldUnchecked<columnsOf(field).width>(text, plain);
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
  return parseField<X, field>(textOf<wholeLine>(line, columns), values.plainFields);
}

template <ArithmeticModel X, bool wholeLine, AsteroidField field>
float readSingle(std::string_view line, LineValues& values) {
  constexpr FieldColumns columns = columnsOf(field);
  static_assert(columns.heldAs == HeldAs::Single);
  mark<X>(values, field);
  const std::string_view text = textOf<wholeLine>(line, columns);
  if constexpr (!X::checked && wholeLine) {
    return parseFullWidthSingleUnchecked<columns.width>(text, values.plainFields);
  } else {
    return holdAsSingleIn<X>(parseField<X, field>(text, values.plainFields));
  }
}

// The parse of a field held as single, remembered with its text. Read
// unchecked, only while the line's fields so far, this one included, are
// plain numbers: a memo of plain texts alone gives hits that need no look
// at their text again (values.plainFields). (A plain text after one that is
// not goes unremembered: the memo is only the poorer for it.) The checked
// reading does not tell plain texts and remembers every one; its caller
// empties the memo after it (line_conversion.cpp).
template <ArithmeticModel X, AsteroidField field>
float parseAndRemember(std::string_view text, FieldMemoSlot<field, float>& memo, LineValues& values) {
  const float value = holdAsSingleIn<X>(parseField<X, field>(text, values.plainFields));
  if constexpr (!X::checked) {
    if (!values.plainFields) return value;
  }
  memo.remember(text, value);
  return value;
}

// Unchecked, a memo misses on few lines: its parse stays out of line and
// cold, apart from the code that every line runs.
template <ArithmeticModel X, AsteroidField field>
[[gnu::noinline, gnu::cold]] float parseAndRememberCold(std::string_view text, FieldMemoSlot<field, float>& memo,
                                                        LineValues& values) {
  return parseAndRemember<X>(text, memo, values);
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
    return parseAndRemember<X>(text, memo, values);
  } else {
    return parseAndRememberCold<X>(text, memo, values);
  }
}

// The place each numeric field's value goes: a working value or a field of
// the record buffer. With the column table (the fields' order, widths and
// whether each is held as single) and the memo (the fields it remembers,
// FieldMemo::slotOf), the whole description that the readings below walk.
template <AsteroidField field>
[[gnu::always_inline]] inline auto& placeOf(OrbitRecord& record, LineValues& values) {
  using F = AsteroidField;
  if constexpr (field == F::epochYear) return values.epochYear;
  else if constexpr (field == F::epochMonth) return values.epochMonth;
  else if constexpr (field == F::epochDay) return values.epochDay;
  else if constexpr (field == F::meanAnomaly) return values.meanAnomaly;
  else if constexpr (field == F::semiMajorAxis) return values.semiMajorAxis;
  else if constexpr (field == F::eccentricity) return record.eccentricity;
  else if constexpr (field == F::copiedDouble1) return record.copiedDouble1;
  else if constexpr (field == F::copiedDouble2) return record.copiedDouble2;
  else if constexpr (field == F::copiedDouble3) return record.copiedDouble3;
  else if constexpr (field == F::copiedSingle1) return record.copiedSingle1;
  else {
    static_assert(field == F::copiedSingle2, "the name is no numeric field");
    return record.copiedSingle2;
  }
}

// The numeric fields, in the order of the column table.
inline constexpr auto kNumericFields = [] {
  std::array<AsteroidField, std::size(kAsteroidColumns) - 1> fields{};
  std::size_t n = 0;
  for (const FieldColumns& columns : kAsteroidColumns)
    if (columns.heldAs != HeldAs::Text) fields[n++] = columns.field;
  return fields;
}();
static_assert(kNumericFields.front() == AsteroidField::epochYear && kNumericFields.back() == AsteroidField::copiedSingle2);

// One field read into its place, through its memo when the memo remembers
// it, as a single or as a double by the column table.
template <ArithmeticModel X, bool wholeLine, AsteroidField field>
[[gnu::always_inline]] inline void readInto(std::string_view line, OrbitRecord& record, LineValues& values) {
  auto& place = placeOf<field>(record, values);
  using Slot = decltype(values.memo.template slotOf<field>());
  static_assert(std::is_same_v<std::remove_reference_t<decltype(place)>,
                               std::conditional_t<columnsOf(field).heldAs == HeldAs::Single, float, double>>,
                "a field's place holds it as the column table says");
  if constexpr (!std::is_null_pointer_v<Slot>) {
    place = readRemembered<X, wholeLine>(line, values, *values.memo.template slotOf<field>());
  } else if constexpr (columnsOf(field).heldAs == HeldAs::Single) {
    place = readSingle<X, wholeLine, field>(line, values);
  } else {
    place = readDouble<X, wholeLine, field>(line, values);
  }
}

// The numeric fields of any line in the order of the column table, left to
// right: a failure leaves the fields after it as they were. A text is cut
// where the line ends (a line that reaches the last column has a reading
// of its own, readWholeLineUnchecked).
template <ArithmeticModel X>
void readFields(std::string_view line, OrbitRecord& record, LineValues& values) {
  [&]<std::size_t... i>(std::index_sequence<i...>) {
    (readInto<X, false, kNumericFields[i]>(line, record, values), ...);
  }(std::make_index_sequence<kNumericFields.size()>{});
}

// The fields of eight bytes held as doubles, in the order of the column
// table. A line that reaches the last column reads them in one loop over
// their columns rather than through a copy of the word path each: between
// two lines a run's write runs enough kernel code to push much of the
// converter's out of the instruction caches, so every line fetches its code
// anew, and one copy for five fields is less to fetch.
constexpr bool isEightByteDouble(AsteroidField field) {
  return columnsOf(field).width == 8 && columnsOf(field).heldAs == HeldAs::Double;
}
inline constexpr std::size_t kEightByteDoubleCount = [] {
  std::size_t n = 0;
  for (const AsteroidField field : kNumericFields)
    if (isEightByteDouble(field)) ++n;
  return n;
}();
inline constexpr auto kEightByteDoubles = [] {
  std::array<AsteroidField, kEightByteDoubleCount> fields{};
  std::size_t n = 0;
  for (const AsteroidField field : kNumericFields)
    if (isEightByteDouble(field)) fields[n++] = field;
  return fields;
}();

// A field's place in kEightByteDoubles.
constexpr std::size_t eightByteIndex(AsteroidField field) {
  std::size_t i = 0;
  while (kEightByteDoubles[i] != field) ++i;
  return i;
}

inline constexpr auto kEightByteStarts = [] {
  std::array<std::size_t, kEightByteDoubleCount> starts{};
  for (std::size_t i = 0; i < kEightByteDoubleCount; ++i) starts[i] = columnsOf(kEightByteDoubles[i]).firstColumn - 1;
  return starts;
}();

// Their unchecked values from a line that reaches the last column, in the
// order of kEightByteDoubles: each field's own reading, in a loop. Proof:
// the parts fixture and lines of tests/proofs/prove_unchecked_lines.cpp
// (whole lines of the list and their mutations, most of which reach the
// last column) against the checked conversion, and the suite's
// UncheckedLines tests.
void readEightByteDoublesUnchecked(const char* line, double (&out)[kEightByteDoubleCount], bool& plain) {
  ORBITRAX_NO_UNROLL
  for (std::size_t i = 0; i < kEightByteDoubleCount; ++i)
    out[i] = parseFullWidthFieldUnchecked<8>(std::string_view(line + kEightByteStarts[i], 8), plain);
}

// readFields<UncheckedExtended> for a line that reaches the last column:
// every text at its full width; the eight-byte doubles through their loop,
// run where the first of them comes, the same values and the same memo.
void readWholeLineUnchecked(std::string_view line, OrbitRecord& record, LineValues& values) {
  using X = UncheckedExtended;
  double eightBytes[kEightByteDoubleCount];
  [&]<std::size_t... i>(std::index_sequence<i...>) {
    (
        [&] {
          constexpr AsteroidField field = kNumericFields[i];
          if constexpr (isEightByteDouble(field)) {
            if constexpr (eightByteIndex(field) == 0)
              readEightByteDoublesUnchecked(line.data(), eightBytes, values.plainFields);
            placeOf<field>(record, values) = eightBytes[eightByteIndex(field)];
          } else {
            readInto<X, true, field>(line, record, values);
          }
        }(),
        ...);
  }(std::make_index_sequence<kNumericFields.size()>{});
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
  values.plainFields = true;
  if (line.size() >= kLastAsteroidColumn) [[likely]] {
    readWholeLineUnchecked(line, record, values);
  } else {
    readShortLineUnchecked(line, record, values);
  }
}

}  // namespace orbitrax
