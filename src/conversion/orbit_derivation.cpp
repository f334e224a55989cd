#include "conversion/orbit_derivation.hpp"

namespace orbitrax {

// Placeholder until the orbit derivation lands.
void deriveOrbit(const LineValues&, OrbitRecord&) {}

}  // namespace orbitrax
