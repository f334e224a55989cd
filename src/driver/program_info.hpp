// `orbitrax --help` and `orbitrax --version`.
//
// Either is answered only when the command tail (the arguments joined with
// single blanks) is exactly that word, byte for byte. Every other tail is a
// conversion run's, unchanged: "--help x" names a source and a destination,
// "-h", "--HELP" and " --help" name a source alone. The answer comes before
// anything else, without the banner, and touches no file:
//
//   --help     helpText() on standard output, exit status 0
//   --version  versionText() on standard output, exit status 0:
//                orbitrax (ORBITRAX) 1.0.0
//                arithmetic: x87 extended precision
//
// Both texts are English with LF line ends, as the Unix tools write them;
// only a conversion's console is the fixed Italian text with CR LF. When
// standard output cannot be written, standard error gets
// "orbitrax: write error: REASON" and the exit status is 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/diagnostics.hpp"

namespace orbitrax {

enum class InfoRequest : std::uint8_t { None, Help, Version };

InfoRequest infoRequestOf(std::string_view commandTail) noexcept;

std::string_view helpText() noexcept;
std::string versionText();

// Writes the answer to outFd (a failure of it to diagnostics) and returns
// the exit status. request is Help or Version.
int answerInfoRequest(InfoRequest request, int outFd, Diagnostics& diagnostics);

}  // namespace orbitrax
