#include "common/windows/windows_errors.hpp"

#include <windows.h>

#include <cerrno>

namespace orbitrax {
namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW-w64's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

}  // namespace

int errnoFromWindowsError(unsigned long error) noexcept {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME: return ENOENT;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_PRIVILEGE_NOT_HELD: return EPERM;
    case ERROR_SHARING_VIOLATION: return EBUSY;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case kDiskQuotaExceeded: return ENOSPC;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NEGATIVE_SEEK: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
    case ERROR_NOT_SUPPORTED: return EOPNOTSUPP;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_OPERATION_ABORTED: return EINTR;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST: return ENXIO;
    default: return EIO;
  }
}

int failWithLastError() noexcept {
  errno = errnoFromWindowsError(GetLastError());
  return -1;
}

const char* reasonTextOf(int errorNumber) noexcept {
  switch (errorNumber) {
    case ENOENT: return "No such file or directory";
    case ENOTDIR: return "Not a directory";
    case EISDIR: return "Is a directory";
    case EMFILE: return "Too many open files";
    case ENFILE: return "Too many open files in system";
    case EACCES: return "Permission denied";
    case EPERM: return "Operation not permitted";
    case EBUSY: return "Device or resource busy";
    case EROFS: return "Read-only file system";
    case EBADF: return "Bad file descriptor";
    case ENOMEM: return "Cannot allocate memory";
    case ENOSPC: return "No space left on device";
    case EFBIG: return "File too large";
    case EEXIST: return "File exists";
    case EINVAL: return "Invalid argument";
    case ENAMETOOLONG: return "File name too long";
    case ELOOP: return "Too many levels of symbolic links";
    case EOPNOTSUPP: return "Operation not supported";
    case EPIPE: return "Broken pipe";
    case EINTR: return "Interrupted system call";
    case ENXIO: return "No such device or address";
    case ENODEV: return "No such device";
    case ESPIPE: return "Illegal seek";
    case EAGAIN:
    case EWOULDBLOCK: return "Resource temporarily unavailable";
    case EIO: return "Input/output error";
    case kReservedDeviceNameError:
      return "CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 name devices on Windows, in any folder and "
             "with any extension";
    default: return nullptr;
  }
}

}  // namespace orbitrax
