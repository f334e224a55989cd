#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/failure.hpp"
#include "lines/line_reader.hpp"
#include "support/byte_line_reader.hpp"
#include "support/fake_byte_source.hpp"
#include "support/failures.hpp"
#include "support/line_reader_differential.hpp"

namespace orbitrax {
namespace {

using support::FakeByteSource;

struct Line {
  std::string kept;
  std::uint64_t length;
  LineEnd end;
  bool operator==(const Line&) const = default;
};

std::vector<Line> readAll(const std::string& bytes, std::size_t step, std::size_t chunk) {
  FakeByteSource source(bytes, step);
  LineReader reader(source, chunk);
  std::vector<Line> lines;
  while (!reader.sourceAtEnd()) {
    const auto kept = reader.readSourceLine();
    lines.push_back({std::string(kept), reader.lastLineLength(), reader.lastLineEnd()});
  }
  return lines;
}

// What the run converts: the non-empty lines.
std::vector<std::string> accepted(const std::string& bytes, std::size_t step, std::size_t chunk) {
  std::vector<std::string> out;
  for (const auto& l : readAll(bytes, step, chunk))
    if (l.length != 0) out.push_back(l.kept);
  return out;
}

std::string B(const char* s, std::size_t n) { return std::string(s, n); }

struct Case {
  std::string bytes;
  std::vector<std::string> lines;  // accepted lines, in order
};

const std::vector<Case>& lineEndTable() {
  static const std::vector<Case> cases = {
      {"", {}},
      {"A", {"A"}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\nB\n", {"A", "B"}},                       // LF alone ends a line
      {"A\n\rB", {"A", "B"}},                       // LF CR: a line and an empty line
      {"A\r\rB", {"A", "B"}},                       // CR CR: a line and an empty line
      {"A\r\n\r\nB", {"A", "B"}},
      {"A\rXB", {"A", "XB"}},                       // CR then another byte: it begins the next line
      {"\r\n\r\n\r\n", {}},
      {"\n\n", {}},
      {"\x1A" "A\r\n", {}},                         // first byte 0x1A: no data
      {"AB\x1A" "CD\r\nEF", {"AB"}},                // 0x1A mid-line ends the data
      {"A\r\x1A" "B", {"A"}},
      {"A\r\n\x1A\r\nB", {"A"}},
      {B("A\0B\r\n", 5), {"AB"}},                   // NULs dropped
      {B("\0\0\r\n", 4), {}},                        // a line of NULs only is empty
      {B("A\r\0\nB", 5), {"A", "B"}},               // CR NUL LF is one line end
      {B("A\0", 2), {"A"}},
      {"   \r\n", {"   "}},                         // blanks are a line
      {"A\r\n\n", {"A"}},
      {"A\n\r\nB", {"A", "B"}},
  };
  return cases;
}

TEST(LineReader, LineEndTableAtEveryChunking) {
  for (const auto& c : lineEndTable()) {
    for (std::size_t step : {1u, 2u, 3u, 1000u}) {
      for (std::size_t chunk : {1u, 2u, 5u, 65536u}) {
        EXPECT_EQ(accepted(c.bytes, step, chunk), c.lines)
            << "bytes [" << c.bytes << "] step " << step << " chunk " << chunk;
      }
    }
  }
}

TEST(LineReader, LineEndsAndLengthsAreReported) {
  const auto lines = readAll(B("AB\r\nC\rD\nE\n\rF\0G", 15), 1, 4);
  const std::vector<Line> expected = {
      {"AB", 2, LineEnd::CrLf}, {"C", 1, LineEnd::Cr},  {"D", 1, LineEnd::Lf},
      {"E", 1, LineEnd::Lf},    {"", 0, LineEnd::Cr},   {"FG", 2, LineEnd::EndOfData}};
  EXPECT_EQ(lines, expected);
}

// The lines re-split the input (the contract in line_reader.hpp).
TEST(LineReader, LinesResplitTheInput) {
  std::string input;
  unsigned seed = 12345;
  for (int i = 0; i < 5000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const char alphabet[] = {'\r', '\n', '\0', 'a', 'b', ' ', '\r', '\n'};
    input += alphabet[(seed >> 16) % 8];
  }
  input += "\x1A" "tail";
  std::string expected;
  for (char c : input.substr(0, input.find('\x1A')))
    if (c != '\0') expected += c;
  for (std::size_t step : {1u, 7u, 4096u}) {
    FakeByteSource source(input, step);
    LineReader reader(source, 3);
    std::string rebuilt;
    while (!reader.sourceAtEnd()) {
      rebuilt += reader.readSourceLine();
      ASSERT_LT(reader.lastLineLength(), 128u);
      static const char* ends[] = {"\r", "\r\n", "\n", ""};
      rebuilt += ends[static_cast<int>(reader.lastLineEnd())];
    }
    EXPECT_EQ(rebuilt, expected) << "step " << step;
  }
}

TEST(LineReader, KeepsOnly127BytesAndCountsTheRest) {
  std::string line;
  for (int i = 0; i < 300; ++i) line += static_cast<char>('A' + i % 26);
  for (std::size_t step : {1u, 100u, 65536u}) {
    FakeByteSource source(line + "\r\nB", step);
    LineReader reader(source, 64);
    ASSERT_FALSE(reader.sourceAtEnd());
    EXPECT_EQ(reader.readSourceLine(), line.substr(0, 127));
    EXPECT_EQ(reader.lastLineLength(), 300u);
    ASSERT_FALSE(reader.sourceAtEnd());
    EXPECT_EQ(reader.readSourceLine(), "B");
    EXPECT_TRUE(reader.sourceAtEnd());
  }
}

// A source of 1 GiB with no line end, made on the fly: one line, 127 bytes
// kept, full length counted; nothing grows with the line.
class EndlessAs : public ByteSource {
 public:
  explicit EndlessAs(std::uint64_t total) : left_(total) {}
  std::size_t readSome(std::uint8_t* buffer, std::size_t count) override {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, left_));
    std::memset(buffer, 'A', n);
    left_ -= n;
    return n;
  }

 private:
  std::uint64_t left_;
};

TEST(LineReader, GigabyteLineWithoutLineEnd) {
  const std::uint64_t total = 1ull << 30;
  EndlessAs source(total);
  LineReader reader(source);
  ASSERT_FALSE(reader.sourceAtEnd());
  EXPECT_EQ(reader.readSourceLine(), std::string(127, 'A'));
  EXPECT_EQ(reader.lastLineLength(), total);
  EXPECT_EQ(reader.lastLineEnd(), LineEnd::EndOfData);
  EXPECT_TRUE(reader.sourceAtEnd());
}

TEST(LineReader, NothingIsReadPastTheFirstCtrlZ) {
  FakeByteSource source("AB\x1A" "CDEF", 1);
  LineReader reader(source, 1);
  ASSERT_FALSE(reader.sourceAtEnd());
  EXPECT_EQ(reader.readSourceLine(), "AB");
  EXPECT_TRUE(reader.sourceAtEnd());
  EXPECT_TRUE(reader.sourceAtEnd());
  EXPECT_EQ(source.pos(), 3u);
}

// The contract, one byte at a time, as the reference for the reader's bulk
// scan: the lines of bytes (kept bytes, full length, line end).
std::vector<Line> contractLines(const std::string& bytes) {
  const std::string data = bytes.substr(0, bytes.find('\x1A'));
  std::vector<Line> lines;
  std::size_t i = 0;
  while (i < data.size()) {
    Line line{"", 0, LineEnd::EndOfData};
    for (; i < data.size(); ++i) {
      const char c = data[i];
      if (c == '\0') continue;
      if (c == '\n') {
        line.end = LineEnd::Lf;
        ++i;
        break;
      }
      if (c == '\r') {
        line.end = LineEnd::Cr;
        ++i;
        while (i < data.size() && data[i] == '\0') ++i;
        if (i < data.size() && data[i] == '\n') {
          line.end = LineEnd::CrLf;
          ++i;
        }
        break;
      }
      if (line.kept.size() < LineReader::kKeptBytes) line.kept += c;
      ++line.length;
    }
    lines.push_back(line);
  }
  return lines;
}

// Line ends, NULs and 0x1A at every position around the 16-byte steps of the
// scan and around the 127-byte kept prefix, at chunk sizes that put chunk
// boundaries inside the prefix, inside a CR LF and inside a scan step.
TEST(LineReader, SpecialBytesAtEveryPositionAndChunking) {
  const std::string specials[] = {"\r\n", "\r", "\n", std::string(1, '\0'), B("\r\0\n", 3), "\x1A"};
  std::vector<std::string> inputs;
  for (std::size_t at : {0u, 1u, 14u, 15u, 16u, 17u, 31u, 32u, 33u, 126u, 127u, 128u, 129u, 200u}) {
    for (const auto& special : specials) {
      std::string bytes;
      for (std::size_t i = 0; i < at; ++i) bytes += static_cast<char>('a' + i % 26);
      bytes += special;
      bytes += "tail of the input, longer than one scan step";
      inputs.push_back(bytes);
    }
  }
  for (const auto& bytes : inputs) {
    const auto expected = contractLines(bytes);
    for (std::size_t chunk : {1u, 7u, 16u, 17u, 64u, 127u, 128u, 65536u}) {
      EXPECT_EQ(readAll(bytes, 65536, chunk), expected) << "chunk " << chunk << " input " << bytes.size() << " bytes";
    }
  }
}

// Up to `size` bytes of long runs of content between sparse CRs, LFs and
// NULs: lines of every length from 0 to a few thousand bytes.
std::string randomText(std::mt19937& rng, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) {
    const auto r = static_cast<unsigned>(rng() % 1000);
    if (r < 8) bytes += '\r';
    else if (r < 14) bytes += '\n';
    else if (r < 20) bytes += '\0';
    else bytes += static_cast<char>(' ' + rng() % 95);
  }
  return bytes;
}

// Random inputs with long runs of content between sparse special bytes: lines
// of every length from 0 to a few thousand bytes, many crossing several
// chunks, NULs inside and beyond the kept prefix.
TEST(LineReader, RandomInputsFollowTheContract) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes = randomText(rng, rng() % 6000);
    if (rng() % 4 == 0) bytes.insert(rng() % (bytes.size() + 1), 1, '\x1A');
    const auto expected = contractLines(bytes);
    const std::size_t chunk = 1 + rng() % 300;
    const std::size_t step = 1 + rng() % 500;
    ASSERT_EQ(readAll(bytes, step, chunk), expected) << "round " << round << " chunk " << chunk << " step " << step;
  }
}

// A reader with a kept buffer of its own cuts the same lines and keeps the
// first bytes of each, as many as the buffer holds.
TEST(LineReader, LongerKeptBufferKeepsMoreOfTheSameLines) {
  std::mt19937 rng(11);
  for (int round = 0; round < 100; ++round) {
    const std::string bytes = randomText(rng, rng() % 3000);
    const auto expected = contractLines(bytes);
    const std::size_t chunkSize = 1 + rng() % 200;
    FakeByteSource source(bytes, 1 + rng() % 300);
    std::vector<std::uint8_t> chunk(chunkSize);
    std::vector<char> kept(127 + rng() % 400);
    LineReader reader(source, chunk, kept);
    std::size_t n = 0;
    for (; !reader.sourceAtEnd(); ++n) {
      const std::string_view line = reader.readSourceLine();
      ASSERT_LT(n, expected.size());
      EXPECT_EQ(reader.lastLineLength(), expected[n].length);
      EXPECT_EQ(reader.lastLineEnd(), expected[n].end);
      EXPECT_EQ(line.size(), std::min<std::uint64_t>(kept.size(), expected[n].length));
      EXPECT_EQ(line.substr(0, 127), expected[n].kept) << "round " << round << " line " << n;
    }
    EXPECT_EQ(n, expected.size());
  }
  // Beyond column 127, up to the buffer's size.
  const std::string longLine = std::string(127, 'a') + "TAIL" + std::string(300, 'b');
  FakeByteSource source(longLine + "\r\n", 64);
  std::vector<std::uint8_t> chunk(50);
  std::vector<char> kept(200);
  LineReader reader(source, chunk, kept);
  ASSERT_FALSE(reader.sourceAtEnd());
  EXPECT_EQ(reader.readSourceLine(), longLine.substr(0, 200));
  EXPECT_EQ(reader.lastLineLength(), longLine.size());
}

// The NULs it drops are counted, those between a CR and its LF with the line
// the CR ends.
TEST(LineReader, CountsTheNulsItDrops) {
  FakeByteSource source(B("A\0B\r\0\nC\r\nD\0\0", 12), 3);
  LineReader reader(source, 4);
  std::vector<std::uint64_t> counts;
  while (!reader.sourceAtEnd()) {
    (void)reader.readSourceLine();
    counts.push_back(reader.nulsDropped());
  }
  EXPECT_EQ(counts, (std::vector<std::uint64_t>{2, 2, 4}));
}

// After a 0x1A the reader says so, and shows what it read of the stream and
// did not take: the 0x1A on, to the end of its chunk.
TEST(LineReader, ShowsWhatItReadAndDidNotTakeAfterACtrlZ) {
  for (const std::size_t chunkSize : {std::size_t{64}, std::size_t{6}}) {
    SCOPED_TRACE(chunkSize);
    FakeByteSource source("AB\r\n\x1A" "after", 100);
    LineReader reader(source, chunkSize);
    ASSERT_FALSE(reader.sourceAtEnd());
    EXPECT_EQ(reader.readSourceLine(), "AB");
    EXPECT_FALSE(reader.endedAtCtrlZ());
    EXPECT_TRUE(reader.sourceAtEnd());
    EXPECT_TRUE(reader.endedAtCtrlZ());
    const auto untaken = reader.untakenBytes();
    EXPECT_EQ(std::string(untaken.begin(), untaken.end()), chunkSize == 64 ? "\x1A" "after" : "\x1A" "a");
    EXPECT_EQ(source.pos(), chunkSize == 64 ? 10u : 6u);  // the rest is still in the stream
  }
}

TEST(LineReader, ReadErrorRaises) {
  FakeByteSource source("AB\r\nCD\r\n", 100, 4);
  LineReader reader(source, 2);
  ASSERT_FALSE(reader.sourceAtEnd());
  EXPECT_EQ(reader.readSourceLine(), "AB");
  EXPECT_EQ(support::failureOf([&] { (void)reader.sourceAtEnd(); }), FailureKind::DeviceIoError);
}

// The byte-at-a-time reader is the reference of the differential checks:
// it follows the contract on its own.
TEST(ByteLineReader, FollowsTheContract) {
  std::mt19937 rng(5);
  for (int round = 0; round < 100; ++round) {
    const std::string bytes = randomText(rng, rng() % 4000) + (round % 3 == 0 ? "\x1A" "after" : "");
    const std::size_t chunkSize = 1 + rng() % 200;
    FakeByteSource source(bytes, 1 + rng() % 300);
    support::ByteLineReader reader(source, chunkSize);
    std::vector<Line> lines;
    while (!reader.sourceAtEnd()) {
      const auto kept = reader.readSourceLine();
      lines.push_back({std::string(kept), reader.lastLineLength(), reader.lastLineEnd()});
    }
    ASSERT_EQ(lines, contractLines(bytes)) << "round " << round << " chunk " << chunkSize;
  }
}

// The same answers as the reference, call by call, on every input of the
// tables above: at chunk sizes around the scan's steps, with short reads,
// a kept buffer of its own, and a read error at each of the first reads.
TEST(LineReader, AnswersAsTheReferenceOnTheTables) {
  std::vector<std::string> inputs;
  for (const auto& c : lineEndTable()) inputs.push_back(c.bytes);
  const std::string specials[] = {"\r\n", "\r", "\n", std::string(1, '\0'), B("\r\0\n", 3), "\x1A", "\t", "\x1B"};
  for (std::size_t at : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 126u, 127u, 128u, 129u}) {
    for (const auto& special : specials) {
      std::string bytes;
      for (std::size_t i = 0; i < at; ++i) bytes += static_cast<char>('a' + i % 26);
      inputs.push_back(bytes + special + "tail of the input, longer than one scan step\r\n" + special);
    }
  }
  for (const auto& bytes : inputs) {
    for (std::size_t chunk : {1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 64u, 127u, 128u, 65536u}) {
      for (std::size_t failAt : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5}, SIZE_MAX}) {
        for (const bool shortReads : {false, true}) {
          support::ReadScript script;
          script.chunkSize = chunk;
          script.failAtRead = failAt;
          script.shortReadSeed = shortReads ? 99 : 0;
          script.keptSize = shortReads ? 200 : LineReader::kKeptBytes;
          const auto outcome = support::compareLineReaders(bytes, script);
          EXPECT_EQ(outcome.mismatch, "") << "input of " << bytes.size() << " bytes, chunk " << chunk
                                          << ", read error at " << failAt << ", short reads " << shortReads;
        }
      }
    }
  }
}

// The same on a slice of the long differential run (the proof
// tests/proofs/prove_line_reader.cpp runs it over 2 x 10^8 bytes): random inputs biased toward line
// lengths around the steps and the kept bytes and toward every kind of
// line end, through random scripts of reads.
TEST(LineReader, AnswersAsTheReferenceOnBiasedRandomInputs) {
  support::DifferentialRandom random(20261225);
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  std::uint64_t failed = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string input = support::biasedReaderInput(random, random.below(round % 10 == 0 ? 20000 : 2000));
    const support::ReadScript script = support::biasedReadScript(random, input.size());
    const auto outcome = support::compareLineReaders(input, script);
    ASSERT_EQ(outcome.mismatch, "") << "round " << round;
    bytes += input.size();
    lines += outcome.lines;
    failed += outcome.failed ? 1 : 0;
  }
  // The slice reaches what it is meant to: many lines, and read errors.
  EXPECT_GT(bytes, 2'000'000u);
  EXPECT_GT(lines, 20'000u);
  EXPECT_GT(failed, 100u);
}

}  // namespace
}  // namespace orbitrax
