/*
 * Converts a record between typed fields and its 101 file bytes. Numbers of each type pass through
 * an unsigned integer of their own width, so one pair of little-endian templates carries them all,
 * while text is copied as it stands. encodeRecord and decodeRecord use the same offsets and must
 * change together, or files already written would be misread.
 */
#include "recordfile/orbit_record.hpp"

#include <bit>
#include <cstring>

namespace orbitrax {
namespace {

// Little-endian byte writers, independent of the host's byte order. On a
// little-endian host the value's own bytes are the encoding, copied whole
// (one unaligned store); elsewhere they are taken apart byte by byte.
template <typename Unsigned>
void putLittleEndian(std::uint8_t* p, Unsigned v) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    // Lowest byte first: 2000 is 0x07D0, so i = 0 stores D0 and i = 1 stores 07.
    for (std::size_t i = 0; i < sizeof v; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}
void putU16(std::uint8_t* p, std::uint16_t v) noexcept { putLittleEndian(p, v); }
void putU32(std::uint8_t* p, std::uint32_t v) noexcept { putLittleEndian(p, v); }
void putU64(std::uint8_t* p, std::uint64_t v) noexcept { putLittleEndian(p, v); }
// The cast wraps modulo 65536, so -2 becomes 0xFFFE and is stored as FE FF; getInt16 turns it
// back.
void putInt16(std::uint8_t* p, std::int16_t v) noexcept { putU16(p, static_cast<std::uint16_t>(v)); }
void putDouble(std::uint8_t* p, double v) noexcept { putU64(p, std::bit_cast<std::uint64_t>(v)); }
void putSingle(std::uint8_t* p, float v) noexcept { putU32(p, std::bit_cast<std::uint32_t>(v)); }
template <std::size_t N>
void putText(std::uint8_t* p, const std::array<char, N>& text) noexcept {
  std::memcpy(p, text.data(), N);
}

// The matching readers: the value whose little-endian encoding is the bytes.
template <typename Unsigned>
Unsigned getLittleEndian(const std::uint8_t* p) noexcept {
  Unsigned v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Copied rather than read through a cast pointer, since fields such as the double at offset 43
    // needn't be aligned.
    std::memcpy(&v, p, sizeof v);
  } else {
    // Each byte is widened before the shift: a plain byte would promote to int, too narrow for the
    // shifts of up to 56 that a double needs.
    for (std::size_t i = 0; i < sizeof v; ++i) v = static_cast<Unsigned>(v | Unsigned{p[i]} << (8 * i));
  }
  return v;
}
std::int16_t getInt16(const std::uint8_t* p) noexcept {
  return static_cast<std::int16_t>(getLittleEndian<std::uint16_t>(p));
}
double getDouble(const std::uint8_t* p) noexcept { return std::bit_cast<double>(getLittleEndian<std::uint64_t>(p)); }
float getSingle(const std::uint8_t* p) noexcept { return std::bit_cast<float>(getLittleEndian<std::uint32_t>(p)); }
template <std::size_t N>
void getText(const std::uint8_t* p, std::array<char, N>& text) noexcept {
  std::memcpy(text.data(), p, N);
}

}  // namespace

[[gnu::hot]] void encodeRecord(const OrbitRecord& r, EncodedRecord& out) noexcept {
  // The offsets leave no gap, and the last field ends at 97 + 4 = 101. This matters because
  // writeNextRecord passes an uninitialised buffer: a skipped byte would reach the file with an
  // indeterminate value.
  std::uint8_t* p = out.data();
  putInt16(p + 0, r.isElliptic);
  putText(p + 2, r.name);
  putDouble(p + 30, r.perihelionDay);
  putInt16(p + 38, r.perihelionMonth);
  putInt16(p + 40, r.perihelionYear);
  putText(p + 42, r.kindCode);
  putDouble(p + 43, r.copiedDouble1);
  putDouble(p + 51, r.copiedDouble2);
  putDouble(p + 59, r.copiedDouble3);
  putDouble(p + 67, r.perihelionDistance);
  putDouble(p + 75, r.eccentricity);
  putDouble(p + 83, r.periodYears);
  putInt16(p + 91, r.referenceYear);
  putSingle(p + 93, r.copiedSingle1);
  putSingle(p + 97, r.copiedSingle2);
}

void decodeRecord(const EncodedRecord& bytes, OrbitRecord& r) noexcept {
  // No value is checked here, so a month of -7 or a NaN comes through as stored; callers must
  // judge ranges themselves.
  const std::uint8_t* p = bytes.data();
  r.isElliptic = getInt16(p + 0);
  getText(p + 2, r.name);
  r.perihelionDay = getDouble(p + 30);
  r.perihelionMonth = getInt16(p + 38);
  r.perihelionYear = getInt16(p + 40);
  getText(p + 42, r.kindCode);
  r.copiedDouble1 = getDouble(p + 43);
  r.copiedDouble2 = getDouble(p + 51);
  r.copiedDouble3 = getDouble(p + 59);
  r.perihelionDistance = getDouble(p + 67);
  r.eccentricity = getDouble(p + 75);
  r.periodYears = getDouble(p + 83);
  r.referenceYear = getInt16(p + 91);
  r.copiedSingle1 = getSingle(p + 93);
  r.copiedSingle2 = getSingle(p + 97);
}

}  // namespace orbitrax
