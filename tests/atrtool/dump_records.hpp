// Records for the atrtool tests: one as the converter writes it and two
// that only a foreign file holds.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "recordfile/orbit_record.hpp"

namespace orbitrax::atrtool::tests {

// Record 1 of the shipped list (1 Ceres), field by field.
inline OrbitRecord ceresRecord() {
  OrbitRecord r;
  r.isElliptic = 1;
  assignFixedText(r.name, "1 Ceres (A801 AA)");
  r.perihelionDay = 6.86522110303243;
  r.perihelionMonth = 12;
  r.perihelionYear = 2022;
  assignFixedText(r.kindCode, "T");
  r.copiedDouble1 = 73.53163;
  r.copiedDouble2 = 80.26644;
  r.copiedDouble3 = 10.5868;
  r.perihelionDistance = 2.549063148316;
  r.eccentricity = 0.078636;
  r.periodYears = 4.601760720593711;
  r.referenceYear = 2000;
  r.copiedSingle1 = 3.33f;
  r.copiedSingle2 = 0.12f;
  return r;
}

// Everything the converter never writes: a name with a NUL, a comma,
// quotes, a backslash, Latin-1 and DEL; a negative flag; a perihelion
// that is no date; -0, a subnormal, NaNs with payloads, infinities.
inline OrbitRecord foreignRecord() {
  using namespace std::string_literals;
  OrbitRecord r;
  r.isElliptic = -2;
  assignFixedText(r.name, "\0Smith, \"J\"\\\xE9\x7F"s);
  r.perihelionDay = -3.25;
  r.perihelionMonth = -7;
  r.perihelionYear = -32768;
  r.kindCode[0] = '\n';
  r.copiedDouble1 = -0.0;
  r.copiedDouble2 = std::bit_cast<double>(std::uint64_t{1});
  r.copiedDouble3 = std::bit_cast<double>(std::uint64_t{0x7FF8000000000001});
  r.perihelionDistance = std::bit_cast<double>(std::uint64_t{0x7FF0000000000000});
  r.eccentricity = std::bit_cast<double>(std::uint64_t{0xFFF0000000000000});
  r.periodYears = std::bit_cast<double>(std::uint64_t{0xFFF8000000000000});
  r.referenceYear = -1;
  r.copiedSingle1 = -0.0f;
  r.copiedSingle2 = std::bit_cast<float>(std::uint32_t{0x7FC00001});
  return r;
}

// The 101 bytes of a record, as a string.
inline std::string encodedRecord(const OrbitRecord& r) {
  EncodedRecord bytes;
  encodeRecord(r, bytes);
  return std::string(bytes.begin(), bytes.end());
}

// The bytes in hexadecimal, two lower-case digits each, as name_hex holds
// them.
inline std::string hexOf(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const char b : bytes) {
    hex += kHex[static_cast<unsigned char>(b) >> 4];
    hex += kHex[static_cast<unsigned char>(b) & 0xF];
  }
  return hex;
}

// A name of blanks only, a blank kindCode, all numbers zero.
inline OrbitRecord blankRecord() {
  OrbitRecord r;
  assignFixedText(r.name, "");
  assignFixedText(r.kindCode, " ");
  return r;
}

}  // namespace orbitrax::atrtool::tests
