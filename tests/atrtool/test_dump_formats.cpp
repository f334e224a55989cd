#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "atrtool/dump_formats.hpp"
#include "dump_records.hpp"

namespace orbitrax::atrtool {
namespace {

std::string header(DumpFormat format) {
  std::string out;
  appendDumpHeader(out, format);
  return out;
}

std::string row(DumpFormat format, std::uint64_t n, const OrbitRecord& r) {
  std::string out;
  appendDumpRow(out, format, n, r);
  return out;
}

TEST(DumpFormats, FormatNames) {
  EXPECT_EQ(dumpFormatNamed("table"), DumpFormat::Table);
  EXPECT_EQ(dumpFormatNamed("csv"), DumpFormat::Csv);
  EXPECT_EQ(dumpFormatNamed("jsonl"), DumpFormat::JsonLines);
  for (const char* bad : {"", "CSV", "json", "tab", "table "}) EXPECT_FALSE(dumpFormatNamed(bad)) << bad;
}

TEST(DumpFormats, CsvHeaderAndRows) {
  EXPECT_EQ(header(DumpFormat::Csv),
            "record,isElliptic,name,perihelionDay,perihelionMonth,perihelionYear,kindCode,copiedDouble1,"
            "copiedDouble2,copiedDouble3,perihelionDistance,eccentricity,periodYears,referenceYear,"
            "copiedSingle1,copiedSingle2\r\n");
  EXPECT_EQ(row(DumpFormat::Csv, 1, tests::ceresRecord()),
            "1,1,1 Ceres (A801 AA),6.86522110303243,12,2022,T,73.53163,80.26644,10.5868,2.549063148316,"
            "0.078636,4.601760720593711,2000,3.33,0.12\r\n");
  EXPECT_EQ(row(DumpFormat::Csv, 42524428, tests::foreignRecord()),
            "42524428,-2,\"\\x00Smith, \"\"J\"\"\\x5C\\xE9\\x7F\",-3.25,-7,-32768,\\x0A,-0,5e-324,"
            "nan(0x7ff8000000000001),inf,-inf,nan(0xfff8000000000000),-1,-0,nan(0x7fc00001)\r\n");
  EXPECT_EQ(row(DumpFormat::Csv, 7, tests::blankRecord()), "7,0,,0,0,0, ,0,0,0,0,0,0,0,0,0\r\n");
}

TEST(DumpFormats, JsonLinesRows) {
  EXPECT_EQ(header(DumpFormat::JsonLines), "");
  EXPECT_EQ(row(DumpFormat::JsonLines, 1, tests::ceresRecord()),
            "{\"record\":1,\"isElliptic\":1,\"name\":\"1 Ceres (A801 AA)\",\"perihelionDay\":6.86522110303243,"
            "\"perihelionMonth\":12,\"perihelionYear\":2022,\"kindCode\":\"T\",\"copiedDouble1\":73.53163,"
            "\"copiedDouble2\":80.26644,\"copiedDouble3\":10.5868,\"perihelionDistance\":2.549063148316,"
            "\"eccentricity\":0.078636,\"periodYears\":4.601760720593711,\"referenceYear\":2000,"
            "\"copiedSingle1\":3.33,\"copiedSingle2\":0.12}\n");
  // No NaN or infinity in JSON: their text as a string. The name's bytes as
  // Latin-1 characters in UTF-8, the controls escaped.
  EXPECT_EQ(row(DumpFormat::JsonLines, 42524428, tests::foreignRecord()),
            "{\"record\":42524428,\"isElliptic\":-2,\"name\":\"\\u0000Smith, \\\"J\\\"\\\\\xC3\xA9\\u007f\","
            "\"perihelionDay\":-3.25,\"perihelionMonth\":-7,\"perihelionYear\":-32768,\"kindCode\":\"\\n\","
            "\"copiedDouble1\":-0,\"copiedDouble2\":5e-324,\"copiedDouble3\":\"nan(0x7ff8000000000001)\","
            "\"perihelionDistance\":\"inf\",\"eccentricity\":\"-inf\",\"periodYears\":\"nan(0xfff8000000000000)\","
            "\"referenceYear\":-1,\"copiedSingle1\":-0,\"copiedSingle2\":\"nan(0x7fc00001)\"}\n");
  EXPECT_EQ(row(DumpFormat::JsonLines, 7, tests::blankRecord()),
            "{\"record\":7,\"isElliptic\":0,\"name\":\"\",\"perihelionDay\":0,\"perihelionMonth\":0,"
            "\"perihelionYear\":0,\"kindCode\":\" \",\"copiedDouble1\":0,\"copiedDouble2\":0,\"copiedDouble3\":0,"
            "\"perihelionDistance\":0,\"eccentricity\":0,\"periodYears\":0,\"referenceYear\":0,"
            "\"copiedSingle1\":0,\"copiedSingle2\":0}\n");
}

// The table: fixed columns two blanks apart; a value wider than its column
// shifts the rest of its own row only.
TEST(DumpFormats, TableHeaderAndRows) {
  EXPECT_EQ(header(DumpFormat::Table),
            "  record  isElliptic  name                          perihelion              perihelionDay  kindCode"
            "        copiedDouble1        copiedDouble2        copiedDouble3   perihelionDistance"
            "         eccentricity          periodYears  referenceYear  copiedSingle1  copiedSingle2\n");
  EXPECT_EQ(row(DumpFormat::Table, 1, tests::ceresRecord()),
            "       1           1  1 Ceres (A801 AA)             2022-12-06 20:46     6.86522110303243  T       "
            "             73.53163             80.26644              10.5868       2.549063148316"
            "             0.078636    4.601760720593711           2000           3.33           0.12\n");
  // The raw perihelion (20 characters in a column of 16) and the NaNs push
  // the cells after them to the right.
  EXPECT_EQ(row(DumpFormat::Table, 42524428, tests::foreignRecord()),
            "42524428          -2  \\x00Smith, \"J\"\\x5C\\xE9\\x7F    year -32768 month -7 day -3.25"
            "                -3.25  \\x0A                       -0               5e-324  nan(0x7ff8000000000001)"
            "                  inf                 -inf  nan(0xfff8000000000000)             -1             -0"
            "  nan(0x7fc00001)\n");
  EXPECT_EQ(row(DumpFormat::Table, 7, tests::blankRecord()),
            "       7           0                                year 0 month 0 day 0                    0"
            "                              0                    0                    0                    0"
            "                    0                    0              0              0              0\n");
  for (DumpFormat format : {DumpFormat::Table, DumpFormat::Csv, DumpFormat::JsonLines}) {
    const std::string line = row(format, 1, tests::ceresRecord());
    EXPECT_EQ(line.find('\n'), line.size() - 1);
  }
}

}  // namespace
}  // namespace orbitrax::atrtool
