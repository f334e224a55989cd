// The whole run.
#pragma once

#include <string_view>

#include "common/file_api.hpp"
#include "driver/console.hpp"

namespace orbitrax {

// Exit statuses.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;  // ReadWriteRoute and the fatal report
inline constexpr int kExitUsage = 2;    // every run that ends with the usage text

// The whole run on the process: ignores SIGPIPE and SIGXFSZ, joins argv[1..]
// with single blanks and runs runConversion on fd 0/1 and the real file
// system. Returns the exit status.
int runOrbitrax(int argc, char** argv);

// The run sequence on given platform pieces; returns the exit status.
int runConversion(std::string_view commandTail, Console& console, Terminal& terminal,
                  FileApi& files);

}  // namespace orbitrax
