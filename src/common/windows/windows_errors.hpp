// Win32 error codes in the terms the file interface speaks (errno values),
// and the converter's English text for each errno value a Windows adapter
// sets.
#pragma once

namespace orbitrax {

// The errno value of a Windows adapter's refusal to open a reserved device
// name for writing (reserved_names.hpp); no C library's errno has this
// number.
inline constexpr int kReservedDeviceNameError = 4096;

// The errno value a Win32 error code stands for: the missing file or
// folder ENOENT, a refused access EACCES, a full medium ENOSPC, a cancelled
// call EINTR, and so on; EIO for any code without a closer match.
int errnoFromWindowsError(unsigned long error) noexcept;

// errno set from GetLastError(); returns -1, for the adapters' returns.
int failWithLastError() noexcept;

// The English text of an errno value, as the GNU C library words it, so
// that a diagnostic reads the same on Windows as on Linux; nullptr for a
// value without one.
const char* reasonTextOf(int errorNumber) noexcept;

}  // namespace orbitrax
