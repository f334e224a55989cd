// The few file calls the converter makes, behind one small interface so
// that the record file and the run sequence can be tested with a fake.
//
// The interface speaks POSIX: open(2) flags, descriptors, errno values.
// Every member has the POSIX call's contract: on failure it returns -1 and
// sets errno; it never throws. Each platform's adapter maps its own calls
// onto it: PosixFileApi (common/posix/posix_file_api.hpp) and
// WindowsFileApi (common/windows/windows_file_api.hpp).
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>

// Open flags that ask for nothing where the C library lacks them (Windows:
// no handle is inherited unless asked for, and no file becomes a
// controlling terminal).
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif

namespace orbitrax {

class FileApi {
 public:
  virtual ~FileApi() = default;
  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
  // lseek(fd, offset, SEEK_SET): the new offset, or -1 (ESPIPE for a pipe,
  // a FIFO or a terminal).
  virtual off_t seek(int fd, off_t offset) = 0;
  virtual ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  // flock(fd, LOCK_EX | LOCK_NB): an exclusive advisory lock on the whole
  // file, held by this open file (not by the process) until it is closed.
  // EWOULDBLOCK: another open file holds one.
  virtual int lockExclusive(int fd) = 0;
  // 0 and *isDirectory set, or -1 with errno (fstat).
  virtual int isDirectory(int fd, bool* isDirectory) = 0;
  virtual int close(int fd) = 0;
  // 0 and *same set (false when nothing exists at path), or -1 with errno:
  // whether path names the file open as fd (the same file through another
  // spelling, a link or a symbolic link).
  virtual int isSameFile(int fd, const char* path, bool* same) = 0;
  // 0 and *same set, or -1 with errno (EBADF: either is no open
  // descriptor): whether the two descriptors are open on one file, by its
  // identity (device and inode; how it was reached does not matter). Two
  // opens of one file are the same; a descriptor is the same as itself.
  virtual int sameFile(int fdA, int fdB, bool* same) = 0;
};

}  // namespace orbitrax

// The adapter of the platform the build is for, seen wherever the interface
// is: GCC then calls its inline members speculatively in place of the
// virtual call (the record write in the run's loop calls pwrite itself).
#ifdef _WIN32
#include "common/windows/windows_file_api.hpp"
#else
#include "common/posix/posix_file_api.hpp"
#endif
