#include "common/windows/windows_process_api.hpp"

#include <windows.h>

#include <cstdlib>

namespace orbitrax {
namespace {

// The standard handle of descriptor 0, 1 or 2; nullptr for any other, or
// for a stream the process was started without.
HANDLE standardHandle(int fd) noexcept {
  static constexpr DWORD kStandard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  if (fd < 0 || fd > 2) return nullptr;
  const HANDLE h = GetStdHandle(kStandard[fd]);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

}  // namespace

bool WindowsProcessApi::isTerminal(int fd) {
  const HANDLE h = standardHandle(fd);
  DWORD mode = 0;
  return h != nullptr && GetConsoleMode(h, &mode) != 0;
}

bool WindowsProcessApi::terminalTakesEscapes(int fd) {
  const HANDLE h = standardHandle(fd);
  DWORD mode = 0;
  return h != nullptr && GetConsoleMode(h, &mode) != 0 && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

unsigned WindowsProcessApi::terminalColumns(int fd) {
  const HANDLE h = standardHandle(fd);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (h == nullptr || !GetConsoleScreenBufferInfo(h, &info)) return 0;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<unsigned>(columns) : 0;
}

bool WindowsProcessApi::isRegularFile(int fd) {
  const HANDLE h = standardHandle(fd);
  if (h == nullptr || GetFileType(h) != FILE_TYPE_DISK) return false;
  // FileBasicInfo, which Wine gives for a handle made of an inherited Unix
  // descriptor too (GetFileInformationByHandle refuses those).
  FILE_BASIC_INFO info;
  return GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info) &&
         (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> WindowsProcessApi::environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace orbitrax
