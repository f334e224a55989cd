// "1 record", "2 records": a count and its noun, plural unless the count is 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orbitrax::atrtool {

inline std::string counted(std::uint64_t n, std::string_view noun) {
  std::string text = std::to_string(n);
  text += ' ';
  text += noun;
  if (n != 1) text += 's';
  return text;
}

}  // namespace orbitrax::atrtool
