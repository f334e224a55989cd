// OrbitRecord: the 101-byte record of an .atr file, and its encoding.
//
// The record is held with typed fields and encoded field by field at fixed
// offsets, little-endian, without gaps (several fields start at odd offsets,
// so no natural-alignment struct matches the layout). kOrbitRecordLayout
// below is the layout, the one place it is written: the encoding, the
// decoding and atrtool's list of fields are derived from it, and the struct
// is checked against it at compile time.
//
// A value-initialised OrbitRecord encodes to 101 zero bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace orbitrax {

inline constexpr std::size_t kOrbitRecordSize = 101;
using EncodedRecord = std::array<std::uint8_t, kOrbitRecordSize>;

struct OrbitRecord {
  std::int16_t isElliptic = 0;
  std::array<char, 28> name{};
  double perihelionDay = 0.0;
  std::int16_t perihelionMonth = 0;
  std::int16_t perihelionYear = 0;
  std::array<char, 1> kindCode{};
  double copiedDouble1 = 0.0;
  double copiedDouble2 = 0.0;
  double copiedDouble3 = 0.0;
  double perihelionDistance = 0.0;
  double eccentricity = 0.0;
  double periodYears = 0.0;
  std::int16_t referenceYear = 0;
  float copiedSingle1 = 0.0f;
  float copiedSingle2 = 0.0f;
};

// How a field's bytes hold its value: a 16-bit two's-complement integer,
// bytes of text (no length, no terminator), an IEEE 754 double or single;
// numbers little-endian.
enum class RecordFieldType : std::uint8_t { Int16, Text, Double, Single };

struct RecordFieldLayout {
  std::string_view name;  // the field's name, as the tools and messages give it
  std::size_t offset;
  std::size_t size;
  RecordFieldType type;
};

// The fifteen fields in record order.
inline constexpr RecordFieldLayout kOrbitRecordLayout[] = {
    {"isElliptic", 0, 2, RecordFieldType::Int16},
    {"name", 2, 28, RecordFieldType::Text},
    {"perihelionDay", 30, 8, RecordFieldType::Double},
    {"perihelionMonth", 38, 2, RecordFieldType::Int16},
    {"perihelionYear", 40, 2, RecordFieldType::Int16},
    {"kindCode", 42, 1, RecordFieldType::Text},
    {"copiedDouble1", 43, 8, RecordFieldType::Double},
    {"copiedDouble2", 51, 8, RecordFieldType::Double},
    {"copiedDouble3", 59, 8, RecordFieldType::Double},
    {"perihelionDistance", 67, 8, RecordFieldType::Double},
    {"eccentricity", 75, 8, RecordFieldType::Double},
    {"periodYears", 83, 8, RecordFieldType::Double},
    {"referenceYear", 91, 2, RecordFieldType::Int16},
    {"copiedSingle1", 93, 4, RecordFieldType::Single},
    {"copiedSingle2", 97, 4, RecordFieldType::Single},
};
inline constexpr std::size_t kOrbitRecordFieldCount = std::size(kOrbitRecordLayout);

namespace record_layout_detail {
constexpr std::size_t sizeOfType(RecordFieldType type, std::size_t textSize) {
  switch (type) {
    case RecordFieldType::Int16: return 2;
    case RecordFieldType::Double: return 8;
    case RecordFieldType::Single: return 4;
    case RecordFieldType::Text: break;
  }
  return textSize;
}
// The first field at 0, each next one where the one before it ends, the
// last ending at the record's end; each field as wide as its type.
constexpr bool layoutWellFormed() {
  std::size_t end = 0;
  for (const RecordFieldLayout& field : kOrbitRecordLayout) {
    if (field.offset != end || field.size == 0 || field.size != sizeOfType(field.type, field.size)) return false;
    end = field.offset + field.size;
  }
  return end == kOrbitRecordSize;
}
}  // namespace record_layout_detail
static_assert(record_layout_detail::layoutWellFormed(), "the fields follow one another, no gap, to byte 101");

// The members of OrbitRecord in record order, row by row of
// kOrbitRecordLayout.
inline constexpr auto kOrbitRecordMembers = std::make_tuple(
    &OrbitRecord::isElliptic, &OrbitRecord::name, &OrbitRecord::perihelionDay, &OrbitRecord::perihelionMonth,
    &OrbitRecord::perihelionYear, &OrbitRecord::kindCode, &OrbitRecord::copiedDouble1, &OrbitRecord::copiedDouble2,
    &OrbitRecord::copiedDouble3, &OrbitRecord::perihelionDistance, &OrbitRecord::eccentricity,
    &OrbitRecord::periodYears, &OrbitRecord::referenceYear, &OrbitRecord::copiedSingle1, &OrbitRecord::copiedSingle2);

// The type of the member of row i.
template <std::size_t i>
using RecordMemberType =
    std::remove_cvref_t<decltype(std::declval<OrbitRecord&>().*std::get<i>(kOrbitRecordMembers))>;

namespace record_layout_detail {
// Each member holds its row's type at its row's size: int16, a char array
// of the text's width, double, float.
template <std::size_t i>
constexpr bool memberMatchesRow() {
  using T = RecordMemberType<i>;
  constexpr RecordFieldLayout row = kOrbitRecordLayout[i];
  switch (row.type) {
    case RecordFieldType::Int16: return std::is_same_v<T, std::int16_t>;
    case RecordFieldType::Double: return std::is_same_v<T, double>;
    case RecordFieldType::Single: return std::is_same_v<T, float>;
    case RecordFieldType::Text: return std::is_same_v<T, std::array<char, row.size>>;
  }
  return false;
}
template <std::size_t... i>
constexpr bool membersMatchLayout(std::index_sequence<i...>) {
  return (memberMatchesRow<i>() && ...);
}
}  // namespace record_layout_detail
static_assert(std::tuple_size_v<decltype(kOrbitRecordMembers)> == kOrbitRecordFieldCount);
static_assert(record_layout_detail::membersMatchLayout(std::make_index_sequence<kOrbitRecordFieldCount>{}),
              "each member of OrbitRecord is of its row's type and size");

// The two fields that hold the same value in every record of a file.
inline constexpr std::string_view kKindCode = "T";        // byte 42: 0x54
inline constexpr std::int16_t kReferenceYear = 2000;      // bytes 91-92: D0 07

// encodeRecord: the record's 101 bytes.
//
// Returns: in out, every field at its offset of kOrbitRecordLayout.
void encodeRecord(const OrbitRecord& record, EncodedRecord& out) noexcept;

// decodeRecord: the record of 101 bytes.
//
// Returns: in out, every field read from its offset: the inverse of
//          encodeRecord on every byte pattern. Floating fields take their
//          bits as they are (a NaN keeps its payload, -0 its sign), so
//          encoding the result gives the same bytes.
void decodeRecord(const EncodedRecord& bytes, OrbitRecord& out) noexcept;

// Copies the first min(text.size(), N) bytes of text into field and fills the
// rest with blanks (0x20); no terminator. A text that fills the field, the
// usual case, is one copy of N bytes, a length known here (a few stores);
// a shorter one goes byte by byte.
template <std::size_t N>
void assignFixedText(std::array<char, N>& field, std::string_view text) noexcept {
  static_assert(N > 0);
  if (text.size() >= N) {
    std::memcpy(field.data(), text.data(), N);
    return;
  }
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) field[i] = text[i];
  for (std::size_t i = n; i < N; ++i) field[i] = ' ';
}

// Sets kindCode and referenceYear to those values; the record of every
// accepted line gets them.
inline void setConstantFields(OrbitRecord& record) noexcept {
  assignFixedText(record.kindCode, kKindCode);
  record.referenceYear = kReferenceYear;
}

}  // namespace orbitrax
