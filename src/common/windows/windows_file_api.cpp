#include "common/windows/windows_file_api.hpp"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "common/termination_signals.hpp"
#include "common/windows/console_control.hpp"
#include "common/windows/reserved_names.hpp"
#include "common/windows/windows_errors.hpp"

namespace orbitrax {
namespace {

static_assert(sizeof(off_t) == 8, "the offsets of the file interface reach 4 GiB: build with _FILE_OFFSET_BITS=64");

// The most one ReadFile or WriteFile is asked for (its count is 32 bits).
constexpr std::size_t kLargestCall = 1u << 30;

DWORD callSize(std::size_t count) noexcept { return static_cast<DWORD>(count < kLargestCall ? count : kLargestCall); }

int fail(int errorNumber) noexcept {
  errno = errorNumber;
  return -1;
}

// What identifies a file on its volume. A volume serial number of 0 is
// none known (Wine gives it for a handle it made of an inherited Unix
// descriptor, standard output redirected by a POSIX shell): the
// identifiers alone decide then, so that two files of other volumes with
// the same identifier count as one, which refuses a run rather than let it
// write into its own source or destination.
struct FileIdentity {
  ULONGLONG volume = 0;
  unsigned char id[16] = {};
  bool operator==(const FileIdentity& other) const noexcept {
    const bool volumesAgree = volume == other.volume || volume == 0 || other.volume == 0;
    return volumesAgree && std::memcmp(id, other.id, sizeof id) == 0;
  }
};

bool identityById(HANDLE h, FileIdentity* out) noexcept {
  FILE_ID_INFO info;
  if (!GetFileInformationByHandleEx(h, FileIdInfo, &info, sizeof info)) return false;
  out->volume = info.VolumeSerialNumber;
  static_assert(sizeof info.FileId.Identifier == sizeof out->id);
  std::memcpy(out->id, info.FileId.Identifier, sizeof out->id);
  return true;
}

bool identityByIndex(HANDLE h, FileIdentity* out) noexcept {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  out->volume = info.dwVolumeSerialNumber;
  const ULONGLONG index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  std::memcpy(out->id, &index, sizeof index);
  return true;
}

// Both files by the same measure: the 128-bit identifier (the only unique
// one on ReFS) where both volumes give it, the 64-bit index otherwise.
int compareIdentities(HANDLE a, HANDLE b, bool* same) noexcept {
  FileIdentity first;
  FileIdentity second;
  if (!(identityById(a, &first) && identityById(b, &second))) {
    first = FileIdentity{};
    second = FileIdentity{};
    if (!identityByIndex(a, &first) || !identityByIndex(b, &second)) return failWithLastError();
  }
  *same = first == second;
  return 0;
}

// The refusals of a path that mean no file is there to compare with.
bool namesNoFile(DWORD error) noexcept {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return true;
    default: return false;
  }
}

HANDLE asHandle(void* h) noexcept { return static_cast<HANDLE>(h); }

}  // namespace

WindowsFileApi::Slot* WindowsFileApi::slotOf(int fd) noexcept {
  if (fd < kFirstOpened || static_cast<std::size_t>(fd - kFirstOpened) >= kMaxOpen) {
    errno = EBADF;
    return nullptr;
  }
  Slot& slot = slots_[static_cast<std::size_t>(fd - kFirstOpened)];
  if (slot.handle == nullptr) {
    errno = EBADF;
    return nullptr;
  }
  return &slot;
}

void* WindowsFileApi::handleOf(int fd) noexcept {
  static constexpr DWORD kStandard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  if (fd >= 0 && fd < kFirstOpened) {
    const HANDLE h = GetStdHandle(kStandard[fd]);
    if (h != nullptr && h != INVALID_HANDLE_VALUE) return h;
    errno = EBADF;
    return nullptr;
  }
  Slot* slot = slotOf(fd);
  return slot != nullptr ? slot->handle : nullptr;
}

int WindowsFileApi::open(const char* path, int flags, mode_t) {
  const int access = flags & (O_RDONLY | O_WRONLY | O_RDWR);
  if (access != O_RDONLY && namesReservedDevice(path)) return fail(kReservedDeviceNameError);
  Slot* free = nullptr;
  for (Slot& slot : slots_)
    if (slot.handle == nullptr) {
      free = &slot;
      break;
    }
  if (free == nullptr) return fail(EMFILE);
  const DWORD desired = access == O_WRONLY ? GENERIC_WRITE : access == O_RDWR ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if ((flags & O_CREAT) != 0) {
    disposition = (flags & O_EXCL) != 0 ? CREATE_NEW : (flags & O_TRUNC) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
  } else if ((flags & O_TRUNC) != 0) {
    disposition = TRUNCATE_EXISTING;
  }
  const HANDLE h = CreateFileA(path, desired, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      const DWORD attributes = GetFileAttributesA(path);
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail(EISDIR);
    }
    return fail(errnoFromWindowsError(error));
  }
  *free = Slot{h, GetFileType(h) == FILE_TYPE_DISK};
  return kFirstOpened + static_cast<int>(free - slots_.data());
}

// Once a request to end has come, no further read starts (the run then ends
// without reading on); one that waits is cancelled.
ssize_t WindowsFileApi::read(int fd, void* buffer, std::size_t count) {
  const HANDLE h = asHandle(handleOf(fd));
  if (h == nullptr) return -1;
  const Slot* slot = fd >= kFirstOpened ? slotOf(fd) : nullptr;
  const bool onDisk = slot != nullptr ? slot->onDisk : GetFileType(h) == FILE_TYPE_DISK;
  DWORD got = 0;
  BOOL ok;
  DWORD error = ERROR_SUCCESS;
  if (onDisk) {
    if (caughtTerminationSignal() != 0) return fail(EINTR);
    ok = ReadFile(h, buffer, callSize(count), &got, nullptr);
    if (!ok) error = GetLastError();
  } else {
    const CancellableCall call;
    if (call.requested()) return fail(EINTR);
    ok = ReadFile(h, buffer, callSize(count), &got, nullptr);
    if (!ok) error = GetLastError();
  }
  if (!ok) {
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;  // the writer is gone: the end
    return fail(errnoFromWindowsError(error));
  }
  return static_cast<ssize_t>(got);
}

off_t WindowsFileApi::seek(int fd, off_t offset) {
  Slot* slot = slotOf(fd);
  if (slot == nullptr) return -1;
  if (!slot->onDisk) return fail(ESPIPE);
  LARGE_INTEGER to;
  to.QuadPart = offset;
  LARGE_INTEGER now;
  if (!SetFilePointerEx(asHandle(slot->handle), to, &now, FILE_BEGIN)) return failWithLastError();
  return static_cast<off_t>(now.QuadPart);
}

ssize_t WindowsFileApi::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  Slot* slot = slotOf(fd);
  if (slot == nullptr) return -1;
  if (offset < 0) return fail(EINVAL);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<ULONGLONG>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<ULONGLONG>(offset) >> 32);
  DWORD put = 0;
  BOOL ok;
  DWORD error = ERROR_SUCCESS;
  if (slot->onDisk) {
    ok = WriteFile(asHandle(slot->handle), buffer, callSize(count), &put, &at);
    if (!ok) error = GetLastError();
  } else {
    const CancellableCall call;
    if (call.requested()) return fail(EINTR);
    ok = WriteFile(asHandle(slot->handle), buffer, callSize(count), &put, &at);
    if (!ok) error = GetLastError();
  }
  if (!ok) return fail(errnoFromWindowsError(error));
  return static_cast<ssize_t>(put);
}

int WindowsFileApi::ftruncate(int fd, off_t length) {
  Slot* slot = slotOf(fd);
  if (slot == nullptr) return -1;
  if (length < 0 || !slot->onDisk) return fail(EINVAL);  // as POSIX has it for a pipe or a device
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = length;
  if (!SetFileInformationByHandle(asHandle(slot->handle), FileEndOfFileInfo, &end, sizeof end))
    return failWithLastError();
  return 0;
}

int WindowsFileApi::lockExclusive(int fd) {
  Slot* slot = slotOf(fd);
  if (slot == nullptr) return -1;
  OVERLAPPED fromTheStart{};
  if (LockFileEx(asHandle(slot->handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                 &fromTheStart))
    return 0;
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION) return fail(EWOULDBLOCK);
  return fail(errnoFromWindowsError(error));
}

int WindowsFileApi::isDirectory(int fd, bool* isDirectory) {
  const HANDLE h = asHandle(handleOf(fd));
  if (h == nullptr) return -1;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    *isDirectory = false;
    return 0;
  }
  // The attributes by FileBasicInfo, which Wine gives for a standard handle
  // made of an inherited Unix descriptor too (GetFileInformationByHandle
  // refuses those).
  FILE_BASIC_INFO info;
  if (!GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) return failWithLastError();
  *isDirectory = (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return 0;
}

int WindowsFileApi::close(int fd) {
  Slot* slot = slotOf(fd);
  if (slot == nullptr) return -1;
  const HANDLE h = asHandle(slot->handle);
  *slot = Slot{};
  if (!CloseHandle(h)) return failWithLastError();
  return 0;
}

int WindowsFileApi::isSameFile(int fd, const char* path, bool* same) {
  const HANDLE open = asHandle(handleOf(fd));
  if (open == nullptr) return -1;
  *same = false;
  if (GetFileType(open) != FILE_TYPE_DISK || namesReservedDevice(path) || namesDeviceNamespace(path)) return 0;
  const HANDLE named = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return namesNoFile(error) ? 0 : fail(errnoFromWindowsError(error));
  }
  const int compared = compareIdentities(open, named, same);
  const int e = errno;
  CloseHandle(named);
  errno = e;
  return compared;
}

int WindowsFileApi::sameFile(int fdA, int fdB, bool* same) {
  const HANDLE a = asHandle(handleOf(fdA));
  const HANDLE b = asHandle(handleOf(fdB));
  if (a == nullptr || b == nullptr) return -1;
  *same = a == b;
  if (*same || GetFileType(a) != FILE_TYPE_DISK || GetFileType(b) != FILE_TYPE_DISK) return 0;
  return compareIdentities(a, b, same);
}

int writeWhole(void* handle, std::string_view bytes) noexcept {
  const HANDLE h = asHandle(handle);
  const bool onDisk = GetFileType(h) == FILE_TYPE_DISK;
  while (!bytes.empty()) {
    DWORD put = 0;
    BOOL ok;
    DWORD error = ERROR_SUCCESS;
    if (onDisk) {
      if (caughtTerminationSignal() != 0) return EINTR;
      ok = WriteFile(h, bytes.data(), callSize(bytes.size()), &put, nullptr);
      if (!ok) error = GetLastError();
    } else {
      const CancellableCall call;
      if (call.requested()) return EINTR;
      ok = WriteFile(h, bytes.data(), callSize(bytes.size()), &put, nullptr);
      if (!ok) error = GetLastError();
    }
    if (!ok) return errnoFromWindowsError(error);
    if (put == 0) return EIO;
    bytes.remove_prefix(put);
  }
  return 0;
}

}  // namespace orbitrax
