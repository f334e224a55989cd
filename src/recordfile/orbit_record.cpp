#include "recordfile/orbit_record.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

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
    for (std::size_t i = 0; i < sizeof v; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}
void put(std::uint8_t* p, std::int16_t v) noexcept { putLittleEndian(p, static_cast<std::uint16_t>(v)); }
void put(std::uint8_t* p, double v) noexcept { putLittleEndian(p, std::bit_cast<std::uint64_t>(v)); }
void put(std::uint8_t* p, float v) noexcept { putLittleEndian(p, std::bit_cast<std::uint32_t>(v)); }
template <std::size_t N>
void put(std::uint8_t* p, const std::array<char, N>& text) noexcept {
  std::memcpy(p, text.data(), N);
}

// The matching readers: the value whose little-endian encoding is the bytes.
template <typename Unsigned>
Unsigned getLittleEndian(const std::uint8_t* p) noexcept {
  Unsigned v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (std::size_t i = 0; i < sizeof v; ++i) v = static_cast<Unsigned>(v | Unsigned{p[i]} << (8 * i));
  }
  return v;
}
void get(const std::uint8_t* p, std::int16_t& v) noexcept {
  v = static_cast<std::int16_t>(getLittleEndian<std::uint16_t>(p));
}
void get(const std::uint8_t* p, double& v) noexcept { v = std::bit_cast<double>(getLittleEndian<std::uint64_t>(p)); }
void get(const std::uint8_t* p, float& v) noexcept { v = std::bit_cast<float>(getLittleEndian<std::uint32_t>(p)); }
template <std::size_t N>
void get(const std::uint8_t* p, std::array<char, N>& text) noexcept {
  std::memcpy(text.data(), p, N);
}

// Every field in record order, each at its offset of kOrbitRecordLayout:
// each step is one call with constants, as a field-by-field list would be.
template <class Step>
[[gnu::always_inline]] inline void forEachField(Step&& step) {
  [&]<std::size_t... i>(std::index_sequence<i...>) {
    (step(kOrbitRecordLayout[i].offset, std::get<i>(kOrbitRecordMembers)), ...);
  }(std::make_index_sequence<kOrbitRecordFieldCount>{});
}

}  // namespace

[[gnu::hot]] void encodeRecord(const OrbitRecord& r, EncodedRecord& out) noexcept {
  std::uint8_t* p = out.data();
  forEachField([&](std::size_t offset, auto member) { put(p + offset, r.*member); });
}

void decodeRecord(const EncodedRecord& bytes, OrbitRecord& r) noexcept {
  const std::uint8_t* p = bytes.data();
  forEachField([&](std::size_t offset, auto member) { get(p + offset, r.*member); });
}

}  // namespace orbitrax
