// The fifteen fields of an OrbitRecord as a table, in record order, so that
// every output form and the comparison walk the same list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "recordfile/orbit_record.hpp"

namespace orbitrax::atrtool {

enum class FieldType : std::uint8_t { Int16, Text, Double, Single };

struct FieldInfo {
  std::string_view name;  // the field's name: CSV column, JSON key, diff label
  FieldType type;
};

inline constexpr std::size_t kFieldCount = 15;
inline constexpr std::array<FieldInfo, kFieldCount> kRecordFields{{
    {"isElliptic", FieldType::Int16},
    {"name", FieldType::Text},
    {"perihelionDay", FieldType::Double},
    {"perihelionMonth", FieldType::Int16},
    {"perihelionYear", FieldType::Int16},
    {"kindCode", FieldType::Text},
    {"copiedDouble1", FieldType::Double},
    {"copiedDouble2", FieldType::Double},
    {"copiedDouble3", FieldType::Double},
    {"perihelionDistance", FieldType::Double},
    {"eccentricity", FieldType::Double},
    {"periodYears", FieldType::Double},
    {"referenceYear", FieldType::Int16},
    {"copiedSingle1", FieldType::Single},
    {"copiedSingle2", FieldType::Single},
}};
inline constexpr std::size_t kNameField = 1;

// The value of field `index` (0-14) of a record; only the member of its type
// is set. `text` views the record's own bytes, all of them (28 for the name,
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
