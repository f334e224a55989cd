// TextBuilder::appendSystemReason on POSIX: the C library's own text.
#include "common/text_builder.hpp"

#include <cstring>

namespace orbitrax {
namespace {

// strerror_r is the GNU one (a pointer, maybe not into the buffer) or the
// XSI one (0, text in the buffer); either is read here.
[[maybe_unused]] const char* reasonFrom(const char* gnu, const char*) noexcept { return gnu; }
[[maybe_unused]] const char* reasonFrom(int xsi, const char* buffer) noexcept { return xsi == 0 ? buffer : nullptr; }

}  // namespace

TextBuilder& TextBuilder::appendSystemReason(int errorNumber) noexcept {
  char buffer[128];
  buffer[0] = '\0';
  const char* reason = reasonFrom(::strerror_r(errorNumber, buffer, sizeof buffer), buffer);
  if (reason == nullptr || *reason == '\0') return append("error ").appendSignedDecimal(errorNumber);
  return append(std::string_view(reason));
}

}  // namespace orbitrax
