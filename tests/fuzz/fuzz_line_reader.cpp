// Fuzz target: the line reader on arbitrary byte streams.
//
// Each input is read four times: in chunks of 1 byte, in chunks of 3 bytes,
// in chunks of a size drawn from the input with a source that answers
// every read with a random number of bytes (short reads, as a pipe gives),
// and so again by a reader with a kept buffer of its own, of a size drawn
// from the input too.
// Every time, the lines must re-split the input by the line rules:
// - walking the expected data (the input up to its first 0x1A, NULs
//   removed), each line is the next lastLineLength() bytes, none of them CR
//   or LF, and its kept bytes are the first min(127, length) of them (or
//   min(kept buffer, length) for the reader with a kept buffer);
// - its line end is the next bytes: CR LF, CR not followed by LF, or LF;
//   EndOfData only at the end of the data;
// - the walk ends exactly at the end of the data, and sourceAtEnd() is then
//   true and stays true; the NULs it counts as dropped are those before the
//   first 0x1A, and it says whether the data ended at a 0x1A;
// - the stream is never read again once a chunk holding a 0x1A was read, nor
//   after it reported its end.
// Then the reader and the byte-at-a-time reader of its contract
// (support/byte_line_reader.hpp) read the input through the same script of
// reads drawn from the input (chunk size, short reads, kept buffer, a read
// error at one read): every answer, call by call, the same
// (support/line_reader_differential.hpp).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lines/byte_source.hpp"
#include "lines/line_reader.hpp"
#include "support/line_reader_differential.hpp"

namespace {

using orbitrax::LineEnd;
using orbitrax::LineReader;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_line_reader: %s\n", what);
  std::abort();
}

// Small deterministic generator, seeded from the input.
using Random = orbitrax::support::DifferentialRandom;

// Hands out the input, at most `piece` bytes a call or, with a generator, a
// random count from 1 to the asked count; watches how it is read.
class WatchedSource final : public orbitrax::ByteSource {
 public:
  WatchedSource(std::string_view bytes, Random* random) : bytes_(bytes), random_(random) {}

  std::size_t readSome(std::uint8_t* buffer, std::size_t count) override {
    if (count == 0) fail("readSome asked for 0 bytes");
    if (sawCtrlZ_) fail("stream read again after a 0x1A was delivered");
    if (reportedEnd_) fail("stream read again after it reported its end");
    std::size_t n = bytes_.size() - pos_;
    if (n > count) n = count;
    if (random_ != nullptr && n > 1) n = 1 + static_cast<std::size_t>(random_->next() % n);
    if (n == 0) {
      reportedEnd_ = true;
      return 0;
    }
    std::memcpy(buffer, bytes_.data() + pos_, n);
    if (std::memchr(bytes_.data() + pos_, 0x1A, n) != nullptr) sawCtrlZ_ = true;
    pos_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  Random* random_;
  std::size_t pos_ = 0;
  bool sawCtrlZ_ = false;
  bool reportedEnd_ = false;
};

void checkResplit(std::string_view input, std::string_view expected, std::size_t chunkSize, Random* random,
                  std::size_t keptSize = LineReader::kKeptBytes) {
  WatchedSource source(input, random);
  std::vector<std::uint8_t> chunk(chunkSize);
  std::vector<char> keptBuffer(keptSize);
  LineReader reader(source, chunk, keptBuffer);
  std::size_t pos = 0;
  // Every line but a last EndOfData one takes at least its line end, so
  // there are at most expected.size() + 1 lines; more means a loop.
  std::size_t lines = 0;
  while (!reader.sourceAtEnd()) {
    if (++lines > expected.size() + 1) fail("more lines than bytes: the reader does not advance");
    const std::string_view kept = reader.readSourceLine();
    const std::uint64_t length = reader.lastLineLength();
    if (length > expected.size() - pos) fail("line longer than the data left");
    const std::string_view full = expected.substr(pos, static_cast<std::size_t>(length));
    if (full.find_first_of("\r\n") != std::string_view::npos) fail("a line holds a CR or an LF");
    const std::size_t keptLength = full.size() < keptSize ? full.size() : keptSize;
    if (kept != full.substr(0, keptLength)) fail("kept bytes are not the line's first bytes");
    pos += full.size();
    const std::string_view rest = expected.substr(pos);
    switch (reader.lastLineEnd()) {
      case LineEnd::CrLf:
        if (rest.substr(0, 2) != "\r\n") fail("CrLf where the data has no CR LF");
        pos += 2;
        break;
      case LineEnd::Cr:
        if (rest.empty() || rest[0] != '\r') fail("Cr where the data has no CR");
        if (rest.size() > 1 && rest[1] == '\n') fail("Cr where the data has CR LF");
        pos += 1;
        break;
      case LineEnd::Lf:
        if (rest.empty() || rest[0] != '\n') fail("Lf where the data has no LF");
        pos += 1;
        break;
      case LineEnd::EndOfData:
        if (!rest.empty()) fail("EndOfData before the end of the data");
        break;
    }
  }
  if (pos != expected.size()) fail("the lines end before the data does");
  if (!reader.sourceAtEnd()) fail("sourceAtEnd changed its answer");
  const std::string_view data = input.substr(0, input.find('\x1A'));
  if (reader.nulsDropped() != static_cast<std::uint64_t>(std::count(data.begin(), data.end(), '\0')))
    fail("the NULs counted are not those before the first 0x1A");
  if (reader.endedAtCtrlZ() != (data.size() < input.size())) fail("a 0x1A end reported where there is none");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  // The reference: everything before the first 0x1A, NULs removed.
  std::string expected;
  for (const char c : input) {
    if (c == '\x1A') break;
    if (c != '\0') expected.push_back(c);
  }

  checkResplit(input, expected, 1, nullptr);
  checkResplit(input, expected, 3, nullptr);

  std::uint64_t seed = 0xCBF29CE484222325ULL;  // FNV-1a of the input
  for (const char c : input) seed = (seed ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
  Random random(seed);
  const std::size_t chunkSize = 1 + static_cast<std::size_t>(random.next() % 300);
  checkResplit(input, expected, chunkSize, &random);
  const std::size_t keptSize = LineReader::kKeptBytes + static_cast<std::size_t>(random.next() % 600);
  checkResplit(input, expected, 1 + static_cast<std::size_t>(random.next() % 300), &random, keptSize);

  orbitrax::support::DifferentialRandom scriptRandom(seed);
  for (int round = 0; round < 2; ++round) {
    const auto script = orbitrax::support::biasedReadScript(scriptRandom, input.size());
    const auto outcome = orbitrax::support::compareLineReaders(input, script);
    if (!outcome.mismatch.empty()) {
      std::fprintf(stderr, "fuzz_line_reader: against the byte-at-a-time reader: %s\n", outcome.mismatch.c_str());
      std::abort();
    }
  }
  return 0;
}
