// The Italian text of each failure kind, as the fatal report prints it.
#pragma once

#include <string_view>

#include "common/failure.hpp"

namespace orbitrax {

// Never empty; one fixed text per kind (see the table in failure_text.cpp).
std::string_view failureText(FailureKind kind) noexcept;

}  // namespace orbitrax
