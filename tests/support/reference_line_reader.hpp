// ReferenceLineReader: the line reader that LineReader's scan replaced,
// kept unchanged as the reference of the differential checks (the fuzz
// target, tests/lines, bench/prove_line_reader). The same contract as
// LineReader (lines/line_reader.hpp), the same interface; it takes each
// stretch of content up to the next CR, LF, NUL or 0x1A in one pass of a
// 16-byte scan that tests all four bytes, and looks at the byte after a CR
// in a pass of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "lines/byte_source.hpp"
#include "lines/line_reader.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orbitrax::support {

using orbitrax::ByteSource;
using orbitrax::LineEnd;
using orbitrax::LineReader;

class ReferenceLineReader {
 public:
  // Each member as LineReader's of the same name.
  static constexpr std::size_t kKeptBytes = LineReader::kKeptBytes;
  static constexpr std::size_t kDefaultChunkSize = LineReader::kDefaultChunkSize;
  explicit ReferenceLineReader(ByteSource& source, std::size_t chunkSize = kDefaultChunkSize);
  ReferenceLineReader(ByteSource& source, std::span<std::uint8_t> buffer);
  ReferenceLineReader(ByteSource& source, std::span<std::uint8_t> buffer, std::span<char> kept);
  ReferenceLineReader(const ReferenceLineReader&) = delete;
  ReferenceLineReader& operator=(const ReferenceLineReader&) = delete;
  bool sourceAtEnd();
  std::string_view readSourceLine();
  std::uint64_t lastLineLength() const noexcept { return lastLength_; }
  LineEnd lastLineEnd() const noexcept { return lastEnd_; }
  std::uint64_t nulsDropped() const noexcept { return nuls_; }
  bool endedAtCtrlZ() const noexcept { return ctrlZSeen_; }
  std::span<const std::uint8_t> untakenBytes() const noexcept { return {chunk_ + pos_, len_ - pos_}; }

 private:
  bool fill();  // at least one unread byte; false at the end of the stream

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
  std::size_t keep_ = kKeptBytes;
  std::uint64_t nuls_ = 0;
  std::uint64_t lastLength_ = 0;
  LineEnd lastEnd_ = LineEnd::EndOfData;
};

namespace reference_detail {
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kCtrlZ = 0x1A;

inline bool isSpecial(std::uint8_t c) { return c == kCr || c == kLf || c == kNul || c == kCtrlZ; }

// The first byte in [p, stop) that is CR, LF, NUL or 0x1A, or stop. Every
// other byte is line content, so the stretch before it can be taken whole.
// SSE2 is part of every x86-64 processor: 16 bytes a step, the tail byte by
// byte; only bytes inside [p, stop) are ever loaded.
inline const std::uint8_t* findSpecial(const std::uint8_t* p, const std::uint8_t* stop) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  const __m128i nul = _mm_setzero_si128();
  const __m128i ctrlZ = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  while (stop - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, ctrlZ)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  while (p != stop && !isSpecial(*p)) ++p;
  return p;
}

}  // namespace reference_detail

inline ReferenceLineReader::ReferenceLineReader(ByteSource& source, std::size_t chunkSize)
    : source_(source), owned_(chunkSize == 0 ? 1 : chunkSize), chunk_(owned_.data()), chunkSize_(owned_.size()) {}

inline ReferenceLineReader::ReferenceLineReader(ByteSource& source, std::span<std::uint8_t> buffer)
    : source_(source), chunk_(buffer.data()), chunkSize_(buffer.size()) {}

inline ReferenceLineReader::ReferenceLineReader(ByteSource& source, std::span<std::uint8_t> buffer, std::span<char> kept)
    : source_(source), chunk_(buffer.data()), chunkSize_(buffer.size()) {
  if (kept.size() >= kKeptBytes) {
    kept_ = kept.data();
    keep_ = kept.size();
  }
}

inline bool ReferenceLineReader::fill() {
  if (pos_ < len_) return true;
  if (streamEnded_) return false;
  pos_ = 0;
  len_ = source_.readSome(chunk_, chunkSize_);
  if (len_ == 0) streamEnded_ = true;
  return len_ != 0;
}

inline bool ReferenceLineReader::sourceAtEnd() {
  if (ctrlZSeen_) return true;
  if (!fill()) return true;
  if (chunk_[pos_] == reference_detail::kCtrlZ) {
    ctrlZSeen_ = true;
    return true;
  }
  return false;
}

inline std::string_view ReferenceLineReader::readSourceLine() {
  const std::size_t keep = keep_;
  std::size_t kept = 0;  // bytes held in kept_, at most keep
  std::uint64_t length = 0;
  LineEnd end = LineEnd::EndOfData;
  bool afterCr = false;
  // Each pass takes one stretch of content bytes up to the next special byte
  // (or the chunk's end), then acts on that byte. Chunks are read exactly as
  // a byte-at-a-time reader would read them: only when the current one is
  // used up and another byte is needed.
  while (!ctrlZSeen_ && fill()) {
    const std::uint8_t* const base = chunk_;
    const std::uint8_t* p = base + pos_;
    if (afterCr) {
      // The byte after a line-ending CR (NULs already dropped).
      if (*p == reference_detail::kNul) {
        ++pos_;
        ++nuls_;
        continue;
      }
      if (*p == reference_detail::kLf) {
        ++pos_;
        end = LineEnd::CrLf;
      }
      break;
    }
    const std::uint8_t* const stop = base + len_;
    const std::uint8_t* const special = reference_detail::findSpecial(p, stop);
    const std::size_t run = static_cast<std::size_t>(special - p);
    if (kept < keep) {
      const std::size_t take = run < keep - kept ? run : keep - kept;
      std::memcpy(kept_ + kept, p, take);
      kept += take;
    }
    length += run;
    pos_ = static_cast<std::size_t>(special - base);
    if (special == stop) continue;
    const std::uint8_t c = *special;
    if (c == reference_detail::kCtrlZ) {  // left unread: the data ends before it
      ctrlZSeen_ = true;
      break;
    }
    ++pos_;
    if (c == reference_detail::kCr) {
      afterCr = true;
      end = LineEnd::Cr;
    } else if (c == reference_detail::kLf) {
      end = LineEnd::Lf;
      break;
    } else {  // a NUL is dropped and the line goes on
      ++nuls_;
    }
  }
  lastLength_ = length;
  lastEnd_ = end;
  return std::string_view(kept_, kept);
}


}  // namespace orbitrax::support
