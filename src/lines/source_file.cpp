#include "lines/source_file.hpp"

#include <fcntl.h>

#include <cerrno>

#include "common/failure.hpp"

namespace orbitrax {

void SourceFile::open(const std::string& path) {
  const int fd = files_.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) raiseSystemFailure(FileOperation::Open, errno);
  bool directory = false;
  if (files_.isDirectory(fd, &directory) < 0 || directory) {
    const int e = directory ? EISDIR : errno;
    files_.close(fd);
    raiseSystemFailure(directory ? FileOperation::Open : FileOperation::Stat, e);
  }
  fd_ = fd;
  owned_ = true;
}

void SourceFile::readOpenDescriptor(int fd) {
  bool directory = false;
  if (files_.isDirectory(fd, &directory) < 0 || directory)
    raiseSystemFailure(directory ? FileOperation::Read : FileOperation::Stat, directory ? EISDIR : errno);
  fd_ = fd;
  owned_ = false;
}

std::size_t SourceFile::readSome(std::uint8_t* buffer, std::size_t count) {
  const ssize_t n = files_.read(fd_, buffer, count);
  if (n < 0) raiseSystemFailure(FileOperation::Read, errno);
  return static_cast<std::size_t>(n);
}

bool SourceFile::rewind() noexcept { return fd_ >= 0 && owned_ && files_.seek(fd_, 0) == 0; }

void SourceFile::close() {
  const int fd = fd_;
  fd_ = -1;
  if (owned_ && files_.close(fd) < 0) raiseSystemFailure(FileOperation::Close, errno);
}

void SourceFile::closeIgnoringErrors() noexcept {
  if (fd_ < 0) return;
  if (owned_) files_.close(fd_);
  fd_ = -1;
}

}  // namespace orbitrax
