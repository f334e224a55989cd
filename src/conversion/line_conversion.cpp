#include "conversion/line_conversion.hpp"

#include "conversion/asteroid_fields.hpp"
#include "conversion/orbit_derivation.hpp"

namespace orbitrax {

void convertLine(std::string_view line, OrbitRecord& record, LineValues& values) {
  assignFixedText(record.name, line.substr(0, 28));
  readAsteroidFields(line, record, values);
  deriveOrbit(values, record);
  assignFixedText(record.kindCode, "T");
  record.referenceYear = 2000;
}

}  // namespace orbitrax
