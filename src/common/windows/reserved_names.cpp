#include "common/windows/reserved_names.hpp"

#include <windows.h>

#include <array>

namespace orbitrax {
namespace {

wchar_t upper(wchar_t c) noexcept { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - (L'a' - L'A')) : c; }

bool equalIgnoringCase(std::wstring_view a, std::wstring_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

bool isSeparator(char c) noexcept { return c == '\\' || c == '/'; }

char upperByte(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upperByte(a[i]) != upperByte(b[i])) return false;
  return true;
}

bool isPortNumber(wchar_t c) noexcept {
  return (c >= L'1' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
}

}  // namespace

bool namesReservedDevice(std::wstring_view path) noexcept {
  const std::size_t separator = path.find_last_of(L"\\/");
  std::wstring_view name = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
  if (separator == std::wstring_view::npos && name.size() >= 2 && name[1] == L':') name.remove_prefix(2);
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
  static constexpr std::array<std::wstring_view, 6> kWords = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (auto word : kWords)
    if (equalIgnoringCase(name, word)) return true;
  return name.size() == 4 && isPortNumber(name[3]) &&
         (equalIgnoringCase(name.substr(0, 3), L"COM") || equalIgnoringCase(name.substr(0, 3), L"LPT"));
}

// The longest path Windows takes (with the \\?\ prefix), so that no path
// is too long to be tested; on the stack, since opening allocates nothing.
bool namesReservedDevice(const char* path) noexcept {
  std::array<wchar_t, 32768> wide;
  const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), static_cast<int>(wide.size()));
  if (n <= 0) return false;
  return namesReservedDevice(std::wstring_view(wide.data(), static_cast<std::size_t>(n - 1)));
}

bool namesDeviceNamespace(std::string_view path) noexcept {
  if (path.size() < 3 || !isSeparator(path[0]) || !isSeparator(path[1])) return false;
  if ((path[2] == '.' || path[2] == '?') && path.size() >= 4 && isSeparator(path[3])) {
    if (path[2] == '.') return true;
    const std::string_view rest = path.substr(4);
    const bool drive = rest.size() >= 2 && rest[1] == ':';
    const bool unc = rest.size() >= 4 && equalIgnoringCase(rest.substr(0, 3), "UNC") && isSeparator(rest[3]);
    return !drive && !unc;
  }
  // \\server\share\...: the share names the pipes or the mailslots.
  std::size_t i = 2;
  while (i < path.size() && !isSeparator(path[i])) ++i;
  const std::size_t share = i + 1;
  std::size_t end = share;
  while (end < path.size() && !isSeparator(path[end])) ++end;
  if (share >= path.size()) return false;
  const std::string_view name = path.substr(share, end - share);
  return equalIgnoringCase(name, "PIPE") || equalIgnoringCase(name, "MAILSLOT");
}

}  // namespace orbitrax
