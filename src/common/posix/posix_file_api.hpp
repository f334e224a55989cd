// PosixFileApi: FileApi on the POSIX calls themselves, retrying EINTR where
// that is safe, and failing with EINTR instead once a terminating signal has
// been caught (see posix_signals.hpp).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <bitset>
#include <cstddef>

#include "common/file_api.hpp"

namespace orbitrax {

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
