// LineReader: the source's lines.
//
// Contract, over the byte stream that the ByteSource delivers:
// - The data ends at the end of the stream or just before its first 0x1A,
//   whichever comes first; nothing from the first 0x1A on is ever read into a
//   line (nor is the stream read any further).
// - NUL bytes (0x00) are dropped wherever they stand; they belong to no line
//   and count in no length.
// - A line ends at CR (0x0D) or at LF (0x0A). After a CR one more byte is
//   looked at: an LF there is taken and dropped; anything else stays for the
//   next line. So CR LF, CR and LF each end one line; LF CR and CR CR end a
//   line and then an empty one. (NULs between the CR and the LF are dropped
//   first, so CR NUL LF is one line end.) The line end is no part of the line.
// - At the end of the data before a line end, the line is the bytes read so
//   far (line end EndOfData); this is not a failure.
// - The reader never holds a line whole: it keeps the first kKeptBytes (127)
//   bytes of a line, as far as any field of an asteroid line reaches, and
//   skips the rest while counting it, so memory stays flat for lines of any
//   length. lastLineLength() is the line's full length. A reader given a
//   kept buffer of its own keeps as many bytes as that holds instead (for a
//   look past the last field); the lines are the same. A line that lies in
//   the current chunk together with its line end and holds no NUL is given
//   as those bytes of the chunk, uncopied; any other line is copied into
//   the kept buffer. Either way the bytes stay valid until the next call of
//   readSourceLine or sourceAtEnd.
// - So the lines re-split the input: concatenating, for every line read, its
//   full bytes and its line end (CR, CR LF or LF; nothing for EndOfData)
//   gives the input up to its first 0x1A with every NUL removed.
//
// A read error raises orbitrax::Failure (from the ByteSource).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "lines/byte_source.hpp"

namespace orbitrax {

enum class LineEnd : std::uint8_t { Cr, CrLf, Lf, EndOfData };

class LineReader {
 public:
  static constexpr std::size_t kKeptBytes = 127;
  static constexpr std::size_t kDefaultChunkSize = 64 * 1024;

  // Reads in chunks of chunkSize bytes into a buffer of its own.
  explicit LineReader(ByteSource& source, std::size_t chunkSize = kDefaultChunkSize);
  // Reads in chunks of buffer.size() (> 0) bytes into `buffer`, which must
  // outlive the reader; allocates nothing.
  LineReader(ByteSource& source, std::span<std::uint8_t> buffer);
  // The same, keeping the first kept.size() (>= kKeptBytes) bytes of each
  // line in `kept`, which must outlive the reader.
  LineReader(ByteSource& source, std::span<std::uint8_t> buffer, std::span<char> kept);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // True exactly when no further byte of the data can be read (end of the
  // stream, or the next byte is 0x1A). Looks at the next byte without taking
  // it (may read the next chunk, and so raise).
  bool sourceAtEnd() {
    if (!ctrlZSeen_ && pos_ < len_ && chunk_[pos_] != 0x1A) return false;
    return sourceAtEndAfterChunk();
  }

  // Reads the next line; call only when sourceAtEnd() has just given false.
  // Returns its first min(127, lastLineLength()) bytes (or as many as the
  // kept buffer holds), valid until the next call of this or of
  // sourceAtEnd(). The line is empty (to be skipped) exactly when
  // lastLineLength() is 0.
  std::string_view readSourceLine();

  // Full length of the line last read, NULs not counted.
  std::uint64_t lastLineLength() const noexcept { return lastLength_; }
  // How the line last read ended.
  LineEnd lastLineEnd() const noexcept { return lastEnd_; }

  // The NUL bytes dropped so far, in every line read (a NUL between a CR
  // and its LF counts with the line the CR ends).
  std::uint64_t nulsDropped() const noexcept { return nuls_; }
  // Whether the data ended at a 0x1A; then the bytes of the current chunk
  // from that 0x1A on, which the reader has read from the stream but not
  // taken (what follows them is still in the stream).
  bool endedAtCtrlZ() const noexcept { return ctrlZSeen_; }
  std::span<const std::uint8_t> untakenBytes() const noexcept {
    return std::span<const std::uint8_t>(chunk_ + pos_, len_ - pos_);
  }

 private:
  // Makes at least one unread byte available; false at the end of the stream.
  bool fill();
  // sourceAtEnd() where the chunk is used up or its next byte is 0x1A.
  bool sourceAtEndAfterChunk();
  // The end of a line whose CR is the chunk's last byte or is followed by
  // a NUL.
  LineEnd lineEndAfterCrAcrossChunks();

  ByteSource& source_;
  std::vector<std::uint8_t> owned_;
  std::uint8_t* chunk_;
  std::size_t chunkSize_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool streamEnded_ = false;
  bool ctrlZSeen_ = false;
  std::array<char, kKeptBytes> ownKept_{};
  char* kept_ = ownKept_.data();
  std::size_t keep_ = kKeptBytes;  // bytes of a line kept in kept_
  std::uint64_t nuls_ = 0;
  std::uint64_t lastLength_ = 0;
  LineEnd lastEnd_ = LineEnd::EndOfData;
};

}  // namespace orbitrax
