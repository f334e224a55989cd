// Which backend of the arithmetic model (extended.hpp) this build uses.
//
// The choice is made when the build is configured (ORBITRAX_ARITHMETIC =
// auto, x87 or soft; the conversion library's CMakeLists.txt resolves auto)
// and reaches every target that links the conversion library as the
// definition ORBITRAX_ARITHMETIC_X87=1 or ORBITRAX_ARITHMETIC_SOFT=1, never
// both. kArithmeticBackend is its name, as the configure step prints it.
#pragma once

#include <string_view>

#if !defined(ORBITRAX_ARITHMETIC_X87)
#define ORBITRAX_ARITHMETIC_X87 0
#endif
#if !defined(ORBITRAX_ARITHMETIC_SOFT)
#define ORBITRAX_ARITHMETIC_SOFT 0
#endif
#if ORBITRAX_ARITHMETIC_X87 + ORBITRAX_ARITHMETIC_SOFT != 1
#error "no backend of the arithmetic model chosen: build through CMake, which sets ORBITRAX_ARITHMETIC_X87 or ORBITRAX_ARITHMETIC_SOFT"
#endif

namespace orbitrax {

inline constexpr std::string_view kArithmeticBackend = ORBITRAX_ARITHMETIC_X87 ? "x87" : "soft";
// What `orbitrax --version` says of it; the records are the same bytes with
// either.
inline constexpr std::string_view kArithmeticBackendDescription =
    ORBITRAX_ARITHMETIC_X87 ? "x87 extended precision" : "software extended precision";

}  // namespace orbitrax
