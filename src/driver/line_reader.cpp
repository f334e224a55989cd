#include "driver/line_reader.hpp"

namespace orbitrax {
namespace {
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kCtrlZ = 0x1A;
}  // namespace

LineReader::LineReader(ByteSource& source, std::size_t chunkSize)
    : source_(source), chunk_(chunkSize == 0 ? 1 : chunkSize) {
  kept_.reserve(kKeptBytes);
}

bool LineReader::fill() {
  if (pos_ < len_) return true;
  if (streamEnded_) return false;
  pos_ = 0;
  len_ = source_.readSome(chunk_.data(), chunk_.size());
  if (len_ == 0) streamEnded_ = true;
  return len_ != 0;
}

bool LineReader::sourceAtEnd() {
  if (ctrlZSeen_) return true;
  if (!fill()) return true;
  if (chunk_[pos_] == kCtrlZ) {
    ctrlZSeen_ = true;
    return true;
  }
  return false;
}

std::string_view LineReader::readSourceLine() {
  kept_.clear();
  std::uint64_t length = 0;
  LineEnd end = LineEnd::EndOfData;
  bool afterCr = false;
  while (!ctrlZSeen_ && fill()) {
    const std::uint8_t* p = chunk_.data() + pos_;
    const std::uint8_t* const stop = chunk_.data() + len_;
    if (afterCr) {
      // The byte after a line-ending CR (NULs already dropped).
      if (*p == kNul) {
        ++pos_;
        continue;
      }
      if (*p == kLf) {
        ++pos_;
        end = LineEnd::CrLf;
      }
      break;
    }
    bool lineEnded = false;
    while (p != stop) {
      const std::uint8_t c = *p;
      if (c == kCtrlZ) {
        ctrlZSeen_ = true;
        break;
      }
      ++p;
      if (c == kCr) {
        afterCr = true;
        end = LineEnd::Cr;
        break;
      }
      if (c == kLf) {
        end = LineEnd::Lf;
        lineEnded = true;
        break;
      }
      if (c == kNul) continue;
      if (kept_.size() < kKeptBytes) kept_.push_back(static_cast<char>(c));
      ++length;
    }
    pos_ = static_cast<std::size_t>(p - chunk_.data());
    if (lineEnded) break;
  }
  lastLength_ = length;
  lastEnd_ = end;
  return kept_;
}

}  // namespace orbitrax
