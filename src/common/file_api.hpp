// The few POSIX file calls the converter makes, behind one small interface so
// that the record file and the run sequence can be tested with a fake.
//
// Every member has the POSIX call's contract: on failure it returns -1 and
// sets errno; it never throws. PosixFileApi forwards to the real calls
// (retrying EINTR where that is safe, and failing with EINTR instead once a
// terminating signal has been caught: see termination_signals.hpp).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <bitset>
#include <cstddef>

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

// Opens standard input and standard error on /dev/null when either is
// closed at the start, so that no file the process opens later becomes
// descriptor 0 or 2 (a destination that became descriptor 2 would get the
// lines meant for standard error). Standard output is left as it is: a
// closed one fails at its first write, before anything is opened. Call
// before anything else is opened.
void openClosedStandardStreams() noexcept;

class PosixFileApi final : public FileApi {
 public:
  int open(const char* path, int flags, mode_t mode) override;
  ssize_t read(int fd, void* buffer, std::size_t count) override;
  off_t seek(int fd, off_t offset) override;
  // Inline: a caller that knows the object's type makes the write call
  // itself, with no call of its own in between; the retries are out of line.
  ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override {
    const ssize_t n = ::pwrite(fd, buffer, count, offset);
    if (n < 0) [[unlikely]] return pwriteAfterFailure(fd, buffer, count, offset);
    return n;
  }
  int ftruncate(int fd, off_t length) override;
  int lockExclusive(int fd) override;
  int isDirectory(int fd, bool* isDirectory) override;
  int close(int fd) override;
  int isSameFile(int fd, const char* path, bool* same) override;
  int sameFile(int fdA, int fdB, bool* same) override;

 private:
  // Whether reads on a descriptor this object opened can block (a FIFO, a
  // terminal), noted once at opening; other descriptors are asked each time.
  static constexpr std::size_t kNotedDescriptors = 1024;
  bool canBlock(int fd) const noexcept;
  // pwrite's result after a first call that failed: errno as that call set
  // it, or the call again where it is retried.
  [[gnu::cold, gnu::noinline]] static ssize_t pwriteAfterFailure(int fd, const void* buffer, std::size_t count,
                                                                 off_t offset) noexcept;
  std::bitset<kNotedDescriptors> noted_;
  std::bitset<kNotedDescriptors> canBlock_;
};

}  // namespace orbitrax
