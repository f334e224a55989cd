#include "support/windows/windows_process.hpp"

#ifndef ORBITRAX_BINARY
#error "ORBITRAX_BINARY must name the orbitrax executable"
#endif

namespace orbitrax::support {

std::string converterProgram() { return ORBITRAX_BINARY; }

}  // namespace orbitrax::support
