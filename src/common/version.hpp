// The project's version, as the build was configured from project(VERSION):
// "MAJOR.MINOR.PATCH". Both programs print it for --version.
#pragma once

#include <string_view>

namespace orbitrax {

std::string_view projectVersion() noexcept;

}  // namespace orbitrax
