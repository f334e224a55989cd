#include "atrtool/number_text.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace orbitrax::atrtool {
namespace {

template <typename Float, typename Bits>
void appendFloatText(std::string& out, Float value) {
  if (std::isnan(value)) {
    static constexpr char kHex[] = "0123456789abcdef";
    const Bits bits = std::bit_cast<Bits>(value);
    out += "nan(0x";
    for (int shift = 8 * static_cast<int>(sizeof(Bits)) - 4; shift >= 0; shift -= 4)
      out += kHex[(bits >> shift) & 0xF];
    out += ')';
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  // The longest shortest form is 24 characters ("-2.2250738585072014e-308").
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace

void appendDoubleText(std::string& out, double value) { appendFloatText<double, std::uint64_t>(out, value); }
void appendSingleText(std::string& out, float value) { appendFloatText<float, std::uint32_t>(out, value); }

}  // namespace orbitrax::atrtool
