#include "atrtool/record_fields.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <tuple>
#include <utility>

namespace orbitrax::atrtool {
namespace {

FieldValue valueOf(std::int16_t v) {
  FieldValue f;
  f.type = FieldType::Int16;
  f.integer = v;
  return f;
}
FieldValue valueOf(double v) {
  FieldValue f;
  f.type = FieldType::Double;
  f.number = v;
  return f;
}
FieldValue valueOf(float v) {
  FieldValue f;
  f.type = FieldType::Single;
  f.single = v;
  return f;
}
template <std::size_t N>
FieldValue valueOf(const std::array<char, N>& text) {
  FieldValue f;
  f.type = FieldType::Text;
  f.text = std::string_view(text.data(), N);
  return f;
}

}  // namespace

FieldValue fieldValue(const OrbitRecord& r, std::size_t index) noexcept {
  // A reader for each field: the value of its row's member.
  static constexpr auto kReaders = []<std::size_t... i>(std::index_sequence<i...>) {
    return std::array<FieldValue (*)(const OrbitRecord&), kFieldCount>{
        [](const OrbitRecord& record) { return valueOf(record.*std::get<i>(kOrbitRecordMembers)); }...};
  }(std::make_index_sequence<kFieldCount>{});
  return kReaders[index < kFieldCount ? index : kFieldCount - 1](r);
}

bool sameBits(const FieldValue& a, const FieldValue& b) noexcept {
  switch (a.type) {
    case FieldType::Int16: return a.integer == b.integer;
    case FieldType::Text: return a.text == b.text;
    case FieldType::Double: return std::bit_cast<std::uint64_t>(a.number) == std::bit_cast<std::uint64_t>(b.number);
    case FieldType::Single: return std::bit_cast<std::uint32_t>(a.single) == std::bit_cast<std::uint32_t>(b.single);
  }
  return false;
}

}  // namespace orbitrax::atrtool
