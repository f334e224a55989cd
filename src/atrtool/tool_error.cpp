#include "atrtool/tool_error.hpp"

#include <cstring>

namespace orbitrax::atrtool {

void raiseToolError(std::string message) { throw ToolError{std::move(message)}; }

void raiseSystemError(std::string message, int errorNumber) {
  message += ": ";
  message += std::strerror(errorNumber);
  raiseToolError(std::move(message));
}

}  // namespace orbitrax::atrtool
