// TextBuilder::appendSystemReason on Windows: the texts of
// windows_errors.hpp, those of the GNU C library for the same errno values.
#include "common/text_builder.hpp"
#include "common/windows/windows_errors.hpp"

namespace orbitrax {

TextBuilder& TextBuilder::appendSystemReason(int errorNumber) noexcept {
  if (const char* reason = reasonTextOf(errorNumber)) return append(std::string_view(reason));
  return append("Unknown error ").appendSignedDecimal(errorNumber);
}

}  // namespace orbitrax
