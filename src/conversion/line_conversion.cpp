#include "conversion/line_conversion.hpp"

#include <tuple>

#include "conversion/asteroid_columns.hpp"
#include "conversion/asteroid_fields.hpp"
#include "conversion/orbit_derivation.hpp"

namespace orbitrax {

static_assert(columnsOf(AsteroidField::name).width == std::tuple_size_v<decltype(OrbitRecord::name)>);

void convertLine(std::string_view line, OrbitRecord& record, LineValues& values) {
  assignFixedText(record.name, fieldText(line, columnsOf(AsteroidField::name)));
  readAsteroidFields(line, record, values);
  deriveOrbit(values, record);
  setConstantFields(record);
}

}  // namespace orbitrax
