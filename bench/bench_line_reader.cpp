// The line reader alone, in ns per line: the real orbit list
// (tests/fixtures/asteroids.txt, or ORBITRAX_BENCH_LIST) read from memory
// in the run's 64 KiB chunks into the run's 127 kept bytes, the whole list
// per iteration; the reader of the run (LineReader) and the byte-at-a-time
// reader of its contract that the tests hold it to
// (support/byte_line_reader.hpp), side by side. And the same
// over lines of 10,127 bytes (as bench/run.sh's long-line input), where the
// scan over the bytes beyond the kept ones is what costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "lines/byte_source.hpp"
#include "lines/line_reader.hpp"
#include "support/byte_line_reader.hpp"

namespace {

using orbitrax::LineReader;

// The bytes of a string, as a file delivers them: each read fills the
// chunk as far as the data goes.
class MemorySource final : public orbitrax::ByteSource {
 public:
  explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
  std::size_t readSome(std::uint8_t* buffer, std::size_t count) override {
    const std::size_t n = std::min(count, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const std::string& bytes_;
  std::size_t pos_ = 0;
};

const std::string& listText() {
  static const std::string text = [] {
    const char* env = std::getenv("ORBITRAX_BENCH_LIST");
    const std::string path = env != nullptr ? env : std::string(ORBITRAX_FIXTURES) + "/asteroids.txt";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "bench_line_reader: cannot read %s\n", path.c_str());
      std::exit(1);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return text;
}

// The list's lines, each lengthened to 10,127 bytes, 500 of them.
const std::string& longLines() {
  static const std::string text = [] {
    std::string out;
    const std::string& list = listText();
    std::size_t start = 0;
    for (int i = 0; i < 500 && start < list.size(); ++i) {
      const std::size_t end = list.find("\r\n", start);
      out.append(list, start, end - start).append(10000, ' ').append("\r\n");
      start = end + 2;
    }
    return out;
  }();
  return text;
}

template <class Reader>
void BM_ReadLines(benchmark::State& state, const std::string& (*text)()) {
  const std::string& bytes = text();
  alignas(64) static std::uint8_t chunk[LineReader::kDefaultChunkSize];
  static char kept[LineReader::kKeptBytes];
  std::uint64_t lines = 0;
  for (auto _ : state) {
    MemorySource source(bytes);
    Reader reader(source, chunk, kept);
    while (!reader.sourceAtEnd()) {
      benchmark::DoNotOptimize(reader.readSourceLine());
      ++lines;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(lines));
  state.counters["ns_per_line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_ReadLines_LineReader(benchmark::State& state, const std::string& (*text)()) {
  BM_ReadLines<LineReader>(state, text);
}
void BM_ReadLines_ByteLineReader(benchmark::State& state, const std::string& (*text)()) {
  BM_ReadLines<orbitrax::support::ByteLineReader>(state, text);
}
BENCHMARK_CAPTURE(BM_ReadLines_LineReader, list, listText);
BENCHMARK_CAPTURE(BM_ReadLines_ByteLineReader, list, listText);
BENCHMARK_CAPTURE(BM_ReadLines_LineReader, long_lines, longLines);
BENCHMARK_CAPTURE(BM_ReadLines_ByteLineReader, long_lines, longLines);

}  // namespace

BENCHMARK_MAIN();
