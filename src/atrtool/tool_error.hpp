// The failure of an atrtool command: raised where it happens, caught once by
// the command, which writes "atrtool: " + message on standard error and ends
// with the command's failure status. The message names the file and the
// system's reason ("D.ATR: cannot open: No such file or directory"); a
// name in it is shown as every name atrtool prints (text_escapes.hpp).
#pragma once

#include <string>
#include <string_view>

namespace orbitrax::atrtool {

struct ToolError {
  std::string message;
};

[[noreturn]] void raiseToolError(std::string message);

// message + ": " + the text of errno value errorNumber.
[[noreturn]] void raiseSystemError(std::string message, int errorNumber);

// The failure of a call on an input: the path as inputs are named
// (shownInputName), ": ", what was being done, ": " and the reason
// ("D.ATR: cannot open: No such file or directory").
[[noreturn]] void raiseFileError(std::string_view path, std::string_view what, int errorNumber);

}  // namespace orbitrax::atrtool
