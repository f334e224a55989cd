// The byte-order mark at the start of a list, left out of its bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/failure.hpp"
#include "lines/byte_order_mark.hpp"
#include "lines/line_reader.hpp"
#include "support/fake_byte_source.hpp"

namespace orbitrax {
namespace {

using support::FakeByteSource;

const std::string kMark = "\xEF\xBB\xBF";

// Every byte the skipper gives, read count bytes at a time.
std::string readAll(ByteOrderMarkSkipper& skipper, std::size_t count) {
  std::string out;
  std::vector<std::uint8_t> buffer(count);
  for (std::size_t n; (n = skipper.readSome(buffer.data(), count)) != 0;) {
    EXPECT_LE(n, count);
    out.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return out;
}

// The mark at the very start goes, whatever the pieces the source gives
// and the reads ask for; anything else, its start cut short included, is
// data.
TEST(ByteOrderMark, OnlyTheMarkAtTheVeryStartIsLeftOut) {
  struct Case {
    std::string bytes;
    bool skipped;
    std::string data;
  };
  const Case cases[] = {
      {"", false, ""},
      {kMark, true, ""},
      {kMark + "2 Pallas\r\n", true, "2 Pallas\r\n"},
      {kMark + kMark + "x", true, kMark + "x"},
      {"\xEF\xBB", false, "\xEF\xBB"},
      {"\xEF", false, "\xEF"},
      {"\xEF\xBB" "A\r\n", false, "\xEF\xBB" "A\r\n"},
      {"\xEF" "A", false, "\xEF" "A"},
      {"\xBB\xBF" "A", false, "\xBB\xBF" "A"},
      {"A" + kMark, false, "A" + kMark},
      {std::string(1, '\0') + kMark, false, std::string(1, '\0') + kMark},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {1u, 2u, 3u, 4u, 64u}) {
      for (const std::size_t count : {1u, 2u, 5u, 4096u}) {
        SCOPED_TRACE(testing::Message() << '"' << c.bytes << "\" in pieces of " << piece << ", reads of " << count);
        FakeByteSource source(c.bytes, piece);
        ByteOrderMarkSkipper skipper(source);
        EXPECT_EQ(readAll(skipper, count), c.data);
        EXPECT_EQ(skipper.skipped(), c.skipped);
      }
    }
  }
}

// The line reader over it reads the list as if the mark were not there:
// the same lines, the same lengths.
TEST(ByteOrderMark, TheLinesAreThoseOfTheListWithoutIt) {
  FakeByteSource source(kMark + "ONE\r\nTWO\r\n", 2);
  ByteOrderMarkSkipper skipper(source);
  LineReader reader(skipper, 3);
  ASSERT_FALSE(reader.sourceAtEnd());
  EXPECT_TRUE(skipper.skipped());
  EXPECT_EQ(reader.readSourceLine(), "ONE");
  EXPECT_EQ(reader.lastLineLength(), 3u);
  ASSERT_FALSE(reader.sourceAtEnd());
  EXPECT_EQ(reader.readSourceLine(), "TWO");
  EXPECT_TRUE(reader.sourceAtEnd());
}

// A read that fails while the mark is being told fails the read.
TEST(ByteOrderMark, AFailingReadIsTheReadsFailure) {
  FakeByteSource source(kMark + "A", 1, 2);
  ByteOrderMarkSkipper skipper(source);
  std::uint8_t buffer[8];
  EXPECT_THROW(skipper.readSome(buffer, sizeof buffer), Failure);
}

}  // namespace
}  // namespace orbitrax
