#include <windows.h>

#include "driver/fatal_report.hpp"

namespace orbitrax {

// A module's handle is the address it is loaded at.
std::uintptr_t codeOffsetInModule(const void* address) noexcept {
  auto offset = reinterpret_cast<std::uintptr_t>(address);
  HMODULE module = nullptr;
  if (address != nullptr &&
      GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCSTR>(address), &module) &&
      module != nullptr)
    offset -= reinterpret_cast<std::uintptr_t>(module);
  return offset;
}

}  // namespace orbitrax
