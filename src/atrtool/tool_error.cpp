#include "atrtool/tool_error.hpp"

#include <cstring>

#include "atrtool/text_escapes.hpp"

namespace orbitrax::atrtool {

void raiseToolError(std::string message) { throw ToolError{std::move(message)}; }

void raiseSystemError(std::string message, int errorNumber) {
  message += ": ";
  message += std::strerror(errorNumber);
  raiseToolError(std::move(message));
}

void raiseFileError(std::string_view path, std::string_view what, int errorNumber) {
  std::string message = shownInputName(path);
  message += ": ";
  message += what;
  raiseSystemError(std::move(message), errorNumber);
}

}  // namespace orbitrax::atrtool
