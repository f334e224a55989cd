#include <gtest/gtest.h>

#include <string>

#include "atrtool/info_command.hpp"
#include "atrtool/record_reader.hpp"
#include "dump_records.hpp"
#include "fake_sinks.hpp"

namespace orbitrax::atrtool {
namespace {

constexpr const char* kPlausible =
    "every record plausible (kindCode \"T\", referenceYear 2000, a month, isElliptic 0 or 1, finite numbers)\n";

TEST(InfoCommand, WhatAFileIs) {
  const std::string ceres = tests::encodedRecord(tests::ceresRecord());
  OrbitRecord late = tests::ceresRecord();
  late.referenceYear = 1999;
  struct Case {
    std::string bytes;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {ceres + ceres, 0, "A: 2 records, 202 bytes, no trailing bytes\nA: " + std::string(kPlausible)},
      {ceres + "xyz", 1,
       "A: 1 record, 104 bytes, and 3 trailing bytes at offset 101 (not a whole record)\nA: " +
           std::string(kPlausible)},
      {"", 0, "A: 0 records, 0 bytes, no trailing bytes\nA: no records to test\n"},
      {"x", 1,
       "A: 0 records, 1 byte, and 1 trailing byte at offset 0 (not a whole record)\n"
       "A: not an .atr file: 1 byte, less than one record\n"},
      {ceres + ceres + tests::encodedRecord(late) + ceres + tests::encodedRecord(tests::foreignRecord()), 1,
       "A: 5 records, 505 bytes, no trailing bytes\nA: not an .atr file: record 3 has referenceYear 1999, not 2000\n"},
      {std::string(250, '#'), 1,
       "A: 2 records, 250 bytes, and 48 trailing bytes at offset 202 (not a whole record)\n"
       "A: not an .atr file: record 1 has kindCode \"#\", not \"T\"\n"},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {0u, 7u}) {
      tests::ToolRig rig;
      rig.files.piece = piece;
      rig.files.files["A"].bytes = c.bytes;
      EXPECT_EQ(runInfo(rig.context(), "A"), c.status) << c.out;
      EXPECT_EQ(rig.out.bytes, c.out);
      EXPECT_EQ(rig.err.bytes, "");
      EXPECT_EQ(rig.files.openCount(), 0u);
    }
  }
}

TEST(InfoCommand, StandardInputAndTrouble) {
  {
    tests::ToolRig rig;
    rig.files.files["IN"].bytes = tests::encodedRecord(tests::ceresRecord());
    rig.files.attach(RecordReader::kStandardInput, "IN");
    EXPECT_EQ(runInfo(rig.context(), "-"), 0);
    EXPECT_EQ(rig.out.bytes, "(standard input): 1 record, 101 bytes, no trailing bytes\n(standard input): " +
                                 std::string(kPlausible));
  }
  {
    tests::ToolRig rig;
    EXPECT_EQ(runInfo(rig.context(), "NO.ATR"), 1);
    EXPECT_EQ(rig.err.bytes, "atrtool: NO.ATR: cannot open: No such file or directory\n");
  }
  {
    tests::ToolRig rig;
    rig.files.files["A"].bytes = "";
    rig.files.attach(1, "A");
    rig.process.regularFiles.insert(1);
    EXPECT_EQ(runInfo(rig.context(), "A"), 1);
    EXPECT_EQ(rig.out.bytes, "");
    EXPECT_EQ(rig.err.bytes, "atrtool: A: input file is output file\n");
  }
}

}  // namespace
}  // namespace orbitrax::atrtool
