#include "conversion/asteroid_fields.hpp"

namespace orbitrax {

// Placeholder until the field reading lands.
void readAsteroidFields(std::string_view, OrbitRecord&, LineValues&) {}

}  // namespace orbitrax
