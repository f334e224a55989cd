/*
 * Checks that decoding the 101-byte orbit record and encoding it are exact inverses, bit for bit.
 * One test pins each field to its byte offset with hand-written values, and another pins the sign
 * of the 16-bit integers. The others go through expectInverse, which runs bytes to record to bytes
 * to record, or start from a typed record and come back to it. The pattern and offset tables feed
 * these round trips, so a change in the record layout has to be made in the offset tables and in
 * the hand-written numbers alike.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "recordfile/orbit_record.hpp"
#include "support/bits.hpp"

namespace orbitrax {
namespace {

using support::bitsOf;

// Field-by-field equality on the bits: == on doubles would call NaN unequal
// to itself and -0 equal to +0.
void expectSameBits(const OrbitRecord& a, const OrbitRecord& b, const std::string& where) {
  // EXPECT rather than ASSERT lets one run list each field that differs, not just the first.
  EXPECT_EQ(a.isElliptic, b.isElliptic) << where;
  EXPECT_EQ(a.name, b.name) << where;
  EXPECT_EQ(bitsOf(a.perihelionDay), bitsOf(b.perihelionDay)) << where;
  EXPECT_EQ(a.perihelionMonth, b.perihelionMonth) << where;
  EXPECT_EQ(a.perihelionYear, b.perihelionYear) << where;
  EXPECT_EQ(a.kindCode, b.kindCode) << where;
  EXPECT_EQ(bitsOf(a.copiedDouble1), bitsOf(b.copiedDouble1)) << where;
  EXPECT_EQ(bitsOf(a.copiedDouble2), bitsOf(b.copiedDouble2)) << where;
  EXPECT_EQ(bitsOf(a.copiedDouble3), bitsOf(b.copiedDouble3)) << where;
  EXPECT_EQ(bitsOf(a.perihelionDistance), bitsOf(b.perihelionDistance)) << where;
  EXPECT_EQ(bitsOf(a.eccentricity), bitsOf(b.eccentricity)) << where;
  EXPECT_EQ(bitsOf(a.periodYears), bitsOf(b.periodYears)) << where;
  EXPECT_EQ(a.referenceYear, b.referenceYear) << where;
  EXPECT_EQ(bitsOf(a.copiedSingle1), bitsOf(b.copiedSingle1)) << where;
  EXPECT_EQ(bitsOf(a.copiedSingle2), bitsOf(b.copiedSingle2)) << where;
}

// Decoding reads each field from its own offset, little-endian: written out
// by hand here, so that an encoder and a decoder that made the same mistake
// would still be caught.
TEST(DecodeRecord, FieldsFromTheirOffsets) {
  EncodedRecord bytes{};
  // Byte i holds i + 1, so no two bytes are equal and each expected number spells out its own
  // offsets. The double at offset 30 covers bytes 30 to 37, which hold 0x1F to 0x26; lowest byte
  // first, that reads 0x262524232221201F.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  OrbitRecord r;
  decodeRecord(bytes, r);
  EXPECT_EQ(r.isElliptic, 0x0201);
  // The name starts at offset 2, so name[i] is byte i + 2 and holds i + 3.
  for (std::size_t i = 0; i < 28; ++i) EXPECT_EQ(static_cast<std::uint8_t>(r.name[i]), i + 3);
  EXPECT_EQ(bitsOf(r.perihelionDay), 0x262524232221201Full);
  EXPECT_EQ(r.perihelionMonth, 0x2827);
  EXPECT_EQ(r.perihelionYear, 0x2A29);
  // kindCode is the single byte at offset 42, so the doubles after it start at the odd offset 43,
  // where a plain struct layout would normally have padding.
  EXPECT_EQ(r.kindCode[0], 0x2B);
  EXPECT_EQ(bitsOf(r.copiedDouble1), 0x333231302F2E2D2Cull);
  EXPECT_EQ(bitsOf(r.copiedDouble2), 0x3B3A393837363534ull);
  EXPECT_EQ(bitsOf(r.copiedDouble3), 0x434241403F3E3D3Cull);
  EXPECT_EQ(bitsOf(r.perihelionDistance), 0x4B4A494847464544ull);
  EXPECT_EQ(bitsOf(r.eccentricity), 0x535251504F4E4D4Cull);
  EXPECT_EQ(bitsOf(r.periodYears), 0x5B5A595857565554ull);
  EXPECT_EQ(r.referenceYear, 0x5D5C);
  EXPECT_EQ(bitsOf(r.copiedSingle1), 0x61605F5Eu);
  EXPECT_EQ(bitsOf(r.copiedSingle2), 0x65646362u);
}

// Read as unsigned, the bytes F9 FF would give 65529 instead of -7.
TEST(DecodeRecord, NegativeIntegersKeepTheirSign) {
  EncodedRecord bytes{};
  bytes[0] = 0x00; bytes[1] = 0x80;    // isElliptic -32768
  bytes[38] = 0xF9; bytes[39] = 0xFF;  // perihelionMonth -7
  bytes[40] = 0xFF; bytes[41] = 0xFF;  // perihelionYear -1
  OrbitRecord r;
  decodeRecord(bytes, r);
  EXPECT_EQ(r.isElliptic, -32768);
  EXPECT_EQ(r.perihelionMonth, -7);
  EXPECT_EQ(r.perihelionYear, -1);
}

// Bit patterns a foreign file may hold in a floating field.
constexpr std::uint64_t kDoublePatterns[] = {
    0x0000000000000000, 0x8000000000000000,  // +0, -0
    0x0000000000000001, 0x800FFFFFFFFFFFFF,  // subnormals
    0x0010000000000000, 0x7FEFFFFFFFFFFFFF,  // smallest normal, largest finite
    0x7FF0000000000000, 0xFFF0000000000000,  // infinities
    0x7FF8000000000000, 0xFFF8000000000000,  // quiet NaNs
    0x7FF0000000000001, 0x7FF4000000000000,  // signalling NaNs
    0xFFFFFFFFFFFFFFFF, 0x7FF8DEADBEEF0001,  // NaNs with payloads
    0x3FF0000000000001, 0xC00921FB54442D18,
};
// The same kinds of value at 32 bits: both zeros, subnormals, smallest normal, largest finite,
// infinities, quiet and signalling NaNs, and NaNs with payloads.
constexpr std::uint32_t kSinglePatterns[] = {
    0x00000000, 0x80000000, 0x00000001, 0x807FFFFF, 0x00800000, 0x7F7FFFFF, 0x7F800000,
    0xFF800000, 0x7FC00000, 0xFFC00000, 0x7F800001, 0x7FA00000, 0xFFFFFFFF, 0x7FC0BEEF,
};
// From 43 on the doubles follow each other in steps of 8. The last starts at 83 and ends at 90,
// right before the 16-bit referenceYear at 91.
constexpr std::size_t kDoubleOffsets[] = {30, 43, 51, 59, 67, 75, 83};
constexpr std::size_t kSingleOffsets[] = {93, 97};
constexpr std::size_t kInt16Offsets[] = {0, 38, 40, 91};
// 0x0001 and 0x0100 turn into each other if the two bytes are swapped; 0x7FFF and 0x8000 are the
// largest and smallest signed values.
constexpr std::uint16_t kInt16Patterns[] = {0x0000, 0x0001, 0x0100, 0x7FFF, 0x8000, 0xFFFF};

// Writes the lowest byte first: 0x7FFF with size 2 at offset 38 puts FF at 38 and 7F at 39.
// Narrower patterns widen to 64 bits on the way in, and size, at most 8, says how many low bytes
// are used.
void putBytes(EncodedRecord& bytes, std::size_t offset, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// decode then encode gives back the bytes; encode of the decoded fields and
// decode again gives the same fields.
void expectInverse(const EncodedRecord& bytes, const std::string& where) {
  OrbitRecord decoded;
  decodeRecord(bytes, decoded);
  EncodedRecord again;
  // Starts from 0xA5 everywhere, so a byte that encodeRecord left unwritten would differ from the
  // input, unless the input held 0xA5 there too.
  again.fill(0xA5);
  encodeRecord(decoded, again);
  EXPECT_EQ(again, bytes) << where;
  OrbitRecord twice;
  decodeRecord(again, twice);
  expectSameBits(decoded, twice, where);
}

// Each pattern in each field of its size, the other bytes 0x5A.
template <std::size_t Offsets, std::size_t Patterns, typename Bits>
void expectInverseForEachPattern(const std::size_t (&offsets)[Offsets], const Bits (&patterns)[Patterns],
                                 const std::string& kind) {
  for (std::size_t offset : offsets)
    for (Bits pattern : patterns) {
      EncodedRecord bytes;
      bytes.fill(0x5A);
      // The field width comes from the element type of the pattern table: 8, 4 or 2 bytes. A wider
      // type would overwrite the start of the next field.
      putBytes(bytes, offset, pattern, sizeof(Bits));
      expectInverse(bytes, kind + " @" + std::to_string(offset) + " " + std::to_string(pattern));
    }
}

// 164 records in all: 7 offsets by 16 doubles, 2 by 14 singles and 4 by 6 integers.
TEST(DecodeRecord, InverseOfEncodeOnOddPatternsInEveryNumericField) {
  expectInverseForEachPattern(kDoubleOffsets, kDoublePatterns, "double");
  expectInverseForEachPattern(kSingleOffsets, kSinglePatterns, "single");
  expectInverseForEachPattern(kInt16Offsets, kInt16Patterns, "int16");
}

// The same from the typed side: fields holding those values encode and
// decode to themselves, the NaN payloads and the zero signs included.
TEST(DecodeRecord, TypedFieldsSurviveEncodeAndDecode) {
  for (std::uint64_t pattern : kDoublePatterns) {
    for (std::uint32_t single : kSinglePatterns) {
      OrbitRecord r;
      r.isElliptic = -1;
      assignFixedText(r.name, "2 Pallas");
      r.perihelionDay = std::bit_cast<double>(pattern);
      // 13 is no calendar month, yet it has to come back unchanged, so neither direction may check
      // ranges.
      r.perihelionMonth = 13;
      r.perihelionYear = -32768;
      r.kindCode[0] = '\xFF';
      // The flipped sign bit makes this field differ from the other doubles, so mixing it up with
      // one of them would show.
      r.copiedDouble1 = std::bit_cast<double>(pattern ^ 0x8000000000000000);
      r.copiedDouble2 = std::bit_cast<double>(pattern);
      r.copiedDouble3 = std::bit_cast<double>(pattern);
      r.perihelionDistance = std::bit_cast<double>(pattern);
      r.eccentricity = std::bit_cast<double>(pattern);
      r.periodYears = std::bit_cast<double>(pattern);
      r.referenceYear = 2000;
      r.copiedSingle1 = std::bit_cast<float>(single);
      r.copiedSingle2 = std::bit_cast<float>(single ^ 0x80000000u);
      EncodedRecord bytes;
      encodeRecord(r, bytes);
      OrbitRecord back;
      decodeRecord(bytes, back);
      expectSameBits(r, back, std::to_string(pattern) + " / " + std::to_string(single));
    }
  }
}

// Every byte value in every byte of the name, and in kindCode.
TEST(DecodeRecord, EveryByteValueOfTheTextFields) {
  for (std::size_t position = 0; position < 28; ++position) {
    for (int value = 0; value < 256; ++value) {
      EncodedRecord bytes{};
      bytes[2 + position] = static_cast<std::uint8_t>(value);
      OrbitRecord r;
      decodeRecord(bytes, r);
      // char may be signed, hence the cast: 0xE0 would otherwise compare as -32 and not as 224.
      ASSERT_EQ(static_cast<std::uint8_t>(r.name[position]), value) << position;
      expectInverse(bytes, "name[" + std::to_string(position) + "] " + std::to_string(value));
    }
  }
  for (int value = 0; value < 256; ++value) {
    EncodedRecord bytes{};
    bytes[42] = static_cast<std::uint8_t>(value);
    OrbitRecord r;
    decodeRecord(bytes, r);
    ASSERT_EQ(static_cast<std::uint8_t>(r.kindCode[0]), value);
    expectInverse(bytes, "kindCode " + std::to_string(value));
  }
}

TEST(DecodeRecord, InverseOnRandomRecords) {
  // The seed is fixed, so the record number in a failure message stands for the same bytes on the
  // next run.
  std::mt19937_64 random(20220809);
  for (int i = 0; i < 20000; ++i) {
    EncodedRecord bytes;
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    expectInverse(bytes, "random record " + std::to_string(i));
    // Stops at the first bad record, as a broken codec could otherwise report thousands of them.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace orbitrax
