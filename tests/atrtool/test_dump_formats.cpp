#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "atrtool/dump_formats.hpp"
#include "dump_records.hpp"

namespace orbitrax::atrtool {
namespace {

using namespace std::string_literals;

DumpLayout layoutOf(DumpFormat format, NameEncoding encoding = NameEncoding::Utf8) {
  DumpLayout layout;
  layout.format = format;
  layout.columns = defaultColumns(format);
  layout.encoding = encoding;
  return layout;
}

std::string header(const DumpLayout& layout) {
  std::string out;
  DumpWriter(layout).appendBegin(out);
  return out;
}

std::string row(const DumpLayout& layout, std::uint64_t n, const OrbitRecord& r) {
  std::string out;
  DumpWriter(layout).appendRow(out, n, r);
  return out;
}
std::string row(DumpFormat format, std::uint64_t n, const OrbitRecord& r) { return row(layoutOf(format), n, r); }

ColumnList columnsNamed(std::initializer_list<std::string_view> names) {
  ColumnList columns;
  for (const std::string_view name : names) columns.push_back(*dumpColumnNamed(name));
  return columns;
}

TEST(DumpFormats, FormatAndColumnNames) {
  EXPECT_EQ(dumpFormatNamed("table"), DumpFormat::Table);
  EXPECT_EQ(dumpFormatNamed("csv"), DumpFormat::Csv);
  EXPECT_EQ(dumpFormatNamed("tsv"), DumpFormat::Tsv);
  EXPECT_EQ(dumpFormatNamed("json"), DumpFormat::Json);
  EXPECT_EQ(dumpFormatNamed("jsonl"), DumpFormat::JsonLines);
  for (const char* bad : {"", "CSV", "tab", "table ", "ndjson"}) EXPECT_FALSE(dumpFormatNamed(bad)) << bad;
  for (const DumpColumn& column : kDumpColumns) EXPECT_EQ(kDumpColumns[*dumpColumnNamed(column.name)].name, column.name);
  for (const char* bad : {"", "Name", "name ", "all", "perihelionday"}) EXPECT_FALSE(dumpColumnNamed(bad)) << bad;
}

TEST(DumpFormats, CsvHeaderAndRows) {
  const DumpLayout csv = layoutOf(DumpFormat::Csv);
  EXPECT_EQ(header(csv),
            "record,isElliptic,name,perihelionDay,perihelionMonth,perihelionYear,kindCode,copiedDouble1,"
            "copiedDouble2,copiedDouble3,perihelionDistance,eccentricity,periodYears,referenceYear,"
            "copiedSingle1,copiedSingle2\r\n");
  EXPECT_EQ(row(csv, 1, tests::ceresRecord()),
            "1,1,1 Ceres (A801 AA),6.86522110303243,12,2022,T,73.53163,80.26644,10.5868,2.549063148316,"
            "0.078636,4.601760720593711,2000,3.33,0.12\r\n");
  // The text itself, decoded (here as Latin-1), in RFC 4180's quoting only:
  // the NUL, the backslash and DEL as they are, é in UTF-8, the LF of
  // kindCode inside quotes.
  EXPECT_EQ(row(layoutOf(DumpFormat::Csv, NameEncoding::Latin1), 42524428, tests::foreignRecord()),
            "42524428,-2,\"\0Smith, \"\"J\"\"\\\xC3\xA9\x7F\",-3.25,-7,-32768,\"\n\",-0,5e-324,"
            "nan(0x7ff8000000000001),inf,-inf,nan(0xfff8000000000000),-1,-0,nan(0x7fc00001)\r\n"s);
  EXPECT_EQ(row(csv, 7, tests::blankRecord()), "7,0,,0,0,0, ,0,0,0,0,0,0,0,0,0\r\n");
  DumpLayout noHeader = csv;
  noHeader.header = false;
  EXPECT_EQ(header(noHeader), "");
}

// Tab-separated, jq's @tsv escapes, LF line ends; a text cell that begins
// as a formula would gets the same ' as in CSV.
TEST(DumpFormats, TsvHeaderAndRows) {
  DumpLayout tsv = layoutOf(DumpFormat::Tsv, NameEncoding::Latin1);
  tsv.columns = columnsNamed({"record", "name", "kindCode", "perihelionDay", "perihelion"});
  EXPECT_EQ(header(tsv), "record\tname\tkindCode\tperihelionDay\tperihelion\n");
  EXPECT_EQ(row(tsv, 3, tests::foreignRecord()),
            "3\t\0Smith, \"J\"\\\\\xC3\xA9\x7F\t\\n\t-3.25\tyear -32768 month -7 day -3.25\n"s);
  OrbitRecord tabbed = tests::ceresRecord();
  assignFixedText(tabbed.name, "=A\tB\r\n");
  EXPECT_EQ(row(tsv, 1, tabbed), "1\t'=A\\tB\\r\\n\tT\t6.86522110303243\t2022-12-06 20:46\n");
  EXPECT_EQ(header(layoutOf(DumpFormat::Tsv)).substr(0, 25), "record\tisElliptic\tname\tpe");
}

TEST(DumpFormats, JsonLinesRows) {
  const DumpLayout jsonl = layoutOf(DumpFormat::JsonLines);
  EXPECT_EQ(header(jsonl), "");
  EXPECT_EQ(row(jsonl, 1, tests::ceresRecord()),
            "{\"record\":1,\"isElliptic\":1,\"name\":\"1 Ceres (A801 AA)\","
            "\"name_hex\":\"31204365726573202841383031204141292020202020202020202020\","
            "\"perihelionDay\":6.86522110303243,"
            "\"perihelionMonth\":12,\"perihelionYear\":2022,\"kindCode\":\"T\",\"copiedDouble1\":73.53163,"
            "\"copiedDouble2\":80.26644,\"copiedDouble3\":10.5868,\"perihelionDistance\":2.549063148316,"
            "\"eccentricity\":0.078636,\"periodYears\":4.601760720593711,\"referenceYear\":2000,"
            "\"copiedSingle1\":3.33,\"copiedSingle2\":0.12}\n");
  // No NaN or infinity in JSON: their text as a string. The name decoded
  // (as Latin-1 here), in UTF-8, the controls escaped; name_hex the 28
  // bytes exactly.
  EXPECT_EQ(row(layoutOf(DumpFormat::JsonLines, NameEncoding::Latin1), 42524428, tests::foreignRecord()),
            "{\"record\":42524428,\"isElliptic\":-2,\"name\":\"\\u0000Smith, \\\"J\\\"\\\\\xC3\xA9\\u007f\","
            "\"name_hex\":\"00536d6974682c20224a225ce97f2020202020202020202020202020\","
            "\"perihelionDay\":-3.25,\"perihelionMonth\":-7,\"perihelionYear\":-32768,\"kindCode\":\"\\n\","
            "\"copiedDouble1\":-0,\"copiedDouble2\":5e-324,\"copiedDouble3\":\"nan(0x7ff8000000000001)\","
            "\"perihelionDistance\":\"inf\",\"eccentricity\":\"-inf\",\"periodYears\":\"nan(0xfff8000000000000)\","
            "\"referenceYear\":-1,\"copiedSingle1\":-0,\"copiedSingle2\":\"nan(0x7fc00001)\"}\n");
  DumpLayout some = jsonl;
  some.columns = columnsNamed({"name", "perihelion", "record"});
  EXPECT_EQ(row(some, 7, tests::blankRecord()), "{\"name\":\"\",\"perihelion\":\"year 0 month 0 day 0\",\"record\":7}\n");
}

// One array: "[", the objects a line each with a comma between them, "]".
TEST(DumpFormats, JsonIsOneArray) {
  DumpLayout json = layoutOf(DumpFormat::Json);
  json.columns = columnsNamed({"record", "eccentricity"});
  const std::string object = "{\"record\":N,\"eccentricity\":0.078636}";
  const auto numbered = [&](char n) { return std::string(object).replace(10, 1, 1, n); };
  const struct {
    std::size_t records;
    std::string json;
  } cases[] = {
      {0, "[\n]\n"},
      {1, "[\n" + numbered('1') + "\n]\n"},
      {3, "[\n" + numbered('1') + ",\n" + numbered('2') + ",\n" + numbered('3') + "\n]\n"},
  };
  for (const auto& c : cases) {
    DumpWriter writer(json);
    std::string out;
    writer.appendBegin(out);
    for (std::size_t n = 1; n <= c.records; ++n) writer.appendRow(out, n, tests::ceresRecord());
    writer.appendEnd(out);
    EXPECT_EQ(out, c.json);
  }
}

// The table: fixed columns two blanks apart; a value wider than its column
// shifts the rest of its own row only.
TEST(DumpFormats, TableHeaderAndRows) {
  const DumpLayout table = layoutOf(DumpFormat::Table);
  EXPECT_EQ(header(table),
            "  record  isElliptic  name                          perihelion              perihelionDay  kindCode"
            "        copiedDouble1        copiedDouble2        copiedDouble3   perihelionDistance"
            "         eccentricity          periodYears  referenceYear  copiedSingle1  copiedSingle2\n");
  EXPECT_EQ(tableWidth(table.columns), header(table).size() - 1);
  EXPECT_EQ(row(table, 1, tests::ceresRecord()),
            "       1           1  1 Ceres (A801 AA)             2022-12-06 20:46     6.86522110303243  T       "
            "             73.53163             80.26644              10.5868       2.549063148316"
            "             0.078636    4.601760720593711           2000           3.33           0.12\n");
  // The raw perihelion (20 characters in a column of 16) and the NaNs push
  // the cells after them to the right; the name's control bytes and its
  // backslash are escaped, é is itself.
  EXPECT_EQ(row(layoutOf(DumpFormat::Table, NameEncoding::Latin1), 42524428, tests::foreignRecord()),
            "42524428          -2  \\x00Smith, \"J\"\\x5C\xC3\xA9\\x7F       year -32768 month -7 day -3.25"
            "                -3.25  \\x0A                       -0               5e-324  nan(0x7ff8000000000001)"
            "                  inf                 -inf  nan(0xfff8000000000000)             -1             -0"
            "  nan(0x7fc00001)\n");
  EXPECT_EQ(row(table, 7, tests::blankRecord()),
            "       7           0                                year 0 month 0 day 0                    0"
            "                              0                    0                    0                    0"
            "                    0                    0              0              0              0\n");
  for (DumpFormat format : {DumpFormat::Table, DumpFormat::Csv, DumpFormat::Tsv, DumpFormat::JsonLines}) {
    const std::string line = row(format, 1, tests::ceresRecord());
    EXPECT_EQ(line.find('\n'), line.size() - 1);
  }
}

// The name's column counts what a terminal shows: a character of two bytes
// is one column, a wide one two, a combining mark none.
TEST(DumpFormats, TableWidthsInTerminalColumns) {
  DumpLayout table = layoutOf(DumpFormat::Table);
  table.columns = columnsNamed({"name", "record"});
  const struct {
    std::string name;
    std::size_t columns;
  } cases[] = {
      {"M\xC3\xBCller", 6},            // Müller
      {"\xE5\xB1\xB1\xE7\x94\xB0", 4},  // 山田
      {"e\xCC\x81", 1},                 // e and a combining acute
      {"\xFF", 4},                      // no UTF-8: \xFF
  };
  for (const auto& c : cases) {
    OrbitRecord r = tests::ceresRecord();
    assignFixedText(r.name, c.name);
    std::string expected = c.name == "\xFF" ? std::string("\\xFF") : c.name;
    expected += std::string(28 - c.columns, ' ') + "         1\n";
    EXPECT_EQ(row(table, 1, r), expected) << c.name;
  }
}

// A narrower table: the most useful columns that fit, in the table's order.
TEST(DumpFormats, NarrowerTables) {
  const struct {
    std::size_t width;
    std::vector<std::string_view> columns;
  } cases[] = {
      {10, {"record", "name"}},
      {76, {"record", "name", "perihelion"}},
      {80, {"record", "name", "perihelion", "perihelionDistance"}},
      {120, {"record", "name", "perihelion", "perihelionDistance", "eccentricity", "periodYears"}},
  };
  for (const auto& c : cases) {
    ColumnList expected;
    for (const auto name : c.columns) expected.push_back(*dumpColumnNamed(name));
    const ColumnList narrow = narrowTableColumns(c.width);
    EXPECT_EQ(narrow, expected) << c.width;
    if (c.width > 38) {
      EXPECT_LE(tableWidth(narrow), c.width);
    }
  }
  const ColumnList all = defaultColumns(DumpFormat::Table);
  EXPECT_EQ(narrowTableColumns(tableWidth(all)), all);
  EXPECT_EQ(narrowTableColumns(tableWidth(all) - 1).size(), all.size() - 1);
}

}  // namespace
}  // namespace orbitrax::atrtool
