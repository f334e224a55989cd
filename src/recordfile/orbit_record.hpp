// OrbitRecord: the 101-byte record of an .atr file, and its encoding.
//
// The record is held with typed fields and encoded field by field at fixed
// offsets, little-endian, without gaps (several fields start at odd offsets,
// so no natural-alignment struct matches the layout):
//
//   off size type    field
//     0   2  int16   isElliptic
//     2  28  text    name
//    30   8  double  perihelionDay
//    38   2  int16   perihelionMonth
//    40   2  int16   perihelionYear
//    42   1  text    kindCode
//    43   8  double  copiedDouble1
//    51   8  double  copiedDouble2
//    59   8  double  copiedDouble3
//    67   8  double  perihelionDistance
//    75   8  double  eccentricity
//    83   8  double  periodYears
//    91   2  int16   referenceYear
//    93   4  single  copiedSingle1
//    97   4  single  copiedSingle2
//
// A value-initialised OrbitRecord encodes to 101 zero bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// The two fields that hold the same value in every record of a file.
inline constexpr std::string_view kKindCode = "T";        // byte 42: 0x54
inline constexpr std::int16_t kReferenceYear = 2000;      // bytes 91-92: D0 07

// Writes the 101 bytes of the record into out.
void encodeRecord(const OrbitRecord& record, EncodedRecord& out) noexcept;

// Reads the 101 bytes back into typed fields: the inverse of encodeRecord on
// every byte pattern. Floating fields take their bits as they are (a NaN keeps
// its payload, -0 its sign), so encoding the result gives the same bytes.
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
