#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "recordfile/orbit_record.hpp"

namespace orbitrax {
namespace {

TEST(OrbitRecord, ZeroRecordEncodesToZeroBytes) {
  EncodedRecord out;
  out.fill(0xAA);
  encodeRecord(OrbitRecord{}, out);
  for (auto b : out) EXPECT_EQ(b, 0);
}

// Every field lands at its offset, little-endian, with nothing in between.
TEST(OrbitRecord, FieldsAtTheirOffsets) {
  OrbitRecord r;
  r.isElliptic = 0x0102;
  assignFixedText(r.name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01");
  r.perihelionDay = 1.0;             // 3FF0000000000000
  r.perihelionMonth = -2;            // FFFE
  r.perihelionYear = 0x0304;
  assignFixedText(r.kindCode, "T");
  r.copiedDouble1 = 2.0;             // 4000000000000000
  r.copiedDouble2 = -1.0;            // BFF0000000000000
  r.copiedDouble3 = 0.5;             // 3FE0000000000000
  r.perihelionDistance = 3.0;        // 4008000000000000
  r.eccentricity = 0x1.0000000000001p0;  // 3FF0000000000001
  r.periodYears = 4.0;               // 4010000000000000
  r.referenceYear = 2000;            // D0 07
  r.copiedSingle1 = 1.0f;            // 3F800000
  r.copiedSingle2 = -0.0f;           // 80000000
  EncodedRecord out;
  encodeRecord(r, out);
  const std::uint8_t expected[101] = {
      0x02, 0x01,
      'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N',
      'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '0', '1',
      0, 0, 0, 0, 0, 0, 0xF0, 0x3F,
      0xFE, 0xFF,
      0x04, 0x03,
      'T',
      0, 0, 0, 0, 0, 0, 0x00, 0x40,
      0, 0, 0, 0, 0, 0, 0xF0, 0xBF,
      0, 0, 0, 0, 0, 0, 0xE0, 0x3F,
      0, 0, 0, 0, 0, 0, 0x08, 0x40,
      0x01, 0, 0, 0, 0, 0, 0xF0, 0x3F,
      0, 0, 0, 0, 0, 0, 0x10, 0x40,
      0xD0, 0x07,
      0, 0, 0x80, 0x3F,
      0, 0, 0, 0x80,
  };
  EXPECT_EQ(0, std::memcmp(out.data(), expected, 101));
}

// Whatever the two constant fields held, every record gets "T" at byte 42
// and 2000 (D0 07) at bytes 91-92.
TEST(OrbitRecord, ConstantFieldsAreSetOnAnyRecord) {
  OrbitRecord r;
  assignFixedText(r.kindCode, "X");
  r.referenceYear = -1;
  setConstantFields(r);
  EncodedRecord out;
  encodeRecord(r, out);
  EXPECT_EQ(out[42], 0x54);
  EXPECT_EQ(out[91], 0xD0);
  EXPECT_EQ(out[92], 0x07);
}

TEST(AssignFixedText, CutsOrFillsWithBlanks) {
  struct Case { const char* text; const char* field; };
  const Case cases[] = {
      {"", "                            "},
      {"12345", "12345                       "},
      {"1234567890123456789012345678", "1234567890123456789012345678"},
      {"1234567890123456789012345678901234567890", "1234567890123456789012345678"},
  };
  for (const auto& c : cases) {
    std::array<char, 28> field;
    field.fill('\0');
    assignFixedText(field, c.text);
    EXPECT_EQ(std::string(field.data(), 28), c.field) << c.text;
  }
  std::array<char, 1> kind{};
  assignFixedText(kind, "T");
  EXPECT_EQ(kind[0], 'T');
}

// Every length of text from empty to past the field, against the rule
// itself (the first min(size, N) bytes, then blanks), for the name's width
// and the kind code's: the whole-field copy and the byte-by-byte path meet
// at size == N. The texts hold every kind of byte (NUL, blank, 0xFF) and the
// field starts out full of something else.
template <std::size_t N>
void expectEveryLengthFollowsTheRule() {
  std::string source(N + 5, '\0');
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>((i * 97 + 31) % 256);
  for (std::size_t size = 0; size <= source.size(); ++size) {
    const std::string_view text(source.data(), size);
    std::array<char, N> field;
    field.fill('\x5A');
    assignFixedText(field, text);
    std::string want(N, ' ');
    want.replace(0, std::min(size, N), text.substr(0, std::min(size, N)));
    EXPECT_EQ(std::string(field.data(), N), want) << "N " << N << ", size " << size;
  }
}

TEST(AssignFixedText, EveryLengthFollowsTheRule) {
  expectEveryLengthFollowsTheRule<28>();
  expectEveryLengthFollowsTheRule<1>();
}

}  // namespace
}  // namespace orbitrax
