// WindowsFileApi: FileApi on the Win32 file calls.
//
// Descriptors are this object's own: 0, 1 and 2 stand for the process's
// standard input, output and error handles (for read, isDirectory,
// isSameFile and sameFile; they are never closed here), and open() gives 3
// and up, each a handle from CreateFileA,
// until close(). The calls and what differs from POSIX:
//   open         CreateFileA with the name's bytes as given (the ANSI code
//                page, as the command line gives them); every other opener
//                may read, write and delete (FILE_SHARE_*), as on POSIX.
//                O_CREAT opens or creates (ordinary attributes); the mode
//                has no meaning. A name that names a device in every
//                folder (reserved_names.hpp) is refused for writing without
//                being opened: errno kReservedDeviceNameError. A directory
//                gives EISDIR (CreateFile refuses it as access denied).
//   read         ReadFile (standard input's handle for 0); the end of a
//                pipe's data reads as 0.
//   seek         SetFilePointerEx; ESPIPE for anything but a disk file.
//   pwrite       WriteFile at the offset of an OVERLAPPED.
//   ftruncate    SetFileInformationByHandle(FileEndOfFileInfo), which
//                leaves the file pointer where it is; EINVAL for anything
//                but a disk file.
//   lockExclusive  LockFileEx over every byte an offset can name, failing
//                at once: EWOULDBLOCK when another handle holds one. Windows
//                locks are mandatory: while a run holds its destination,
//                other programs cannot read or write it either.
//   isDirectory  the handle's attributes (FileBasicInfo); false for anything
//                but a disk file.
//   isSameFile   the volume's serial number and the file's identifier
//                (FileIdInfo, or the 64-bit index where that is not had),
//                of the open handle and of the path opened for its
//                attributes only: a name in other letters, an 8.3 short
//                name and a second hard link are the same file. A handle
//                that is no disk file (a console, a pipe) is never the file
//                at a path, and a path that names no file (missing, a name
//                Windows does not take, a device name, a pipe) is no file;
//                a device's path is never opened here.
//   sameFile     the same identities of two open handles; a handle that is
//                no disk file is the same only as itself.
// Reads of anything but a disk file, which can wait indefinitely, are
// CancellableCalls (console_control.hpp): a request to end fails them with
// EINTR.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <string_view>

#include "common/file_api.hpp"

namespace orbitrax {

class WindowsFileApi final : public FileApi {
 public:
  WindowsFileApi() noexcept = default;
  WindowsFileApi(const WindowsFileApi&) = delete;
  WindowsFileApi& operator=(const WindowsFileApi&) = delete;

  int open(const char* path, int flags, mode_t mode) override;
  ssize_t read(int fd, void* buffer, std::size_t count) override;
  off_t seek(int fd, off_t offset) override;
  ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override;
  int ftruncate(int fd, off_t length) override;
  int lockExclusive(int fd) override;
  int isDirectory(int fd, bool* isDirectory) override;
  int close(int fd) override;
  int isSameFile(int fd, const char* path, bool* same) override;
  int sameFile(int fdA, int fdB, bool* same) override;

  static constexpr int kFirstOpened = 3;
  static constexpr std::size_t kMaxOpen = 64;

 private:
  struct Slot {
    void* handle = nullptr;  // nullptr: free
    bool onDisk = false;     // a disk file: its calls never wait indefinitely
  };
  // The slot of an open descriptor, nullptr (errno EBADF) for any other.
  Slot* slotOf(int fd) noexcept;
  // The handle of fd: a standard handle for 0-2, an opened one from 3 on;
  // nullptr (errno EBADF) for none.
  void* handleOf(int fd) noexcept;
  std::array<Slot, kMaxOpen> slots_{};
};

// The whole of bytes written to a handle (a standard one, for the console
// and the diagnostics): 0, or the errno of the write that failed; EIO for a
// write that took nothing. Once a request to end has come no write starts
// (EINTR), and one to anything but a disk file is a CancellableCall.
int writeWhole(void* handle, std::string_view bytes) noexcept;

}  // namespace orbitrax
