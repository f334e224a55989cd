// ByteLineReader: the line rules of lines/line_reader.hpp read one byte at a
// time, written from that contract alone, as the reference of the
// differential checks of LineReader (tests/lines, the fuzz target of the
// line reader, tests/proofs/prove_line_reader.cpp). It shares no code and
// no shape with LineReader's scan: every byte is looked at, once, by the
// rule that applies to it.
//
// The same interface as LineReader, each member with the meaning of
// LineReader's member of the same name. The source is read into a chunk the
// way the contract implies for any reader that reads no byte before it needs
// it: a read of chunkSize bytes whenever the chunk is used up and one more
// byte is needed, and none after the end of the stream or after the 0x1A
// that ends the data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "lines/byte_source.hpp"
#include "lines/line_reader.hpp"

namespace orbitrax::support {

class ByteLineReader {
 public:
  static constexpr std::size_t kKeptBytes = LineReader::kKeptBytes;
  static constexpr std::size_t kDefaultChunkSize = LineReader::kDefaultChunkSize;

  explicit ByteLineReader(ByteSource& source, std::size_t chunkSize = kDefaultChunkSize)
      : source_(source), owned_(chunkSize == 0 ? 1 : chunkSize), chunk_(owned_) {}
  ByteLineReader(ByteSource& source, std::span<std::uint8_t> buffer) : source_(source), chunk_(buffer) {}
  ByteLineReader(ByteSource& source, std::span<std::uint8_t> buffer, std::span<char> kept)
      : source_(source), chunk_(buffer) {
    if (kept.size() >= kKeptBytes) kept_ = kept;
  }
  ByteLineReader(const ByteLineReader&) = delete;
  ByteLineReader& operator=(const ByteLineReader&) = delete;

  bool sourceAtEnd() {
    if (ctrlZSeen_) return true;
    const int c = peek();
    if (c == kCtrlZ) ctrlZSeen_ = true;
    return c == kEndOfStream || c == kCtrlZ;
  }

  std::string_view readSourceLine() {
    std::size_t kept = 0;
    lastLength_ = 0;
    lastEnd_ = LineEnd::EndOfData;
    for (;;) {
      const int c = peek();
      if (c == kEndOfStream) break;
      if (c == kCtrlZ) {  // the data ends before it; it stays unread
        ctrlZSeen_ = true;
        break;
      }
      take();
      if (c == kNul) {  // dropped wherever it stands
        ++nuls_;
      } else if (c == kLf) {
        lastEnd_ = LineEnd::Lf;
        break;
      } else if (c == kCr) {
        lastEnd_ = lineEndAfterCr();
        break;
      } else {
        if (kept < kept_.size()) kept_[kept++] = static_cast<char>(c);
        ++lastLength_;
      }
    }
    return {kept_.data(), kept};
  }

  std::uint64_t lastLineLength() const noexcept { return lastLength_; }
  LineEnd lastLineEnd() const noexcept { return lastEnd_; }
  std::uint64_t nulsDropped() const noexcept { return nuls_; }
  bool endedAtCtrlZ() const noexcept { return ctrlZSeen_; }
  std::span<const std::uint8_t> untakenBytes() const noexcept { return chunk_.subspan(pos_, len_ - pos_); }

 private:
  static constexpr int kEndOfStream = -1;
  static constexpr int kNul = 0x00;
  static constexpr int kLf = 0x0A;
  static constexpr int kCr = 0x0D;
  static constexpr int kCtrlZ = 0x1A;

  // The byte after a line-ending CR decides: NULs before it are dropped, an
  // LF is taken with the CR, anything else (a 0x1A and the end of the
  // stream included) stays for what follows.
  LineEnd lineEndAfterCr() {
    for (;;) {
      const int c = peek();
      if (c == kNul) {
        take();
        ++nuls_;
      } else if (c == kLf) {
        take();
        return LineEnd::CrLf;
      } else {
        return LineEnd::Cr;
      }
    }
  }

  // The next byte of the stream, not taken; kEndOfStream at its end. Reads
  // the next chunk only when this one is used up.
  int peek() {
    if (pos_ == len_) {
      if (streamEnded_) return kEndOfStream;
      const std::size_t n = source_.readSome(chunk_.data(), chunk_.size());
      if (n == 0) {
        streamEnded_ = true;
        return kEndOfStream;
      }
      pos_ = 0;
      len_ = n;
    }
    return chunk_[pos_];
  }
  void take() { ++pos_; }

  ByteSource& source_;
  std::vector<std::uint8_t> owned_;
  std::span<std::uint8_t> chunk_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool streamEnded_ = false;
  bool ctrlZSeen_ = false;
  std::array<char, kKeptBytes> ownKept_{};
  std::span<char> kept_{ownKept_};
  std::uint64_t nuls_ = 0;
  std::uint64_t lastLength_ = 0;
  LineEnd lastEnd_ = LineEnd::EndOfData;
};

}  // namespace orbitrax::support
