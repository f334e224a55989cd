#include "atrtool/record_reader.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "atrtool/text_escapes.hpp"
#include "atrtool/tool_error.hpp"

namespace orbitrax::atrtool {

RecordReader::RecordReader(FileApi& files, std::string path)
    : files_(files), path_(std::move(path)), block_(kRecordsPerBlock * kOrbitRecordSize) {
  const bool standardInput = namesStandardInput(path_);
  const int fd = standardInput ? kStandardInput : files_.open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) raiseFileError(path_, "cannot open", errno);
  const std::string_view what = standardInput ? "cannot read" : "cannot open";
  bool directory = false;
  if (files_.isDirectory(fd, &directory) < 0 || directory) {
    const int e = directory ? EISDIR : errno;
    if (!standardInput) files_.close(fd);
    raiseFileError(path_, what, e);
  }
  fd_ = fd;
  owned_ = !standardInput;
}

RecordReader::~RecordReader() {
  // Read-only: a failing close loses nothing.
  if (owned_) files_.close(fd_);
}

bool RecordReader::rewind() {
  if (!owned_ || files_.seek(fd_, 0) != 0) return false;
  begin_ = 0;
  end_ = 0;
  atEnd_ = false;
  records_ = 0;
  return true;
}

void RecordReader::fill() {
  if (begin_ > 0) {
    std::memmove(block_.data(), block_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (!atEnd_ && end_ < kOrbitRecordSize) {
    const ssize_t n = files_.read(fd_, block_.data() + end_, block_.size() - end_);
    if (n < 0) raiseFileError(path_, "cannot read", errno);
    if (n == 0) atEnd_ = true;
    end_ += static_cast<std::size_t>(n);
  }
}

bool RecordReader::next(EncodedRecord& out) {
  if (end_ - begin_ < kOrbitRecordSize) fill();
  if (end_ - begin_ < kOrbitRecordSize) return false;
  std::memcpy(out.data(), block_.data() + begin_, kOrbitRecordSize);
  begin_ += kOrbitRecordSize;
  ++records_;
  return true;
}

std::string_view RecordReader::trailingBytes() const noexcept {
  return std::string_view(reinterpret_cast<const char*>(block_.data()) + begin_, end_ - begin_);
}

}  // namespace orbitrax::atrtool
