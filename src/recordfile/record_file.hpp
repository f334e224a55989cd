// OrbitRecordFile: the .atr destination, records only; record n occupies the
// 101 bytes from (n-1)*101.
//
// All file calls go through a FileApi, so the rules are testable with a fake.
// Every failure raises orbitrax::Failure (kind from errno unless stated).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/file_api.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax {

// The name refusals of openRecordFile, on the capitalised name: fails when the
// name holds a byte below 0x20, '"', '+', ',', ';', '<', '=', '>', '[', ']',
// '|', '*', '?', or a ':' anywhere but as the second byte (BadFileName); or
// when its first four bytes are a device word (KYBD SCRN CONS COM1 COM2 LPT1
// LPT2 LPT3 PIPE, any case) and its fifth is ':' (DeviceUnavailable; tested
// first).
void refuseRecordFileName(std::string_view capitalisedName);

// Which of those refusals a name meets, and where: the device word (at 0),
// or else the first refused byte.
struct NameRefusal {
  enum class Reason : std::uint8_t { None, DeviceWord, RefusedByte };
  Reason reason = Reason::None;
  std::size_t position = 0;  // the refused byte's index
};
NameRefusal findRecordFileNameRefusal(std::string_view capitalisedName) noexcept;

// The most records a file holds: the last one starts at byte offset
// (kMaxRecordCount - 1) * 101, the last offset that fits in 32 bits.
inline constexpr std::uint64_t kMaxRecordCount = 0xFFFFFFFFull / kOrbitRecordSize + 1;

// What openRecordFile asks about the file it has just opened, before it
// locks or cuts it: whether that file must not be written (it is one the
// run reads, or one its messages go to). Asked once, with the descriptor
// open; noexcept, so that nothing can slip past the closing of a refused
// file.
class OpenedFileCheck {
 public:
  virtual bool refuses(int fd) noexcept = 0;

 protected:
  ~OpenedFileCheck() = default;
};

class OrbitRecordFile {
 public:
  explicit OrbitRecordFile(FileApi& files) : files_(files) {}
  OrbitRecordFile(const OrbitRecordFile&) = delete;
  OrbitRecordFile& operator=(const OrbitRecordFile&) = delete;

  // The name refusals (on capitalisedPath), then open(typedPath,
  // O_RDWR|O_CREAT|O_CLOEXEC|O_NOCTTY, 0666); when that is refused with
  // EACCES/EPERM, open(typedPath, O_WRONLY|O_CLOEXEC|O_NOCTTY) of the
  // existing file (no read-only fallback). Then check, when given, is asked
  // about the file opened: a refusal closes it untouched and raises
  // AccessDenied (FileOperation::Stat, no errno). The question is put to
  // the open descriptor, not to the name, so that a rename between any
  // earlier test of the name and the opening cannot turn the file cut into
  // another one. Then it is locked
  // (FileApi::lockExclusive): when another open file holds the lock it is
  // closed untouched and FileLocked raised; a file system that cannot lock
  // at all (ENOLCK, EOPNOTSUPP, ...) leaves it unlocked. Then the file is cut
  // to length 0 at once; a failing ftruncate (a FIFO, a device) closes it
  // and fails.
  // nextRecordNumber is 1 afterwards. A directory fails (EISDIR).
  void openRecordFile(const std::string& typedPath, std::string_view capitalisedPath,
                      OpenedFileCheck* check = nullptr);

  // Writes the encoded record with one pwrite at (n-1)*101, n being
  // nextRecordNumber, then n grows by 1. When (n-1)*101 does not fit in 32
  // bits (unsigned) it raises BadRecordNumber and writes nothing. When the
  // write fails or is short, the file is cut back to (n-1)*101, closed, and
  // the failure raised: the errno's kind, DiskFull for a short write.
  // Defined here, with its failures out of line, so that the run's loop
  // holds it whole and the write call returns straight into the loop.
  void writeNextRecord(const OrbitRecord& record) {
    const std::uint64_t offset = (nextRecordNumber_ - 1) * kOrbitRecordSize;
    if (nextRecordNumber_ == 0 || offset > 0xFFFFFFFFull) [[unlikely]] refuseRecordNumber();
    EncodedRecord bytes;
    encodeRecord(record, bytes);
    const ssize_t n = files_.pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n != static_cast<ssize_t>(bytes.size())) [[unlikely]] failWrite(n, offset);
    ++nextRecordNumber_;
  }

  // Closes the file; the file counts as closed afterwards even when close
  // reports an error, which then raises.
  void closeRecordFile();

  bool isOpen() const noexcept { return fd_ >= 0; }
  std::uint64_t nextRecordNumber() const noexcept { return nextRecordNumber_; }

 private:
  // writeNextRecord's failures: the record number past the last, and a
  // write that failed (n < 0, errno still the write's) or fell short.
  [[noreturn, gnu::cold, gnu::noinline]] static void refuseRecordNumber();
  [[noreturn, gnu::cold, gnu::noinline]] void failWrite(ssize_t n, std::uint64_t offset);

  FileApi& files_;
  int fd_ = -1;
  std::uint64_t nextRecordNumber_ = 1;
};

}  // namespace orbitrax
