#include "atrtool/record_plausibility.hpp"

#include <cmath>

#include "atrtool/number_text.hpp"
#include "atrtool/record_fields.hpp"
#include "atrtool/text_escapes.hpp"

namespace orbitrax::atrtool {
namespace {

constexpr int kLastYearOfTruncatedDates = -4713;

std::string fieldIs(std::string_view field, std::string value, std::string_view expected) {
  std::string text(field);
  text += ' ';
  text += value;
  text += ", not ";
  text += expected;
  return text;
}

}  // namespace

std::optional<std::string> implausibility(const OrbitRecord& r) {
  const std::string_view kindCode(r.kindCode.data(), r.kindCode.size());
  if (kindCode != kKindCode) {
    std::string value = "\"";
    appendTableText(value, kindCode, NameEncoding::Utf8, true);
    return fieldIs("kindCode", value + '"', "\"T\"");
  }
  if (r.referenceYear != kReferenceYear) return fieldIs("referenceYear", std::to_string(r.referenceYear), "2000");
  const bool truncated = r.perihelionYear <= kLastYearOfTruncatedDates;
  if (r.perihelionMonth > 12 || r.perihelionMonth < (truncated ? -8 : 1))
    return fieldIs("perihelionMonth", std::to_string(r.perihelionMonth),
                   truncated ? "from -8 to 12 (a year before -4712)" : "from 1 to 12");
  if (r.isElliptic != 0 && r.isElliptic != 1) return fieldIs("isElliptic", std::to_string(r.isElliptic), "0 or 1");
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    const FieldValue v = fieldValue(r, i);
    if (v.type == FieldType::Double && !std::isfinite(v.number))
      return fieldIs(kRecordFields[i].name, doubleText(v.number), "a finite number");
    if (v.type == FieldType::Single && !std::isfinite(v.single))
      return fieldIs(kRecordFields[i].name, singleText(v.single), "a finite number");
  }
  return std::nullopt;
}

}  // namespace orbitrax::atrtool
