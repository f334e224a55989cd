#include "conversion/arithmetic_backend.hpp"

#ifndef ORBITRAX_ARITHMETIC_BACKEND
#error "ORBITRAX_ARITHMETIC_BACKEND must name the arithmetic backend (set by CMake)"
#endif

namespace orbitrax {
namespace {

struct Backend {
  std::string_view name;
  std::string_view description;
};
constexpr Backend kBackends[] = {
    {"x87", "x87 extended precision"},
    {"soft", "software extended precision"},
};

constexpr std::string_view descriptionOf(std::string_view name) {
  for (const Backend& backend : kBackends)
    if (backend.name == name) return backend.description;
  return {};
}

constexpr std::string_view kDescription = descriptionOf(ORBITRAX_ARITHMETIC_BACKEND);
static_assert(!kDescription.empty(), "ORBITRAX_ARITHMETIC_BACKEND names no backend of the table");

}  // namespace

std::string_view arithmeticBackendName() noexcept { return ORBITRAX_ARITHMETIC_BACKEND; }
std::string_view arithmeticBackendDescription() noexcept { return kDescription; }

}  // namespace orbitrax
