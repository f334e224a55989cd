// End-to-end runs of the binary: the fields of a line reach their record
// bytes, and a field failure ends the run through the read/write route.
#include <gtest/gtest.h>

#include "support/console_texts.hpp"
#include "support/files.hpp"
#include "support/run_converter.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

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

// Bytes [offset, offset + expectedHex.size() / 2) of record `index` (from 0).
void expectBytes(const std::string& file, std::size_t index, std::size_t offset, std::string_view expectedHex,
                 std::string_view what) {
  const std::size_t at = index * 101 + offset;
  ASSERT_LE(at + expectedHex.size() / 2, file.size()) << what;
  EXPECT_EQ(hexOf(std::string_view(file).substr(at, expectedHex.size() / 2)), expectedHex)
      << what << " (record " << index + 1 << ", offset " << offset << ")";
}

// Columns:  1-28 name, 29-47 ignored, 48-51 year, 53-54 month, 56-59 day,
// 61-68 M, 70-78 a, 80-87 e, 89-96 d1, 98-105 d2, 107-114 d3, 116-121 s1,
// 123-127 s2.
std::string lineOf(std::string_view name, std::string_view year, std::string_view month, std::string_view day,
                   std::string_view m, std::string_view a, std::string_view e, std::string_view d1,
                   std::string_view d2, std::string_view d3, std::string_view s1, std::string_view s2) {
  std::string line(127, ' ');
  auto put = [&](std::size_t column, std::string_view text) { line.replace(column - 1, text.size(), text); };
  put(1, name);
  put(30, "AMO   JPL 659");
  put(48, year);
  put(53, month);
  put(56, day);
  put(61, m);
  put(70, a);
  put(80, e);
  put(89, d1);
  put(98, d2);
  put(107, d3);
  put(116, s1);
  put(123, s2);
  return line;
}

// Every field filled, with a decimal comma, a radix number, a D exponent, a
// type suffix and singles.
const std::string kFullLine = lineOf("433 Eros (A898 PA)", "2022", "08", "9,50", "310.3422", "1.4579508", "0.222725",
                                     "&HB2", "-3.043D2", "10.8277#", "11,16", "-0.15");

TEST(FieldsEndToEnd, EveryFieldOfALineReachesItsRecordBytes) {
  ASSERT_EQ(kFullLine.size(), 127u);
  support::TempDir dir;
  dir.write("EROS.TXT", kFullLine + "\r\n");
  support::RunOptions o;
  o.args = {"EROS.TXT", "EROS.ATR"};
  o.cwd = dir.path();
  const auto r = support::runConverter(o);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("EROS.ATR"));
  const std::string atr = dir.read("EROS.ATR");
  ASSERT_EQ(atr.size(), 101u);
  expectBytes(atr, 0, 2, hexOf("433 Eros (A898 PA)          "), "name");
  expectBytes(atr, 0, 42, "54", "kindCode");
  expectBytes(atr, 0, 43, "0000000000406640", "copiedDouble1 &HB2 = 178");
  expectBytes(atr, 0, 51, "cdcccccccc0473c0", "copiedDouble2 -3.043D2");
  expectBytes(atr, 0, 59, "64cc5d4bc8a72540", "copiedDouble3 10.8277#");
  expectBytes(atr, 0, 75, "6e3480b74082cc3f", "eccentricity 0.222725");
  expectBytes(atr, 0, 91, "d007", "referenceYear");
  expectBytes(atr, 0, 93, "5c8f3241", "copiedSingle1 11,16");
  expectBytes(atr, 0, 97, "9a9919be", "copiedSingle2 -0.15");
}

// A file whose third line fails in a field: two records, the read/write
// message after the banner, exit status 1; nothing of lines 3 and 4.
void expectThirdLineFails(std::string_view failingLine, std::string_view what) {
  const std::string first = lineOf("1 Ceres (A801 AA)", "2022", "08", "9.00", "334.3272", "2.7666190", "0.078636",
                                   "73.53163", "80.26644", "10.58680", "3.3300", "0.120");
  const std::string second = kFullLine;
  support::TempDir dir;
  dir.write("SKY.TXT", first + "\r\n" + second + "\r\n" + std::string(failingLine) + "\r\n" + first + "\r\n");
  support::RunOptions o;
  o.args = {"SKY.TXT", "SKY.ATR"};
  o.cwd = dir.path();
  const auto r = support::runConverter(o);
  EXPECT_EQ(r.exitStatus, 1) << what;
  EXPECT_EQ(r.stdoutBytes, kBanner + kReadWriteFailure) << what;
  const std::string atr = dir.read("SKY.ATR");
  ASSERT_EQ(atr.size(), 202u) << what;
  // Both records whole: their names and the fields read from the line.
  expectBytes(atr, 0, 2, hexOf("1 Ceres (A801 AA)           "), what);
  expectBytes(atr, 0, 75, "25cb49287d21b43f", what);  // eccentricity 0.078636
  expectBytes(atr, 1, 2, hexOf("433 Eros (A898 PA)          "), what);
  expectBytes(atr, 1, 43, "0000000000406640", what);
  expectBytes(atr, 1, 97, "9a9919be", what);
}

TEST(FieldsEndToEnd, OverflowOnTheThirdLine) {
  expectThirdLineFails(lineOf("Overflow", "2022", "08", "9.00", "1", "2E308", "0.1", "1", "1", "1", "1", "1"),
                       "2E308 in semiMajorAxis");
}

TEST(FieldsEndToEnd, SingleOverflowOnTheThirdLine) {
  expectThirdLineFails(lineOf("Single", "2022", "08", "9.00", "1", "2", "0.1", "1", "1", "1", "3.5E38", "1"),
                       "3.5E38 held as single");
}

TEST(FieldsEndToEnd, TypeMismatchOnTheThirdLine) {
  expectThirdLineFails(lineOf("Mismatch", "2022", "08", "9.00", "1", "2", "0.5%", "1", "1", "1", "1", "1"),
                       "0.5% in eccentricity");
}

// The whole asteroid list through the binary: every byte of every record
// against the records of the exact-rational reference model
// (tests/reference/orbit_model.py), which shares no code with the converter.
TEST(FieldsEndToEnd, AsteroidListGivesTheReferenceRecords) {
  const std::string source = support::readFileBytes(support::fixturePath("asteroids.txt"));
  const std::string golden = support::readFileBytes(support::fixturePath("asteroids.atr"));
  ASSERT_EQ(golden.size(), 7098u * 101u);
  support::TempDir dir;
  dir.write("AST.TXT", source);
  support::RunOptions o;
  o.args = {"AST.TXT", "AST.ATR"};
  o.cwd = dir.path();
  const auto r = support::runConverter(o);
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("AST.ATR"));
  EXPECT_EQ(r.exitStatus, 0);
  const std::string atr = dir.read("AST.ATR");
  ASSERT_EQ(atr.size(), golden.size());
  const auto first = std::mismatch(atr.begin(), atr.end(), golden.begin());
  EXPECT_TRUE(first.first == atr.end()) << "first difference in record " << (first.first - atr.begin()) / 101 + 1
                                        << " at offset " << (first.first - atr.begin()) % 101;
}

// The sample list the README converts: its records are the first twenty of
// the list above.
TEST(FieldsEndToEnd, SampleListGivesTheReferenceRecords) {
  const std::string golden = support::readFileBytes(support::fixturePath("asteroids.atr"));
  support::TempDir dir;
  dir.write("sample.txt", support::readFileBytes(support::repositoryPath("examples/sample.txt")));
  support::RunOptions o;
  o.args = {"sample.txt", "sample.atr"};
  o.cwd = dir.path();
  const auto r = support::runConverter(o);
  EXPECT_EQ(r.stdoutBytes, kBanner + closingText("SAMPLE.ATR"));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(dir.read("sample.atr"), golden.substr(0, 20 * 101));
}

}  // namespace
}  // namespace orbitrax
