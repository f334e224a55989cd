#include "recordfile/record_file.hpp"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "common/failure.hpp"

namespace orbitrax {
namespace {

bool isRefusedByte(unsigned char c) {
  if (c < 0x20) return true;
  switch (c) {
    case '"': case '+': case ',': case ';': case '<': case '=': case '>':
    case '[': case ']': case '|': case '*': case '?':
      return true;
    default:
      return false;
  }
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

}  // namespace

NameRefusal findRecordFileNameRefusal(std::string_view name) noexcept {
  // The device words first: their ':' in place 5 would also break the colon
  // rule, but a device is the more telling failure.
  static constexpr std::string_view kDeviceWords[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                      "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() >= 5 && name[4] == ':') {
    char head[4];
    for (std::size_t i = 0; i < 4; ++i) head[i] = upper(name[i]);
    for (auto word : kDeviceWords)
      if (std::string_view(head, 4) == word) return {NameRefusal::Reason::DeviceWord, 0};
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (isRefusedByte(c) || (c == ':' && i != 1)) return {NameRefusal::Reason::RefusedByte, i};
  }
  return {};
}

void refuseRecordFileName(std::string_view name) {
  switch (findRecordFileNameRefusal(name).reason) {
    case NameRefusal::Reason::None: return;
    case NameRefusal::Reason::DeviceWord: raiseFailure(FailureKind::DeviceUnavailable);
    case NameRefusal::Reason::RefusedByte: raiseFailure(FailureKind::BadFileName);
  }
}

void OrbitRecordFile::openRecordFile(const std::string& path, std::string_view capitalisedPath,
                                     OpenedFileCheck* check) {
  refuseRecordFileName(capitalisedPath);
  int fd = files_.open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    const int first = errno;
    if (first == EACCES || first == EPERM)
      fd = files_.open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) raiseSystemFailure(FileOperation::Open, first);
  }
  if (check != nullptr && check->refuses(fd)) {
    files_.close(fd);
    raiseFileFailure(FileOperation::Stat, FailureKind::AccessDenied);
  }
  // Before the cut: a second run on the same destination must neither cut
  // nor write it under the first.
  if (files_.lockExclusive(fd) < 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) {
    const int e = errno;
    files_.close(fd);
    raiseFileFailure(FileOperation::Lock, FailureKind::FileLocked, e);
  }
  if (files_.ftruncate(fd, 0) < 0) {
    const int e = errno;
    files_.close(fd);
    raiseSystemFailure(FileOperation::Truncate, e);
  }
  fd_ = fd;
  nextRecordNumber_ = 1;
}

static_assert((kMaxRecordCount - 1) * kOrbitRecordSize <= 0xFFFFFFFFull &&
              kMaxRecordCount * kOrbitRecordSize > 0xFFFFFFFFull);

void OrbitRecordFile::refuseRecordNumber() { raiseFileFailure(FileOperation::Write, FailureKind::BadRecordNumber); }

void OrbitRecordFile::failWrite(ssize_t n, std::uint64_t offset) {
  const int e = n < 0 ? errno : 0;
  const FailureKind kind = n < 0 ? failureKindFromErrno(e) : FailureKind::DiskFull;
  // The file never ends in a partial record. Errors of this clean-up are
  // not reported over the write's own failure.
  files_.ftruncate(fd_, static_cast<off_t>(offset));
  files_.close(fd_);
  fd_ = -1;
  raiseFileFailure(FileOperation::Write, kind, e);
}

void OrbitRecordFile::closeRecordFile() {
  const int fd = fd_;
  fd_ = -1;
  if (files_.close(fd) < 0) raiseSystemFailure(FileOperation::Close, errno);
}

}  // namespace orbitrax
