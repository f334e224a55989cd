// Colour in what atrtool writes for people: the words "error" and "warning"
// of check, the two sides of diff. Off unless asked for or seen to be
// wanted, as GNU tools and the NO_COLOR convention (no-color.org) have it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/process_api.hpp"

namespace orbitrax::atrtool {

enum class ColorChoice : std::uint8_t { Auto, Always, Never };

// "auto", "always", "never"; nothing for any other word.
std::optional<ColorChoice> colorChoiceNamed(std::string_view name) noexcept;

// Whether to colour standard output (open as outFd): always, never, or for
// auto when standard output is a terminal that takes escape sequences,
// NO_COLOR is not set (or set to the empty text) and TERM is not "dumb". --color=always overrides
// NO_COLOR, as no-color.org asks of an explicit choice.
bool colorWanted(ColorChoice choice, ProcessApi& process, int outFd);

// The SGR sequences, those of gcc's diagnostics and GNU diff's lines.
inline constexpr std::string_view kErrorColor = "\x1B[1;31m";    // bold red
inline constexpr std::string_view kWarningColor = "\x1B[1;35m";  // bold magenta
inline constexpr std::string_view kFirstColor = "\x1B[31m";      // red: the first file's side
inline constexpr std::string_view kSecondColor = "\x1B[32m";     // green: the second file's
inline constexpr std::string_view kColorEnd = "\x1B[m";

// The text, between the colour and its end when on.
void appendColored(std::string& out, std::string_view text, std::string_view color, bool on);

}  // namespace orbitrax::atrtool
