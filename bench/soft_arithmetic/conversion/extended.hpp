// Stands in for src/conversion/extended.hpp in the bench-only build of the
// conversion over the software arithmetic (bench/CMakeLists.txt puts this
// folder ahead of src/ on the include path of those targets only): the
// model's name is the software backend.
#pragma once

#include "conversion/extended_soft.hpp"

namespace orbitrax {
using Extended = soft::Extended;
}  // namespace orbitrax
