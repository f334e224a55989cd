#include "common/posix/posix_file_api.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/posix/posix_signals.hpp"

namespace orbitrax {
namespace {

// An EINTR is retried unless it came with a terminating signal.
bool retry(bool failed) noexcept { return failed && errno == EINTR && caughtTerminationSignal() == 0; }

bool fitsTable(int fd, std::size_t limit) noexcept { return fd >= 0 && static_cast<std::size_t>(fd) < limit; }

}  // namespace

// A FIFO with no writer blocks here; see posix_signals.hpp for the
// one window that leaves.
int PosixFileApi::open(const char* path, int flags, mode_t mode) {
  int fd;
  do fd = ::open(path, flags, mode);
  while (retry(fd < 0));
  if (fitsTable(fd, kNotedDescriptors)) {
    noted_.set(static_cast<std::size_t>(fd));
    canBlock_.set(static_cast<std::size_t>(fd), descriptorCanBlock(fd));
  }
  return fd;
}

bool PosixFileApi::canBlock(int fd) const noexcept {
  if (fitsTable(fd, kNotedDescriptors) && noted_.test(static_cast<std::size_t>(fd)))
    return canBlock_.test(static_cast<std::size_t>(fd));
  return descriptorCanBlock(fd);
}

ssize_t PosixFileApi::read(int fd, void* buffer, std::size_t count) {
  return readUnlessTerminated(fd, buffer, count, canBlock(fd));
}

off_t PosixFileApi::seek(int fd, off_t offset) { return ::lseek(fd, offset, SEEK_SET); }

// The destination is a regular file (it could be cut to length 0): a write
// to it finishes even when a caught signal comes meanwhile.
ssize_t PosixFileApi::pwriteAfterFailure(int fd, const void* buffer, std::size_t count, off_t offset) noexcept {
  ssize_t n = -1;
  while (retry(n < 0)) n = ::pwrite(fd, buffer, count, offset);
  return n;
}

int PosixFileApi::ftruncate(int fd, off_t length) {
  int r;
  do r = ::ftruncate(fd, length);
  while (retry(r < 0));
  return r;
}

int PosixFileApi::lockExclusive(int fd) {
  int r;
  do r = ::flock(fd, LOCK_EX | LOCK_NB);
  while (retry(r < 0));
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

int PosixFileApi::sameFile(int fdA, int fdB, bool* same) {
  struct stat a;
  struct stat b;
  if (::fstat(fdA, &a) < 0 || ::fstat(fdB, &b) < 0) return -1;
  *same = a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  return 0;
}

// close is not retried on EINTR: on Linux the descriptor is gone either way.
int PosixFileApi::close(int fd) {
  if (fitsTable(fd, kNotedDescriptors)) noted_.reset(static_cast<std::size_t>(fd));
  return ::close(fd);
}

// A descriptor is closed when fcntl knows it not. /dev/null opens on the
// lowest free descriptor, which may be standard output's when that is
// closed too: it is then moved to its place and standard output closed
// again.
void openClosedStandardStreams() noexcept {
  struct Stream {
    int fd;
    int access;
  };
  for (const Stream stream : {Stream{STDIN_FILENO, O_RDONLY}, Stream{STDERR_FILENO, O_WRONLY}}) {
    if (::fcntl(stream.fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int fd = ::open("/dev/null", stream.access | O_NOCTTY);
    if (fd < 0 || fd == stream.fd) continue;
    ::dup2(fd, stream.fd);
    ::close(fd);
  }
}

}  // namespace orbitrax
