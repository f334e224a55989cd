// The fifteen fields of an OrbitRecord as a table, in record order, so that
// every output form and the comparison walk the same list: the record
// layout's own (kOrbitRecordLayout), by name and type.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "recordfile/orbit_record.hpp"

namespace orbitrax::atrtool {

using FieldType = RecordFieldType;

struct FieldInfo {
  std::string_view name;  // the field's name: CSV column, JSON key, diff label
  FieldType type;
};

inline constexpr std::size_t kFieldCount = kOrbitRecordFieldCount;
inline constexpr std::array<FieldInfo, kFieldCount> kRecordFields = [] {
  std::array<FieldInfo, kFieldCount> fields{};
  for (std::size_t i = 0; i < kFieldCount; ++i) fields[i] = {kOrbitRecordLayout[i].name, kOrbitRecordLayout[i].type};
  return fields;
}();
inline constexpr std::size_t kNameField = 1;
static_assert(kRecordFields[kNameField].name == "name");

// The value of field `index` (0-14; a larger index gives the last field) of
// a record; only the member of its type is set. `text` views the record's own bytes, all of them (28 for the name,
// 1 for kindCode), trailing blanks included.
struct FieldValue {
  FieldType type = FieldType::Int16;
  std::int16_t integer = 0;
  double number = 0.0;
  float single = 0.0f;
  std::string_view text;
};
FieldValue fieldValue(const OrbitRecord& record, std::size_t index) noexcept;

// Whether the two values have the same bits (NaN equals a NaN of the same
// bits; -0 differs from +0). Both must be of the same field.
bool sameBits(const FieldValue& a, const FieldValue& b) noexcept;

}  // namespace orbitrax::atrtool
