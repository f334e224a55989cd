// RecordReader: the records of an .atr file, one at a time.
//
// Opens the file read-only through a FileApi and reads it in blocks of whole
// records (short reads, as from a pipe, are fine), so memory stays flat
// whatever the file's size. The path "-" is standard input, which the reader
// reads the same way but neither opens nor closes. next() gives the records
// in order; once it has given false, trailingBytes() holds what followed the
// last whole record (at most 100 bytes; empty when the size is a multiple
// of 101).
//
// Failures raise ToolError, the input named as shownInputName names it:
//   "PATH: cannot open: <reason>"  open fails, or PATH is a directory
//   "PATH: cannot read: <reason>"  a read fails (standard input that is a
//                                  directory, too)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_api.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax::atrtool {

class RecordReader {
 public:
  static constexpr std::size_t kRecordsPerBlock = 648;  // about 64 KiB
  static constexpr int kStandardInput = 0;

  RecordReader(FileApi& files, std::string path);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // The next whole record into out, or false at the end of the file.
  bool next(EncodedRecord& out);

  // Back before the first record, for another reading: false (and nothing
  // changed) for standard input, which is read once, and for a file that
  // cannot be read again from its start (a pipe, a FIFO).
  bool rewind();

  const std::string& path() const noexcept { return path_; }
  // The descriptor the records are read from.
  int descriptor() const noexcept { return fd_; }
  // Whole records given so far.
  std::uint64_t recordCount() const noexcept { return records_; }
  // After next() gave false: the bytes after the last whole record, which
  // start at byte offset recordCount() * 101.
  std::string_view trailingBytes() const noexcept;
  std::uint64_t trailingOffset() const noexcept { return records_ * kOrbitRecordSize; }

 private:
  // Reads until the block holds a whole record or the file ends.
  void fill();

  FileApi& files_;
  std::string path_;
  int fd_ = -1;
  bool owned_ = false;  // opened here, closed here
  std::vector<std::uint8_t> block_;
  std::size_t begin_ = 0;  // first unread byte in block_
  std::size_t end_ = 0;    // one past the last byte read into block_
  bool atEnd_ = false;
  std::uint64_t records_ = 0;
};

}  // namespace orbitrax::atrtool
