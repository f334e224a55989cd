#include "common/version.hpp"

#ifndef ORBITRAX_VERSION
#error "ORBITRAX_VERSION must be the project's version (set by CMake)"
#endif

namespace orbitrax {

std::string_view projectVersion() noexcept { return ORBITRAX_VERSION; }

}  // namespace orbitrax
