// "1 record", "2 records": a count and its noun, plural unless the count is 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/text_builder.hpp"

namespace orbitrax::atrtool {

// TextBuilder::appendCounted as a string; the noun is a short word.
inline std::string counted(std::uint64_t n, std::string_view noun) {
  FixedText<96> text;
  text.builder().appendCounted(n, noun);
  return std::string(text.view());
}

}  // namespace orbitrax::atrtool
