#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "common/text_builder.hpp"

namespace orbitrax {
namespace {

TEST(TextBuilder, NumbersInTheirShortestForm) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},       {-0.0, "-0"},         {-2.5, "-2.5"},     {4e205, "4e+205"},
      {1e-210, "1e-210"}, {123456.0, "123456"}, {0.1, "0.1"},      {1e16, "1e+16"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    FixedText<64> t;
    t.builder().appendNumber(c.value);
    EXPECT_EQ(t.view(), c.text);
  }
  FixedText<64> t;
  t.builder().appendNumber(0.1f).append(' ').appendNumber(2022.0f).append(' ').appendDecimal(UINT64_MAX).append(' ')
      .appendSignedDecimal(INT64_MIN);
  EXPECT_EQ(t.view(), "0.1 2022 18446744073709551615 -9223372036854775808");
}

TEST(TextBuilder, CountsWithTheirNouns) {
  FixedText<64> t;
  t.builder().appendCounted(0, "warning").append(", ").appendCounted(1, "record").append(", ");
  t.builder().appendCounted(2, "NUL byte");
  EXPECT_EQ(t.view(), "0 warnings, 1 record, 2 NUL bytes");
}

TEST(TextBuilder, EscapesFieldBytesAndControlBytesOfNames) {
  FixedText<128> field;
  field.builder().appendEscaped(std::string("a\"b\\c\t\x7F\xE9\0z", 10));
  EXPECT_EQ(field.view(), "a\\\"b\\\\c\\x09\\x7F\\xE9\\x00z");
  FixedText<128> name;
  name.builder().appendName("C:\\D\"\x1B[2J\xC3\xA9.TXT");
  EXPECT_EQ(name.view(), "C:\\D\"\\x1B[2J\xC3\xA9.TXT");
}

// A name in a room: whole when it fits; else its start and its end around
// "...", the start taking the first half, no escape cut apart (what an
// escape leaves of the start's half goes to the end).
TEST(TextBuilder, NameShortenedInItsMiddleToItsRoom) {
  struct Case {
    std::string name;
    std::size_t room;
    const char* shown;
  };
  const Case cases[] = {
      {"ABCDEFGHIJ", 10, "ABCDEFGHIJ"},
      {"ABCDEFGHIJ", 9, "ABC...HIJ"},
      {"ABCDEFGHIJ", 8, "ABC...IJ"},
      {"A\x1B" "CDEFGHIJ", 9, "A...FGHIJ"},
      {"ABCDEFG\x1BIJ", 12, "ABCDE...IJ"},
      {"ABCDEFG\x1BIJ", 13, "ABCDEFG\\x1BIJ"},
      {"ABCDEFGHIJ", 3, "..."},
      {"ABCDEFGHIJ", 2, ".."},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " in " + std::to_string(c.room));
    FixedText<64> t;
    t.builder().appendName(c.name, c.room);
    EXPECT_EQ(t.view(), c.shown);
    EXPECT_FALSE(t.builder().cut());
  }
  // The room is what the buffer has left, at most.
  FixedText<12> t;
  t.builder().append("1234").appendName("ABCDEFGHIJ", 100);
  EXPECT_EQ(t.view(), "1234ABC...IJ");
}

TEST(TextBuilder, SystemReasonsInEnglish) {
  FixedText<128> t;
  t.builder().appendSystemReason(ENOENT).append('|').appendSystemReason(EFBIG).append('|').appendSystemReason(99999);
  EXPECT_EQ(t.view(), "No such file or directory|File too large|Unknown error 99999");
}

// What does not fit is dropped, escapes included, and the cut is known.
TEST(TextBuilder, CutsAtItsCapacity) {
  FixedText<8> t;
  t.builder().append("abcdef");
  EXPECT_FALSE(t.builder().cut());
  t.builder().appendEscaped("\x01\x02");
  EXPECT_EQ(t.view(), "abcdef\\x");
  EXPECT_TRUE(t.builder().cut());
  t.builder().appendNumber(1.5).append("more");
  EXPECT_EQ(t.view(), "abcdef\\x");
}

}  // namespace
}  // namespace orbitrax
