#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/failure.hpp"
#include "conversion/asteroid_columns.hpp"
#include "conversion/asteroid_fields.hpp"
#include "conversion/line_values.hpp"
#include "conversion/numeric_text.hpp"
#include "recordfile/orbit_record.hpp"
#include "support/asteroid_lines.hpp"
#include "support/bits.hpp"
#include "support/failures.hpp"
#include "support/files.hpp"

namespace orbitrax {
namespace {

using support::bitsOf;
using support::LineBuilder;

// Record and working values filled with a value no field can give, so that a
// field that is not set anew shows.
void poison(OrbitRecord& r, LineValues& v) {
  r.eccentricity = r.copiedDouble1 = r.copiedDouble2 = r.copiedDouble3 = 777.0;
  r.copiedSingle1 = r.copiedSingle2 = 777.0f;
  v.epochYear = v.epochMonth = v.epochDay = 777.0f;
  v.meanAnomaly = v.semiMajorAxis = 777.0;
}

std::optional<FailureKind> failureOf(std::string_view line, OrbitRecord& r, LineValues& v) {
  return support::failureOf([&] { readAsteroidFields(line, r, v); });
}

// Every numeric field, in table order.
std::vector<AsteroidField> numericFields() {
  std::vector<AsteroidField> fields;
  for (const auto& c : kAsteroidColumns)
    if (c.heldAs != HeldAs::Text) fields.push_back(c.field);
  return fields;
}

// A field's expected value as its bit pattern (32 bits for a single).
struct FieldBits {
  AsteroidField field;
  std::uint64_t bits;
};

void expectFields(const OrbitRecord& r, const LineValues& v, std::initializer_list<FieldBits> expected) {
  for (const auto& e : expected)
    EXPECT_EQ(support::storedBits(r, v, e.field), e.bits) << support::fieldName(e.field);
}

// The first line of the real list (tests/fixtures/asteroids.txt).
constexpr std::string_view kCeres =
    "1 Ceres (A801 AA)            MBA   48          2022 08 9.00 334.3272 2.7666190 0.078636 73.53163 80.26644 "
    "10.58680 3.3300 0.120";

TEST(ReadAsteroidFields, RealLine) {
  ASSERT_EQ(kCeres.size(), 127u);
  OrbitRecord r;
  LineValues v;
  poison(r, v);
  readAsteroidFields(kCeres, r, v);
  expectFields(r, v,
               {
                   {AsteroidField::epochYear, bitsOf(2022.0f)},
                   {AsteroidField::epochMonth, bitsOf(8.0f)},
                   {AsteroidField::epochDay, bitsOf(9.0f)},
                   {AsteroidField::meanAnomaly, bitsOf(334.3272)},
                   {AsteroidField::semiMajorAxis, bitsOf(2.7666190)},
                   {AsteroidField::eccentricity, bitsOf(0.078636)},
                   {AsteroidField::copiedDouble1, bitsOf(73.53163)},
                   {AsteroidField::copiedDouble2, bitsOf(80.26644)},
                   {AsteroidField::copiedDouble3, bitsOf(10.58680)},
                   {AsteroidField::copiedSingle1, bitsOf(3.33f)},
                   {AsteroidField::copiedSingle2, bitsOf(0.12f)},
               });
}

// The layout of the line, written out here as the input format gives it,
// apart from the column table that the converter reads. Each column holds a
// digit, so each field reads exactly the digits of its own columns and
// nothing of the ignored ones.
TEST(ReadAsteroidFields, ExactColumns) {
  struct Layout {
    AsteroidField field;
    std::size_t first;
    std::size_t width;
  };
  const Layout layout[] = {
      {AsteroidField::epochYear, 48, 4},      {AsteroidField::epochMonth, 53, 2},
      {AsteroidField::epochDay, 56, 4},       {AsteroidField::meanAnomaly, 61, 8},
      {AsteroidField::semiMajorAxis, 70, 9},  {AsteroidField::eccentricity, 80, 8},
      {AsteroidField::copiedDouble1, 89, 8},  {AsteroidField::copiedDouble2, 98, 8},
      {AsteroidField::copiedDouble3, 107, 8}, {AsteroidField::copiedSingle1, 116, 6},
      {AsteroidField::copiedSingle2, 123, 5},
  };
  std::string line(140, ' ');
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('1' + (i + 1) % 9);  // column c: 1 + c % 9
  auto digitsOf = [&](std::size_t column, std::size_t width) {
    double value = 0;
    for (std::size_t c = column; c < column + width; ++c) value = value * 10 + static_cast<double>(1 + c % 9);
    return value;
  };
  OrbitRecord r;
  LineValues v;
  poison(r, v);
  readAsteroidFields(line, r, v);
  for (const auto& l : layout) {
    EXPECT_EQ(support::storedBits(r, v, l.field), support::bitsAsHeld(l.field, digitsOf(l.first, l.width)))
        << support::fieldName(l.field);
  }
}

TEST(ReadAsteroidFields, ShortLineGivesZeroEverywhere) {
  for (std::size_t length : {0u, 1u, 28u, 47u}) {
    OrbitRecord r;
    LineValues v;
    poison(r, v);
    readAsteroidFields(std::string(length, '9'), r, v);
    for (const AsteroidField field : numericFields())
      EXPECT_EQ(support::storedBits(r, v, field), 0u) << support::fieldName(field) << ", length " << length;
  }
}

TEST(ReadAsteroidFields, LineEndingInsideAField) {
  LineBuilder b(60);
  b.at(48, "2022 08 9.00").at(61, "12.5");
  ASSERT_EQ(b.line().size(), 64u);
  OrbitRecord r;
  LineValues v;
  poison(r, v);
  readAsteroidFields(b.line(), r, v);
  EXPECT_EQ(bitsOf(v.epochYear), bitsOf(2022.0f));
  EXPECT_EQ(bitsOf(v.meanAnomaly), bitsOf(12.5));
  EXPECT_EQ(bitsOf(v.semiMajorAxis), 0u);
  EXPECT_EQ(bitsOf(r.copiedSingle2), 0u);
  // A line that ends inside the last field: columns 123-124 only.
  LineBuilder c(122);
  c.at(123, "-7");
  readAsteroidFields(c.line(), r, v);
  EXPECT_EQ(bitsOf(r.copiedSingle2), bitsOf(-7.0f));
}

TEST(ReadAsteroidFields, TabIsOneCharacterAndNothingIsTrimmed) {
  // A tab in the ignored columns changes no field; a tab inside a field is
  // ignored by the parse like a blank.
  LineBuilder b;
  b.at(1, "\t").at(30, "\t\t").at(48, "\t199").at(61, "1\t2.5").at(116, "3,25").at(123, "  1  ");
  b.at(128, "99999");  // column 128 on is ignored
  OrbitRecord r;
  LineValues v;
  readAsteroidFields(b.line(), r, v);
  EXPECT_EQ(bitsOf(v.epochYear), bitsOf(199.0f));
  EXPECT_EQ(bitsOf(v.meanAnomaly), bitsOf(12.5));
  EXPECT_EQ(bitsOf(r.copiedSingle1), bitsOf(3.25f));  // decimal comma
  EXPECT_EQ(bitsOf(r.copiedSingle2), bitsOf(1.0f));
}

TEST(ReadAsteroidFields, EveryFieldSetAnewOnEachLine) {
  OrbitRecord r;
  LineValues v;
  readAsteroidFields(kCeres, r, v);
  // The next line reaches only the epoch year: everything else becomes 0.
  readAsteroidFields(LineBuilder(51).at(48, "1999").line(), r, v);
  for (const AsteroidField field : numericFields()) {
    const std::uint64_t expected = field == AsteroidField::epochYear ? bitsOf(1999.0f) : 0u;
    EXPECT_EQ(support::storedBits(r, v, field), expected) << support::fieldName(field);
  }
}

TEST(ReadAsteroidFields, SingleHolding) {
  OrbitRecord r;
  LineValues v;
  readAsteroidFields(LineBuilder().at(56, "12.3").at(116, "3.4E38").at(123, "-1E-4").line(), r, v);
  EXPECT_EQ(bitsOf(v.epochDay), bitsOf(12.3f));
  EXPECT_EQ(bitsOf(r.copiedSingle1), bitsOf(3.4e38f));
  EXPECT_TRUE(std::isfinite(r.copiedSingle1));
  EXPECT_EQ(bitsOf(r.copiedSingle2), bitsOf(-1e-4f));
  // '12.34' as an epoch day text: the field has 4 columns, so the text
  // itself goes through the parse and the holding rule here.
  EXPECT_EQ(bitsOf(holdAsSingle(parseNumericField("12.34"))), bitsOf(12.34f));
}

TEST(ReadAsteroidFields, SingleHoldingSubnormalsAndSignedZero) {
  OrbitRecord r;
  LineValues v;
  readAsteroidFields(LineBuilder().at(116, "1E-40").at(123, "1E-46").line(), r, v);
  EXPECT_EQ(bitsOf(r.copiedSingle1), 0x000116C2u);  // subnormal single nearest 1E-40
  EXPECT_EQ(bitsOf(r.copiedSingle2), 0u);           // single zero
  readAsteroidFields(LineBuilder().at(116, "-1E-46").line(), r, v);
  EXPECT_EQ(bitsOf(r.copiedSingle1), 0x80000000u);  // single negative zero
}

TEST(HoldAsSingle, RoundsToNearestEven) {
  EXPECT_EQ(bitsOf(holdAsSingle(12.34)), bitsOf(12.34f));
  EXPECT_EQ(bitsOf(holdAsSingle(1.0 + 0x1p-24)), bitsOf(1.0f));                      // tie, down to even
  EXPECT_EQ(bitsOf(holdAsSingle(1.0 + 3 * 0x1p-24)), bitsOf(1.0f + 0x1p-22f));       // tie, up to even
  EXPECT_EQ(bitsOf(holdAsSingle(1.0 + 0x1p-24 + 0x1p-40)), bitsOf(1.0f + 0x1p-23f)); // above the tie
  EXPECT_EQ(bitsOf(holdAsSingle(3.4e38)), bitsOf(3.4e38f));
  EXPECT_EQ(bitsOf(holdAsSingle(1e-40)), 0x000116C2u);
  EXPECT_EQ(bitsOf(holdAsSingle(0x1p-150)), 0u);             // half the smallest subnormal: tie to 0
  EXPECT_EQ(bitsOf(holdAsSingle(0x1.8p-150)), 1u);           // above half: smallest subnormal
  EXPECT_EQ(bitsOf(holdAsSingle(1e-46)), 0u);
  EXPECT_EQ(bitsOf(holdAsSingle(-1e-46)), 0x80000000u);
  EXPECT_EQ(bitsOf(holdAsSingle(-0.0)), 0x80000000u);
  EXPECT_EQ(bitsOf(holdAsSingle(std::nextafter(0x1.ffffffp127, 0.0))), bitsOf(FLT_MAX));
}

TEST(HoldAsSingle, OverflowFromTheThreshold) {
  for (double d : {0x1.ffffffp127, -0x1.ffffffp127, 3.5e38, 1e300, DBL_MAX})
    EXPECT_EQ(support::failureOf(holdAsSingle, d), FailureKind::Overflow) << d;
}

TEST(ReadAsteroidFields, OverflowWhenHeldAsSingle) {
  OrbitRecord r;
  LineValues v;
  // Parses as a double in a double field ...
  readAsteroidFields(LineBuilder().at(89, "3.5E38").line(), r, v);
  EXPECT_EQ(bitsOf(r.copiedDouble1), bitsOf(3.5e38));
  // ... but cannot be held as single.
  EXPECT_EQ(failureOf(LineBuilder().at(116, "3.5E38").line(), r, v), std::optional<FailureKind>(FailureKind::Overflow));
  EXPECT_EQ(failureOf(LineBuilder().at(48, "4E38").line(), r, v), std::optional<FailureKind>(FailureKind::Overflow));
}

TEST(ReadAsteroidFields, FailuresAreRaisedInTableOrder) {
  OrbitRecord r;
  LineValues v;
  poison(r, v);
  // meanAnomaly is read, semiMajorAxis overflows, eccentricity is not reached.
  const auto line = LineBuilder().at(61, "5").at(70, "2E308").at(80, "0.5").line();
  EXPECT_EQ(failureOf(line, r, v), std::optional<FailureKind>(FailureKind::Overflow));
  EXPECT_EQ(bitsOf(v.meanAnomaly), bitsOf(5.0));
  EXPECT_EQ(bitsOf(r.eccentricity), bitsOf(777.0));
  // A rejected suffix.
  EXPECT_EQ(failureOf(LineBuilder().at(80, "0.5%").line(), r, v), std::optional<FailureKind>(FailureKind::TypeMismatch));
  EXPECT_EQ(failureOf(LineBuilder().at(123, "1E2%").line(), r, v), std::optional<FailureKind>(FailureKind::TypeMismatch));
}

TEST(ReadAsteroidFields, SemiMajorAxisWithoutNumber) {
  OrbitRecord r;
  LineValues v;
  poison(r, v);
  readAsteroidFields(LineBuilder().at(70, "abc").line(), r, v);
  EXPECT_EQ(bitsOf(v.semiMajorAxis), 0u);
}

}  // namespace
}  // namespace orbitrax

namespace orbitrax {
namespace {

// The shared asteroid list against the golden records of the reference model
// (tests/reference/orbit_model.py): every record byte that the field reading
// sets, on every line.
TEST(ReadAsteroidFields, SharedListMatchesGoldenRecords) {
  const std::string source = support::readFileBytes(support::fixturePath("asteroids.txt"));
  const std::string golden = support::readFileBytes(support::fixturePath("asteroids.atr"));
  if (source.empty() || golden.empty()) GTEST_SKIP() << "shared list or fixture missing";
  std::size_t lineCount = 0;
  std::size_t start = 0;
  while (start < source.size()) {
    std::size_t end = source.find("\r\n", start);
    if (end == std::string::npos) end = source.size();
    const std::string_view line(source.data() + start, end - start);
    start = end + 2;
    if (line.empty()) continue;
    ASSERT_LE((lineCount + 1) * kOrbitRecordSize, golden.size());
    OrbitRecord r;
    LineValues v;
    readAsteroidFields(line, r, v);
    EncodedRecord bytes;
    encodeRecord(r, bytes);
    const auto* expected = reinterpret_cast<const std::uint8_t*>(golden.data()) + lineCount * kOrbitRecordSize;
    // copiedDouble1..3 (43-66), eccentricity (75-82), copiedSingle1..2 (93-100).
    for (auto [from, to] : {std::pair{43, 67}, std::pair{75, 83}, std::pair{93, 101}}) {
      for (int i = from; i < to; ++i) {
        ASSERT_EQ(bytes[static_cast<std::size_t>(i)], expected[i]) << "line " << lineCount + 1 << " offset " << i;
      }
    }
    ++lineCount;
  }
  EXPECT_EQ(lineCount * kOrbitRecordSize, golden.size());
  EXPECT_EQ(lineCount, 7098u);
}

}  // namespace
}  // namespace orbitrax
