// The failure of an atrtool command: raised where it happens, caught once by
// the command, which writes "atrtool: " + message on standard error and ends
// with the command's failure status. The message names the file and the
// system's reason ("D.ATR: cannot open: No such file or directory").
#pragma once

#include <string>

namespace orbitrax::atrtool {

struct ToolError {
  std::string message;
};

[[noreturn]] void raiseToolError(std::string message);

// message + ": " + the text of errno value errorNumber.
[[noreturn]] void raiseSystemError(std::string message, int errorNumber);

}  // namespace orbitrax::atrtool
