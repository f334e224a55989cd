#include "atrtool/record_fields.hpp"

#include <bit>

namespace orbitrax::atrtool {
namespace {

FieldValue integerValue(std::int16_t v) {
  FieldValue f;
  f.type = FieldType::Int16;
  f.integer = v;
  return f;
}
FieldValue doubleValue(double v) {
  FieldValue f;
  f.type = FieldType::Double;
  f.number = v;
  return f;
}
FieldValue singleValue(float v) {
  FieldValue f;
  f.type = FieldType::Single;
  f.single = v;
  return f;
}
template <std::size_t N>
FieldValue textValue(const std::array<char, N>& text) {
  FieldValue f;
  f.type = FieldType::Text;
  f.text = std::string_view(text.data(), N);
  return f;
}

}  // namespace

FieldValue fieldValue(const OrbitRecord& r, std::size_t index) noexcept {
  switch (index) {
    case 0: return integerValue(r.isElliptic);
    case 1: return textValue(r.name);
    case 2: return doubleValue(r.perihelionDay);
    case 3: return integerValue(r.perihelionMonth);
    case 4: return integerValue(r.perihelionYear);
    case 5: return textValue(r.kindCode);
    case 6: return doubleValue(r.copiedDouble1);
    case 7: return doubleValue(r.copiedDouble2);
    case 8: return doubleValue(r.copiedDouble3);
    case 9: return doubleValue(r.perihelionDistance);
    case 10: return doubleValue(r.eccentricity);
    case 11: return doubleValue(r.periodYears);
    case 12: return integerValue(r.referenceYear);
    case 13: return singleValue(r.copiedSingle1);
    default: return singleValue(r.copiedSingle2);
  }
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
