// The working values of the line being converted: read from its columns by
// readAsteroidFields and used by the orbit derivation. Not part of the
// record. Every accepted line sets all of them anew.
//
// They live as long as the run, and so does the memo of the repeating
// fields' texts and of the epoch's Julian Day (field_memo.hpp) that they
// carry along: it saves parsing a text and computing a Julian Day again and
// never changes a value, so it may change where the values are only read
// (mutable).
#pragma once

#include "conversion/field_memo.hpp"

namespace orbitrax {

struct LineValues {
  float epochYear = 0.0f;
  float epochMonth = 0.0f;
  float epochDay = 0.0f;
  double meanAnomaly = 0.0;
  double semiMajorAxis = 0.0;
  mutable FieldMemo memo;
};

}  // namespace orbitrax
