#include <dlfcn.h>

#include "driver/fatal_report.hpp"

namespace orbitrax {

std::uintptr_t codeOffsetInModule(const void* address) noexcept {
  auto offset = reinterpret_cast<std::uintptr_t>(address);
  Dl_info info{};
  if (address != nullptr && ::dladdr(address, &info) != 0 && info.dli_fbase != nullptr)
    offset -= reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  return offset;
}

}  // namespace orbitrax
