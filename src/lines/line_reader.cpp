#include "lines/line_reader.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orbitrax {
namespace {
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kCtrlZ = 0x1A;

inline bool isSpecial(std::uint8_t c) { return c == kCr || c == kLf || c == kNul || c == kCtrlZ; }

#if defined(__SSE2__)
// One bit for each byte of v that is CR, LF, NUL or 0x1A.
inline unsigned specialBits(__m128i v) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  const __m128i ctrlZ = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, ctrlZ)));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

// One bit for each byte of v that is at most 0x1A, the largest of the four
// special bytes (min(v, 0x1A) == v byte by byte): a superset of the special
// bytes in two operations instead of seven.
inline unsigned atMostCtrlZBits(__m128i v) {
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(kCtrlZ))), v)));
}
#endif

// The first byte in [p, stop) that is CR, LF, NUL or 0x1A, or stop. Every
// other byte is line content, so the stretch before it can be taken whole.
// Proof of the scan and of the reading it serves: the part lineReader of
// tests/proofs/prove_line_reader.cpp, which reads biased random inputs
// through random scripts of reads against a byte-at-a-time reader of the
// contract (tests/support/byte_line_reader.hpp), call by call; the suite
// runs a slice (LineReader.AnswersAsTheReference*).
// SSE2 is part of every x86-64 processor. 32 bytes a step go through the
// coarse test of atMostCtrlZBits, which text passes without a hit but for
// its line ends: the first byte it flags is looked at, and only when that
// is a tab or another control byte is the step tested exactly. Then one
// 16-byte step, then the last bytes one at a time; only bytes inside
// [p, stop) are ever loaded.
inline const std::uint8_t* findSpecial(const std::uint8_t* p, const std::uint8_t* stop) {
#if defined(__SSE2__)
  while (stop - p >= 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const unsigned coarse = atMostCtrlZBits(a) | atMostCtrlZBits(b) << 16;
    if (coarse != 0) {
      const std::uint8_t* const first = p + __builtin_ctz(coarse);
      if (isSpecial(*first)) return first;
      const unsigned bits = specialBits(a) | specialBits(b) << 16;
      if (bits != 0) return p + __builtin_ctz(bits);
    }
    p += 32;
  }
  if (stop - p >= 16) {
    const unsigned bits = specialBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    if (bits != 0) return p + __builtin_ctz(bits);
    p += 16;
  }
#endif
  while (p != stop && !isSpecial(*p)) ++p;
  return p;
}

}  // namespace

LineReader::LineReader(ByteSource& source, std::size_t chunkSize)
    : source_(source), owned_(chunkSize == 0 ? 1 : chunkSize), chunk_(owned_.data()), chunkSize_(owned_.size()) {}

LineReader::LineReader(ByteSource& source, std::span<std::uint8_t> buffer)
    : source_(source), chunk_(buffer.data()), chunkSize_(buffer.size()) {}

LineReader::LineReader(ByteSource& source, std::span<std::uint8_t> buffer, std::span<char> kept)
    : source_(source), chunk_(buffer.data()), chunkSize_(buffer.size()) {
  if (kept.size() >= kKeptBytes) {
    kept_ = kept.data();
    keep_ = kept.size();
  }
}

bool LineReader::fill() {
  if (pos_ < len_) return true;
  if (streamEnded_) return false;
  pos_ = 0;
  len_ = source_.readSome(chunk_, chunkSize_);
  if (len_ == 0) streamEnded_ = true;
  return len_ != 0;
}

bool LineReader::sourceAtEndAfterChunk() {
  if (ctrlZSeen_) return true;
  if (!fill()) return true;
  if (chunk_[pos_] == kCtrlZ) {
    ctrlZSeen_ = true;
    return true;
  }
  return false;
}

// The byte after a line-ending CR where it lies beyond the chunk or is a
// NUL: NULs are dropped (and counted) up to a byte that decides; an LF
// there is taken, anything else stays for the next line.
LineEnd LineReader::lineEndAfterCrAcrossChunks() {
  while (fill()) {
    const std::uint8_t c = chunk_[pos_];
    if (c == kNul) {
      ++pos_;
      ++nuls_;
      continue;
    }
    if (c == kLf) {
      ++pos_;
      return LineEnd::CrLf;
    }
    break;
  }
  return LineEnd::Cr;
}

std::string_view LineReader::readSourceLine() {
  const std::size_t keep = keep_;
  // A line that lies in the chunk with its line end and holds no NUL: its
  // bytes are the chunk's own, which stay as they are until the next call,
  // so the line is a view of them and nothing is copied.
  if (pos_ < len_) {
    const std::uint8_t* const p = chunk_ + pos_;
    const std::uint8_t* const stop = chunk_ + len_;
    const std::uint8_t* const special = findSpecial(p, stop);
    LineEnd end = LineEnd::EndOfData;
    std::size_t taken = 0;  // bytes of the line end; 0: the general path decides
    if (special != stop) {
      if (*special == kLf) {
        end = LineEnd::Lf;
        taken = 1;
      } else if (*special == kCr && stop - special >= 2 && special[1] != kNul) {
        end = special[1] == kLf ? LineEnd::CrLf : LineEnd::Cr;
        taken = special[1] == kLf ? 2 : 1;
      }
    }
    if (taken != 0) {
      const std::size_t run = static_cast<std::size_t>(special - p);
      pos_ = static_cast<std::size_t>(special - chunk_) + taken;
      lastLength_ = run;
      lastEnd_ = end;
      return std::string_view(reinterpret_cast<const char*>(p), run < keep ? run : keep);
    }
  }
  std::size_t kept = 0;  // bytes held in kept_, at most keep
  std::uint64_t length = 0;
  LineEnd end = LineEnd::EndOfData;
  // Each pass takes one stretch of content bytes up to the next special byte
  // (or the chunk's end), then acts on that byte. A line that lies in the
  // chunk with its line end takes one pass and no call but the copy.
  // Chunks are read exactly as a byte-at-a-time reader would read them:
  // only when the current one is used up and another byte is needed.
  while (pos_ < len_ || fill()) {
    const std::uint8_t* const base = chunk_;
    const std::uint8_t* const p = base + pos_;
    const std::uint8_t* const stop = base + len_;
    const std::uint8_t* const special = findSpecial(p, stop);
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
    if (c == kCtrlZ) {  // left unread: the data ends before it
      ctrlZSeen_ = true;
      break;
    }
    ++pos_;
    if (c == kLf) {
      end = LineEnd::Lf;
      break;
    }
    if (c == kCr) {
      if (pos_ < len_ && base[pos_] == kLf) {
        ++pos_;
        end = LineEnd::CrLf;
      } else if (pos_ < len_ && base[pos_] != kNul) {
        end = LineEnd::Cr;
      } else {
        end = lineEndAfterCrAcrossChunks();
      }
      break;
    }
    ++nuls_;  // a NUL is dropped and the line goes on
  }
  lastLength_ = length;
  lastEnd_ = end;
  return std::string_view(kept_, kept);
}

}  // namespace orbitrax
