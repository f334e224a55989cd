// The differential check of LineReader against ByteLineReader, the
// byte-at-a-time reader of its contract (byte_line_reader.hpp): both read
// the same bytes through the same kind of source, call by call, and
// every answer must be the same: sourceAtEnd(), the kept bytes, the full
// length, the line end, the NULs dropped, the 0x1A end and the bytes read
// but not taken, the reads asked of the source (how many, of what size,
// at which call) and a read error (its kind, at the same call). Shared by
// tests/lines, the fuzz target of the line reader and the long run of
// tests/proofs/prove_line_reader.cpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.hpp"
#include "lines/byte_source.hpp"
#include "lines/line_reader.hpp"
#include "support/byte_line_reader.hpp"

namespace orbitrax::support {

// xorshift64*: small, fast, and the same sequence everywhere.
class DifferentialRandom {
 public:
  explicit DifferentialRandom(std::uint64_t seed) : state_(seed | 1) {}
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// How the source hands out its bytes, the same for both readers.
struct ReadScript {
  std::size_t chunkSize = LineReader::kDefaultChunkSize;  // the reader's chunk
  std::size_t keptSize = LineReader::kKeptBytes;          // the reader's kept buffer
  std::size_t step = SIZE_MAX;  // at most this many bytes a read
  std::uint64_t shortReadSeed = 0;  // nonzero: each read gives 1 to its count at random
  std::size_t failAtRead = SIZE_MAX;  // this read (0 the first) raises DeviceIoError
};

// A source that follows a script and keeps a digest of every read asked of
// it: the count asked, the bytes given, in order.
class ScriptedByteSource final : public ByteSource {
 public:
  ScriptedByteSource(std::string_view bytes, const ReadScript& script)
      : bytes_(bytes), script_(script), random_(script.shortReadSeed) {}

  std::size_t readSome(std::uint8_t* buffer, std::size_t count) override {
    note(count);
    if (reads_++ == script_.failAtRead) raiseFailure(FailureKind::DeviceIoError);
    std::size_t n = bytes_.size() - pos_;
    if (n > count) n = count;
    if (n > script_.step) n = script_.step;
    if (script_.shortReadSeed != 0 && n > 1) n = 1 + random_.below(n);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    note(n);
    return n;
  }

  std::uint64_t digest() const noexcept { return digest_; }
  std::size_t reads() const noexcept { return reads_; }

 private:
  void note(std::size_t value) noexcept { digest_ = (digest_ ^ value) * 0x100000001B3ULL; }

  std::string_view bytes_;
  ReadScript script_;
  DifferentialRandom random_;
  std::size_t pos_ = 0;
  std::size_t reads_ = 0;
  std::uint64_t digest_ = 0xCBF29CE484222325ULL;
};

// One reader with its own source, chunk and kept buffer, and a step of it
// that records a raised failure instead of passing it on.
template <class Reader>
struct ReaderUnderTest {
  ReaderUnderTest(std::string_view bytes, const ReadScript& script)
      : source(bytes, script), chunk(script.chunkSize), kept(script.keptSize), reader(source, chunk, kept) {}

  // Runs step; true when it raised (the kind in `failure`).
  template <class Step>
  bool raises(Step&& step) {
    try {
      step();
      return false;
    } catch (const Failure& f) {
      failure = f.kind;
      return true;
    }
  }

  ScriptedByteSource source;
  std::vector<std::uint8_t> chunk;
  std::vector<char> kept;
  Reader reader;
  FailureKind failure{};
};

struct DifferentialOutcome {
  std::string mismatch;  // empty when every answer was the same
  std::uint64_t lines = 0;
  std::uint64_t calls = 0;
  bool failed = false;  // a read error ended the reading (in both)
};

// Reads `bytes` to its end (or to a read error) with both readers, as the
// run does: sourceAtEnd(), then readSourceLine() while it gives false.
inline DifferentialOutcome compareLineReaders(std::string_view bytes, const ReadScript& script) {
  ReaderUnderTest<LineReader> fast(bytes, script);
  ReaderUnderTest<ByteLineReader> reference(bytes, script);
  DifferentialOutcome out;
  auto differ = [&](const char* what) {
    out.mismatch = std::string(what) + " differs at call " + std::to_string(out.calls) + " (line " +
                   std::to_string(out.lines) + ")";
    return out;
  };
  // Each call of the pair: raised alike, with the same kind, after the
  // same reads of the source.
  auto sameCall = [&](auto&& fastStep, auto&& referenceStep) {
    ++out.calls;
    const bool fastRaised = fast.raises(fastStep);
    const bool referenceRaised = reference.raises(referenceStep);
    if (fastRaised != referenceRaised) return "raising";
    if (fastRaised && fast.failure != reference.failure) return "the failure's kind";
    if (fast.source.digest() != reference.source.digest()) return "the reads of the source";
    out.failed = fastRaised;
    return "";
  };
  // At most one line a byte and one more; beyond that a reader loops.
  for (std::size_t guard = 0; guard <= bytes.size() + 1; ++guard) {
    bool fastAtEnd = false;
    bool referenceAtEnd = false;
    if (const char* what = sameCall([&] { fastAtEnd = fast.reader.sourceAtEnd(); },
                                    [&] { referenceAtEnd = reference.reader.sourceAtEnd(); });
        *what != '\0')
      return differ(what);
    if (out.failed) return out;
    if (fastAtEnd != referenceAtEnd) return differ("sourceAtEnd");
    if (fast.reader.endedAtCtrlZ() != reference.reader.endedAtCtrlZ()) return differ("endedAtCtrlZ");
    if (fastAtEnd) {
      const auto a = fast.reader.untakenBytes();
      const auto b = reference.reader.untakenBytes();
      if (!std::equal(a.begin(), a.end(), b.begin(), b.end())) return differ("the untaken bytes");
      if (fast.reader.nulsDropped() != reference.reader.nulsDropped()) return differ("the NULs dropped");
      if (fast.reader.sourceAtEnd() != reference.reader.sourceAtEnd()) return differ("sourceAtEnd, asked again");
      return out;
    }
    std::string_view fastLine;
    std::string_view referenceLine;
    if (const char* what = sameCall([&] { fastLine = fast.reader.readSourceLine(); },
                                    [&] { referenceLine = reference.reader.readSourceLine(); });
        *what != '\0')
      return differ(what);
    if (out.failed) return out;
    ++out.lines;
    if (fastLine != referenceLine) return differ("the kept bytes");
    if (fast.reader.lastLineLength() != reference.reader.lastLineLength()) return differ("the line's length");
    if (fast.reader.lastLineEnd() != reference.reader.lastLineEnd()) return differ("the line end");
    if (fast.reader.nulsDropped() != reference.reader.nulsDropped()) return differ("the NULs dropped");
  }
  return differ("the number of lines (no end)");
}

// Input biased toward what breaks a line reader: line lengths around the
// scan's 16- and 32-byte steps and the 127 kept bytes, every kind of line
// end (CR LF, CR, LF, LF CR, CR CR, CR NUL LF, CR at the very end), NULs,
// tabs and other control bytes that are content, bytes above 0x7F, empty
// lines, and now and then a 0x1A with bytes after it.
inline std::string biasedReaderInput(DifferentialRandom& random, std::size_t size) {
  static constexpr std::size_t kLengths[] = {0, 1, 2, 14, 15, 16, 17, 30, 31, 32, 33, 63, 64, 65,
                                             95, 96, 97, 126, 127, 128, 129, 159, 160, 161, 255, 256};
  static constexpr const char* kEnds[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\r", "\n", "\n\r", "\r\r",
                                          "\r\0\n", "\r\0", "\0\r\n", ""};
  static constexpr std::size_t kEndSizes[] = {2, 2, 2, 2, 1, 1, 2, 2, 3, 2, 3, 0};
  std::string bytes;
  while (bytes.size() < size) {
    std::size_t length = kLengths[random.below(std::size(kLengths))];
    const std::size_t shape = random.below(16);
    if (shape == 0) length = random.below(3000);
    if (shape == 1) length = random.below(300);
    const std::size_t content = random.below(8);  // 0: mixed bytes, else text
    for (std::size_t i = 0; i < length; ++i) {
      char c = static_cast<char>(' ' + random.below(95));
      if (content == 0) {
        const std::size_t kind = random.below(32);
        if (kind == 0) c = '\0';
        else if (kind == 1) c = '\t';
        else if (kind == 2) c = static_cast<char>(1 + random.below(0x19));  // below 0x1A: CR and LF among them
        else if (kind == 3) c = static_cast<char>(0x1B + random.below(5));
        else if (kind == 4) c = static_cast<char>(0x7F + random.below(0x81));
      }
      bytes += c;
    }
    const std::size_t end = random.below(std::size(kEnds));
    bytes.append(kEnds[end], kEndSizes[end]);
  }
  // One input in eight has a 0x1A, anywhere, most often near its end.
  if (!bytes.empty() && random.below(8) == 0) {
    const std::size_t at = random.below(2) == 0 ? random.below(bytes.size()) : bytes.size() - random.below(200 < bytes.size() ? 200 : bytes.size());
    bytes.insert(at, 1, '\x1A');
  }
  return bytes;
}

// A script biased the same way: chunks of 1 to 300 bytes and around the
// steps and the kept bytes, the run's 64 KiB; short reads; a kept buffer
// longer than 127 bytes now and then; a read error at one of the first
// reads now and then.
inline ReadScript biasedReadScript(DifferentialRandom& random, std::size_t inputSize) {
  static constexpr std::size_t kChunks[] = {1, 2, 3, 15, 16, 17, 31, 32, 33, 48, 64, 127, 128, 129, 130, 4096, 65536};
  ReadScript script;
  script.chunkSize = random.below(3) == 0 ? 1 + random.below(300) : kChunks[random.below(std::size(kChunks))];
  if (random.below(8) == 0) script.keptSize = LineReader::kKeptBytes + 1 + random.below(400);
  const std::size_t reads = random.below(4);
  if (reads == 1) script.step = 1 + random.below(200);
  if (reads == 2) script.shortReadSeed = random.next() | 1;
  if (random.below(6) == 0) {
    const std::size_t readsAtMost = inputSize / (script.chunkSize < script.step ? script.chunkSize : script.step) + 2;
    script.failAtRead = random.below(readsAtMost);
  }
  return script;
}

}  // namespace orbitrax::support
