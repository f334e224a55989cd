// End-to-end runs of the binary: the fields of a line reach their record
// bytes, a field failure ends the run through the read/write route, and
// whole lists give the reference model's records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "conversion/asteroid_columns.hpp"
#include "support/asteroid_lines.hpp"
#include "support/console_texts.hpp"
#include "support/files.hpp"
#include "support/run_converter.hpp"

namespace orbitrax {
namespace {

using support::console::closingText;
using support::console::kBanner;
using support::console::kReadWriteFailure;

std::string hexOf(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Bytes from `offset` of a record, as hexadecimal text.
struct RecordBytes {
  std::size_t offset;
  std::string hex;
  const char* what;
};

// Each row's bytes in record `index` (from 0) of the file.
void expectBytes(const std::string& file, std::size_t index, std::initializer_list<RecordBytes> rows) {
  for (const auto& row : rows) {
    const std::size_t at = index * 101 + row.offset;
    ASSERT_LE(at + row.hex.size() / 2, file.size()) << row.what;
    EXPECT_EQ(hexOf(std::string_view(file).substr(at, row.hex.size() / 2)), row.hex)
        << row.what << " (record " << index + 1 << ", offset " << row.offset << ")";
  }
}

// A line of 127 columns: the name, a catalogue note in the ignored columns,
// and each field's text from the field's first column.
std::string lineOf(std::string_view name, std::string_view year, std::string_view month, std::string_view day,
                   std::string_view m, std::string_view a, std::string_view e, std::string_view d1,
                   std::string_view d2, std::string_view d3, std::string_view s1, std::string_view s2) {
  support::LineBuilder line;
  line.at(1, name).at(30, "AMO   JPL 659");
  line.left(AsteroidField::epochYear, year).left(AsteroidField::epochMonth, month).left(AsteroidField::epochDay, day);
  line.left(AsteroidField::meanAnomaly, m).left(AsteroidField::semiMajorAxis, a).left(AsteroidField::eccentricity, e);
  line.left(AsteroidField::copiedDouble1, d1).left(AsteroidField::copiedDouble2, d2);
  line.left(AsteroidField::copiedDouble3, d3);
  line.left(AsteroidField::copiedSingle1, s1).left(AsteroidField::copiedSingle2, s2);
  return line.line();
}

// Every field filled, with a decimal comma, a radix number, a D exponent, a
// type suffix and singles.
const std::string kFullLine = lineOf("433 Eros (A898 PA)", "2022", "08", "9,50", "310.3422", "1.4579508", "0.222725",
                                     "&HB2", "-3.043D2", "10.8277#", "11,16", "-0.15");

TEST(FieldsEndToEnd, EveryFieldOfALineReachesItsRecordBytes) {
  ASSERT_EQ(kFullLine.size(), 127u);
  support::TempDir dir;
  dir.write("EROS.TXT", kFullLine + "\r\n");
  const auto r = support::runIn(dir, {"EROS.TXT", "EROS.ATR"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("EROS.ATR"));
  const std::string atr = dir.read("EROS.ATR");
  ASSERT_EQ(atr.size(), 101u);
  expectBytes(atr, 0,
              {
                  {2, hexOf("433 Eros (A898 PA)          "), "name"},
                  {42, "54", "kindCode"},
                  {43, "0000000000406640", "copiedDouble1 &HB2 = 178"},
                  {51, "cdcccccccc0473c0", "copiedDouble2 -3.043D2"},
                  {59, "64cc5d4bc8a72540", "copiedDouble3 10.8277#"},
                  {75, "6e3480b74082cc3f", "eccentricity 0.222725"},
                  {91, "d007", "referenceYear"},
                  {93, "5c8f3241", "copiedSingle1 11,16"},
                  {97, "9a9919be", "copiedSingle2 -0.15"},
              });
}

// A file whose third line fails in a field: two records, the read/write
// message after the banner, exit status 1; nothing of lines 3 and 4.
TEST(FieldsEndToEnd, FieldFailureOnTheThirdLineKeepsTwoRecords) {
  struct Case {
    const char* what;
    std::string line;
  };
  const Case cases[] = {
      {"2E308 in semiMajorAxis", lineOf("Overflow", "2022", "08", "9.00", "1", "2E308", "0.1", "1", "1", "1", "1", "1")},
      {"3.5E38 held as single", lineOf("Single", "2022", "08", "9.00", "1", "2", "0.1", "1", "1", "1", "3.5E38", "1")},
      {"0.5% in eccentricity", lineOf("Mismatch", "2022", "08", "9.00", "1", "2", "0.5%", "1", "1", "1", "1", "1")},
  };
  const std::string first = lineOf("1 Ceres (A801 AA)", "2022", "08", "9.00", "334.3272", "2.7666190", "0.078636",
                                   "73.53163", "80.26644", "10.58680", "3.3300", "0.120");
  const std::string& second = kFullLine;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    support::TempDir dir;
    dir.write("SKY.TXT", first + "\r\n" + second + "\r\n" + c.line + "\r\n" + first + "\r\n");
    const auto r = support::runIn(dir, {"SKY.TXT", "SKY.ATR"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure);
    const std::string atr = dir.read("SKY.ATR");
    ASSERT_EQ(atr.size(), 202u);
    // Both records whole: their names and the fields read from the line.
    expectBytes(atr, 0, {{2, hexOf("1 Ceres (A801 AA)           "), "name"}, {75, "25cb49287d21b43f", "eccentricity"}});
    expectBytes(atr, 1,
                {{2, hexOf("433 Eros (A898 PA)          "), "name"},
                 {43, "0000000000406640", "copiedDouble1"},
                 {97, "9a9919be", "copiedSingle2"}});
  }
}

// Whole lists through the binary: every byte of every record against the
// records of the exact-rational reference model
// (tests/reference/orbit_model.py), which shares no code with the converter:
// the real list of the fixtures, and the sample list the README converts,
// whose records are the first twenty of it.
TEST(FieldsEndToEnd, WholeListsGiveTheReferenceRecords) {
  struct Case {
    std::string source;   // in the repository
    const char* typed[2];  // the names on the command line
    const char* shown;     // the destination in the closing message
    std::size_t records;
  };
  const Case cases[] = {
      {"tests/fixtures/asteroids.txt", {"AST.TXT", "AST.ATR"}, "AST.ATR", 7098},
      {"examples/sample.txt", {"sample.txt", "sample.atr"}, "SAMPLE.ATR", 20},
  };
  const std::string golden = support::readFileBytes(support::fixturePath("asteroids.atr"));
  ASSERT_EQ(golden.size(), 7098u * 101u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    support::TempDir dir;
    dir.write(c.typed[0], support::readFileBytes(support::repositoryPath(c.source)));
    const auto r = support::runIn(dir, {c.typed[0], c.typed[1]});
    EXPECT_EQ(r.stdoutBytes, kBanner + closingText(c.shown));
    EXPECT_EQ(r.exitStatus, 0);
    const std::string atr = dir.read(c.typed[1]);
    const std::string expected = golden.substr(0, c.records * 101);
    ASSERT_EQ(atr.size(), expected.size());
    const auto first = std::mismatch(atr.begin(), atr.end(), expected.begin());
    EXPECT_TRUE(first.first == atr.end()) << "first difference in record " << (first.first - atr.begin()) / 101 + 1
                                          << " at offset " << (first.first - atr.begin()) % 101;
  }
}

}  // namespace
}  // namespace orbitrax
