// The working values of the line being converted: read from its columns by
// readAsteroidFields and used by the orbit derivation. Not part of the
// record. Every accepted line sets all of them anew.
#pragma once

namespace orbitrax {

struct LineValues {
  float epochYear = 0.0f;
  float epochMonth = 0.0f;
  float epochDay = 0.0f;
  double meanAnomaly = 0.0;
  double semiMajorAxis = 0.0;
};

}  // namespace orbitrax
