#include "common/file_api.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orbitrax {

int PosixFileApi::open(const char* path, int flags, mode_t mode) {
  int fd;
  do fd = ::open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t PosixFileApi::read(int fd, void* buffer, std::size_t count) {
  ssize_t n;
  do n = ::read(fd, buffer, count);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t PosixFileApi::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  ssize_t n;
  do n = ::pwrite(fd, buffer, count, offset);
  while (n < 0 && errno == EINTR);
  return n;
}

int PosixFileApi::ftruncate(int fd, off_t length) {
  int r;
  do r = ::ftruncate(fd, length);
  while (r < 0 && errno == EINTR);
  return r;
}

int PosixFileApi::isDirectory(int fd, bool* isDirectory) {
  struct stat st;
  if (::fstat(fd, &st) < 0) return -1;
  *isDirectory = S_ISDIR(st.st_mode);
  return 0;
}

int PosixFileApi::isSameFile(int fd, const char* path, bool* same) {
  struct stat open;
  struct stat named;
  if (::fstat(fd, &open) < 0) return -1;
  if (::stat(path, &named) < 0) {
    if (errno != ENOENT) return -1;
    *same = false;
    return 0;
  }
  *same = open.st_dev == named.st_dev && open.st_ino == named.st_ino;
  return 0;
}

// close is not retried on EINTR: on Linux the descriptor is gone either way.
int PosixFileApi::close(int fd) { return ::close(fd); }

}  // namespace orbitrax
