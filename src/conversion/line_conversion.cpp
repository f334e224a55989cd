#include "conversion/line_conversion.hpp"

#include <tuple>

#include "common/failure.hpp"
#include "conversion/asteroid_columns.hpp"
#include "conversion/asteroid_fields.hpp"
#include "conversion/extended.hpp"
#include "conversion/orbit_derivation.hpp"

namespace orbitrax {

static_assert(columnsOf(AsteroidField::name).width == std::tuple_size_v<decltype(OrbitRecord::name)>);

namespace {

// The line through the unchecked operations; true when it converted with
// nothing recorded and nothing raised. Every result is in record or values
// before the record is asked (the order recordedFaults needs).
bool convertUnchecked(std::string_view line, OrbitRecord& record, LineValues& values) {
  try {
    assignFixedText(record.name, fieldText(line, columnsOf(AsteroidField::name)));
    readAsteroidFieldsUnchecked(line, record, values);
    deriveOrbitUnchecked(values, record);
  } catch (const Failure&) {
    return false;
  }
  return recordedFaults() == 0;
}

// Empties the fault record when the checked rerun ends, by a return or by
// its failure (whose checked operation may have left a flag of the unit
// set), so that the next line starts from an empty record.
struct ClearedAfterwards {
  ClearedAfterwards() = default;
  ClearedAfterwards(const ClearedAfterwards&) = delete;
  ClearedAfterwards& operator=(const ClearedAfterwards&) = delete;
  ~ClearedAfterwards() { clearFaultRecord(); }
};

}  // namespace

void convertLineChecked(std::string_view line, OrbitRecord& record, LineValues& values) {
  assignFixedText(record.name, fieldText(line, columnsOf(AsteroidField::name)));
  readAsteroidFields(line, record, values);
  deriveOrbit(values, record);
  setConstantFields(record);
}

[[gnu::hot]] void convertLine(std::string_view line, OrbitRecord& record, LineValues& values) {
  if (convertUnchecked(line, record, values)) [[likely]] {
    setConstantFields(record);
    return;
  }
  // A fault was recorded or a failure raised: the line's values, and what
  // the memo took from them, may be stand-ins. The checked rerun decides
  // (the same values, or the failure with its kind and its step), from an
  // empty record and an empty memo.
  clearFaultRecord();
  values.memo = FieldMemo{};
  const ClearedAfterwards cleared;
  convertLineChecked(line, record, values);
  // The checked reading remembers texts that are no plain numbers too: a
  // later line must not take one from the memo without its look.
  values.memo = FieldMemo{};
}

}  // namespace orbitrax
