// Which backend of the arithmetic model this build computes with, for
// `orbitrax --version`. The build chooses it (ORBITRAX_ARITHMETIC_BACKEND in
// src/conversion/CMakeLists.txt); the records are the same bytes with
// either.
//
//   name         description
//   "x87"        "x87 extended precision"       the x87 unit's long double
//   "soft"       "software extended precision"  the same format in integer
//                                               arithmetic
#pragma once

#include <string_view>

namespace orbitrax {

std::string_view arithmeticBackendName() noexcept;
std::string_view arithmeticBackendDescription() noexcept;

}  // namespace orbitrax
