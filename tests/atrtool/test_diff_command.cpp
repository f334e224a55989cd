#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "atrtool/diff_command.hpp"
#include "dump_records.hpp"
#include "fake_sinks.hpp"

namespace orbitrax::atrtool {
namespace {

std::string differences(const OrbitRecord& a, const OrbitRecord& b, std::size_t expectedCount,
                        const DiffOptions& options = {}) {
  std::string out;
  EXPECT_EQ(appendRecordDifferences(out, 17, a, b, options).fields, expectedCount);
  return out;
}

// Each line of a record begins with its number and the first file's name.
constexpr const char* kCeres = "record 17 \"1 Ceres (A801 AA)\": ";
constexpr const char* kBlank = "record 17 \"\": ";

TEST(DiffRecords, OneLinePerDifferingField) {
  const OrbitRecord ceres = tests::ceresRecord();
  EXPECT_EQ(differences(ceres, ceres, 0), "");

  OrbitRecord b = ceres;
  b.perihelionDay = std::bit_cast<double>(std::bit_cast<std::uint64_t>(ceres.perihelionDay) + 3);
  EXPECT_EQ(differences(ceres, b, 1),
            std::string(kCeres) + "perihelionDay: 6.86522110303243 != 6.865221103032432 (3 ulps)\n");

  b = ceres;
  b.copiedSingle1 = std::bit_cast<float>(std::bit_cast<std::uint32_t>(ceres.copiedSingle1) - 1);
  EXPECT_EQ(differences(ceres, b, 1), std::string(kCeres) + "copiedSingle1: 3.33 != 3.3299997 (1 ulp)\n");

  b = ceres;
  b.isElliptic = 0;
  b.perihelionMonth = -7;
  assignFixedText(b.name, "1 Ceres \"\\\x01");
  b.kindCode[0] = 'X';
  b.referenceYear = 1999;
  const std::string c = kCeres;
  EXPECT_EQ(differences(ceres, b, 5),
            c + "isElliptic: 1 != 0\n" +
            c + "name: \"1 Ceres (A801 AA)\" != \"1 Ceres \\x22\\x5C\\x01\"\n" +
            c + "perihelionMonth: 12 != -7\n" +
            c + "kindCode: \"T\" != \"X\"\n" +
            c + "referenceYear: 2000 != 1999\n");
  // A name in UTF-8 is shown as it is, other bytes as \xHH.
  OrbitRecord mueller = ceres;
  assignFixedText(mueller.name, "M\xC3\xBCller \xE9");
  b = mueller;
  b.referenceYear = 1999;
  EXPECT_EQ(differences(mueller, b, 1), "record 17 \"M\xC3\xBCller \\xE9\": referenceYear: 2000 != 1999\n");
}

// Floating fields compare by their bits; the distance across the sign and
// for NaN as ulp_distance.hpp defines it.
TEST(DiffRecords, SignsZerosInfinitiesAndNaNs) {
  OrbitRecord a = tests::blankRecord();
  OrbitRecord b = a;
  b.perihelionDay = -0.0;
  b.copiedDouble1 = -std::bit_cast<double>(std::uint64_t{1});
  a.copiedDouble2 = 1.0;
  b.copiedDouble2 = -1.0;
  a.copiedDouble3 = std::bit_cast<double>(std::uint64_t{0x7FEFFFFFFFFFFFFF});
  b.copiedDouble3 = std::bit_cast<double>(std::uint64_t{0x7FF0000000000000});
  b.perihelionDistance = std::bit_cast<double>(std::uint64_t{0x7FF8000000000000});
  a.eccentricity = std::bit_cast<double>(std::uint64_t{0x7FF8000000000000});
  b.eccentricity = std::bit_cast<double>(std::uint64_t{0x7FF8000000000001});
  b.copiedSingle2 = -0.0f;
  const std::string l = kBlank;
  EXPECT_EQ(differences(a, b, 7),
            l + "perihelionDay: 0 != -0 (1 ulp)\n" +
            l + "copiedDouble1: 0 != -5e-324 (2 ulps)\n" +
            l + "copiedDouble2: 1 != -1 (9214364837600034817 ulps)\n" +
            l + "copiedDouble3: 1.7976931348623157e+308 != inf (1 ulp)\n" +
            l + "perihelionDistance: 0 != nan(0x7ff8000000000000) (NaN)\n" +
            l + "eccentricity: nan(0x7ff8000000000000) != nan(0x7ff8000000000001) (NaN)\n" +
            l + "copiedSingle2: 0 != -0 (1 ulp)\n");
  // Within 2 ulps: only the lines beyond, the rest counted; a NaN is never
  // within any distance.
  std::string out;
  DiffOptions twoUlps;
  twoUlps.maxUlps = 2;
  const RecordDifferences found = appendRecordDifferences(out, 17, a, b, twoUlps);
  EXPECT_EQ(found.fields, 3u);
  EXPECT_EQ(found.withinUlps, 4u);  // -0, -5e-324, inf, the single's -0
  EXPECT_EQ(found.largestWithin, 2u);
  EXPECT_EQ(out, l + "copiedDouble2: 1 != -1 (9214364837600034817 ulps)\n" +
                 l + "perihelionDistance: 0 != nan(0x7ff8000000000000) (NaN)\n" +
                 l + "eccentricity: nan(0x7ff8000000000000) != nan(0x7ff8000000000001) (NaN)\n");
  EXPECT_EQ(out.find("copiedDouble3"), std::string::npos);
  // A NaN of the same bits is no difference.
  b = a;
  EXPECT_EQ(differences(a, b, 0), "");
}

struct DiffRun {
  int status;
  std::string out, err;
};

DiffRun diff(tests::ToolRig& rig, const DiffOptions& options = {}, const std::string& a = "A.ATR",
             const std::string& b = "B.ATR") {
  const int status = runDiff(rig.context(), a, b, options);
  return {status, rig.out.bytes, rig.err.bytes};
}

TEST(DiffCommand, WholeFiles) {
  const std::string ceres = tests::encodedRecord(tests::ceresRecord());
  OrbitRecord pallas = tests::ceresRecord();
  assignFixedText(pallas.name, "2 Pallas (A802 FA)");
  const std::string blank = tests::encodedRecord(pallas);
  OrbitRecord changed = tests::ceresRecord();
  changed.eccentricity = 0.078637;
  changed.copiedSingle2 = 0.15f;
  const std::string other = tests::encodedRecord(changed);
  struct Case {
    std::string a, b;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {"", "", 0, "summary: identical, 0 records\n"},
      {ceres, ceres, 0, "summary: identical, 1 record\n"},
      {ceres + blank + "xyz", ceres + blank + "xyz", 0, "summary: identical, 2 records and 3 trailing bytes\n"},
      {ceres + blank, other + blank, 1,
       "record 1 \"1 Ceres (A801 AA)\": eccentricity: 0.078636 != 0.078637 (72057594038 ulps)\n"
       "record 1 \"1 Ceres (A801 AA)\": copiedSingle2: 0.12 != 0.15 (2348811 ulps)\n"
       "summary: 1 of 2 records differs in 2 fields\n"},
      {ceres + ceres + ceres, other + ceres + other, 1,
       "record 1 \"1 Ceres (A801 AA)\": eccentricity: 0.078636 != 0.078637 (72057594038 ulps)\n"
       "record 1 \"1 Ceres (A801 AA)\": copiedSingle2: 0.12 != 0.15 (2348811 ulps)\n"
       "record 3 \"1 Ceres (A801 AA)\": eccentricity: 0.078636 != 0.078637 (72057594038 ulps)\n"
       "record 3 \"1 Ceres (A801 AA)\": copiedSingle2: 0.12 != 0.15 (2348811 ulps)\n"
       "summary: 2 of 3 records differ in 4 fields\n"},
      {ceres, ceres + blank + blank, 1,
       "records 2-3: only in B.ATR\n"
       "summary: 0 of 1 records differ; 2 records only in B.ATR\n"},
      {ceres + blank, ceres, 1,
       "record 2: only in A.ATR\n"
       "summary: 0 of 1 records differ; 1 record only in A.ATR\n"},
      {"", blank, 1,
       "record 1: only in B.ATR\n"
       "summary: 0 of 0 records differ; 1 record only in B.ATR\n"},
      {ceres + "xyz", ceres, 1,
       "trailing bytes: A.ATR: 3 at offset 101; B.ATR: none\n"
       "summary: 0 of 1 records differ; trailing bytes differ\n"},
      {ceres + "xyz", ceres + "xyZ", 1,
       "trailing bytes: A.ATR: 3 at offset 101; B.ATR: 3 at offset 101, different bytes\n"
       "summary: 0 of 1 records differ; trailing bytes differ\n"},
      {ceres + "x", ceres + blank + "x", 1,
       "record 2: only in B.ATR\n"
       "trailing bytes: A.ATR: 1 at offset 101; B.ATR: 1 at offset 202\n"
       "summary: 0 of 1 records differ; 1 record only in B.ATR; trailing bytes differ\n"},
      {other + ceres + "ab", ceres, 1,
       "record 1 \"1 Ceres (A801 AA)\": eccentricity: 0.078637 != 0.078636 (72057594038 ulps)\n"
       "record 1 \"1 Ceres (A801 AA)\": copiedSingle2: 0.15 != 0.12 (2348811 ulps)\n"
       "record 2: only in A.ATR\n"
       "trailing bytes: A.ATR: 2 at offset 202; B.ATR: none\n"
       "summary: 1 of 1 records differs in 2 fields; 1 record only in A.ATR; trailing bytes differ\n"},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {0u, 5u}) {
      tests::ToolRig rig;
      rig.files.piece = piece;
      rig.files.files["A.ATR"].bytes = c.a;
      rig.files.files["B.ATR"].bytes = c.b;
      const DiffRun run = diff(rig);
      EXPECT_EQ(run.status, c.status) << c.out;
      EXPECT_EQ(run.out, c.out);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(rig.files.openCount(), 0u);
    }
  }
}

// A file that cannot be read is trouble, not a difference: status 2.
TEST(DiffCommand, UnreadableFiles) {
  {
    tests::ToolRig rig;
    rig.files.files["B.ATR"].bytes = "";
    const DiffRun run = diff(rig);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "atrtool: A.ATR: cannot open: No such file or directory\n");
  }
  {
    tests::ToolRig rig;
    rig.files.files["A.ATR"].bytes = "";
    rig.files.files["B.ATR"].directory = true;
    const DiffRun run = diff(rig);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "atrtool: B.ATR: cannot open: Is a directory\n");
    EXPECT_EQ(rig.files.openCount(), 0u);
  }
  {
    // A's first read succeeds, B's (the second read) fails.
    tests::ToolRig rig;
    rig.files.failingRead = 2;
    rig.files.files["A.ATR"].bytes = tests::encodedRecord(tests::ceresRecord());
    rig.files.files["B.ATR"].bytes = tests::encodedRecord(tests::ceresRecord());
    const DiffRun run = diff(rig);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "atrtool: B.ATR: cannot read: Input/output error\n");
    EXPECT_EQ(rig.files.openCount(), 0u);
  }
  {
    tests::ToolRig rig;
    rig.files.files["A.ATR"].bytes = "";
    rig.files.files["B.ATR"].bytes = "";
    rig.out.failWith = EPIPE;
    EXPECT_EQ(diff(rig).status, 2);
    EXPECT_EQ(rig.err.bytes, "atrtool: write error: Broken pipe\n");
  }
  {
    // Standard output into either file: refused, nothing written.
    for (const char* into : {"A.ATR", "B.ATR"}) {
      tests::ToolRig rig;
      rig.files.files["A.ATR"].bytes = tests::encodedRecord(tests::ceresRecord());
      rig.files.files["B.ATR"].bytes = tests::encodedRecord(tests::blankRecord());
      rig.files.attach(1, into);
      rig.process.regularFiles.insert(1);
      const DiffRun run = diff(rig);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, std::string("atrtool: ") + into + ": input file is output file\n");
    }
  }
}

// Files that differ by a few ulps at most: within --max-ulps they are
// identical but for the summary, which says how far apart they are.
TEST(DiffCommand, WithinSomeUlps) {
  const OrbitRecord ceres = tests::ceresRecord();
  OrbitRecord near = ceres;
  near.perihelionDay = std::bit_cast<double>(std::bit_cast<std::uint64_t>(ceres.perihelionDay) + 3);
  near.copiedSingle2 = std::bit_cast<float>(std::bit_cast<std::uint32_t>(ceres.copiedSingle2) - 1);
  const std::string a = tests::encodedRecord(ceres) + tests::encodedRecord(ceres);
  const std::string b = tests::encodedRecord(ceres) + tests::encodedRecord(near);
  struct Case {
    std::uint64_t maxUlps;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {3, 0, "summary: identical within 3 ulps, 2 records; 2 fields differ by at most 3 ulps\n"},
      {2, 1,
       "record 2 \"1 Ceres (A801 AA)\": perihelionDay: 6.86522110303243 != 6.865221103032432 (3 ulps)\n"
       "summary: 1 of 2 records differs in 1 field; 1 field within 2 ulps\n"},
      {0, 1,
       "record 2 \"1 Ceres (A801 AA)\": perihelionDay: 6.86522110303243 != 6.865221103032432 (3 ulps)\n"
       "record 2 \"1 Ceres (A801 AA)\": copiedSingle2: 0.12 != 0.11999999 (1 ulp)\n"
       "summary: 1 of 2 records differs in 2 fields\n"},
  };
  for (const Case& c : cases) {
    tests::ToolRig rig;
    rig.files.files["A.ATR"].bytes = a;
    rig.files.files["B.ATR"].bytes = b;
    DiffOptions options;
    options.maxUlps = c.maxUlps;
    const DiffRun run = diff(rig, options);
    EXPECT_EQ(run.status, c.status) << c.maxUlps;
    EXPECT_EQ(run.out, c.out);
  }
}

// --max-count: the first N records that differ, then the summary of what
// was compared; nothing of the records after.
TEST(DiffCommand, StopsAfterMaxCountRecords) {
  const std::string ceres = tests::encodedRecord(tests::ceresRecord());
  OrbitRecord changed = tests::ceresRecord();
  changed.referenceYear = 1999;
  const std::string other = tests::encodedRecord(changed);
  tests::ToolRig rig;
  rig.files.files["A.ATR"].bytes = ceres + ceres + ceres + ceres + ceres;
  rig.files.files["B.ATR"].bytes = ceres + other + ceres + other + other + ceres + "x";
  DiffOptions options;
  options.maxCount = 2;
  const DiffRun run = diff(rig, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "record 2 \"1 Ceres (A801 AA)\": referenceYear: 2000 != 1999\n"
            "record 4 \"1 Ceres (A801 AA)\": referenceYear: 2000 != 1999\n"
            "summary: 2 of the first 4 records differ in 2 fields; the rest is not compared (--max-count 2)\n");
  EXPECT_EQ(run.err, "atrtool: B.ATR: warning: record 2 has referenceYear 1999, not 2000: probably not an .atr file\n");
}

// -q: nothing for identical files, one line for different ones, whatever
// the difference; the status as always.
TEST(DiffCommand, BriefSaysOnlyWhetherTheFilesDiffer) {
  const std::string ceres = tests::encodedRecord(tests::ceresRecord());
  OrbitRecord near = tests::ceresRecord();
  near.eccentricity = std::bit_cast<double>(std::bit_cast<std::uint64_t>(near.eccentricity) + 1);
  const std::string one = tests::encodedRecord(near);
  struct Case {
    std::string a, b;
    std::uint64_t maxUlps;
    bool differ;
  };
  const Case cases[] = {
      {ceres + ceres, ceres + ceres, 0, false}, {ceres + ceres, ceres + one, 0, true},
      {ceres + ceres, ceres + one, 1, false},   {ceres, ceres + ceres, 0, true},
      {ceres + "x", ceres + "y", 0, true},     {ceres + "x", ceres + "x", 0, false},
  };
  for (const Case& c : cases) {
    tests::ToolRig rig;
    rig.files.files["A.ATR"].bytes = c.a;
    rig.files.files["B.ATR"].bytes = c.b;
    DiffOptions options;
    options.brief = true;
    options.maxUlps = c.maxUlps;
    const DiffRun run = diff(rig, options);
    EXPECT_EQ(run.status, c.differ ? 1 : 0);
    EXPECT_EQ(run.out, c.differ ? "Files A.ATR and B.ATR differ\n" : "");
  }
}

// In colour: the first file's values red, the second's green, and each
// file's name in "only in" in its colour.
TEST(DiffCommand, Colours) {
  OrbitRecord changed = tests::ceresRecord();
  changed.perihelionMonth = 1;
  tests::ToolRig rig;
  rig.files.files["A.ATR"].bytes = tests::encodedRecord(tests::ceresRecord());
  rig.files.files["B.ATR"].bytes = tests::encodedRecord(changed) + tests::encodedRecord(changed);
  DiffOptions options;
  options.color = true;
  const DiffRun run = diff(rig, options);
  EXPECT_EQ(run.out,
            "record 1 \"1 Ceres (A801 AA)\": perihelionMonth: \x1B[31m12\x1B[m != \x1B[32m1\x1B[m\n"
            "record 2: only in \x1B[32mB.ATR\x1B[m\n"
            "summary: 1 of 1 records differs in 1 field; 1 record only in B.ATR\n");
}

// Either side may be standard input.
TEST(DiffCommand, StandardInputOnEitherSide) {
  for (const bool first : {true, false}) {
    tests::ToolRig rig;
    rig.files.files["A.ATR"].bytes = tests::encodedRecord(tests::ceresRecord());
    rig.files.files["IN"].bytes = "";
    rig.files.attach(0, "IN");
    const DiffRun run = first ? diff(rig, {}, "-", "A.ATR") : diff(rig, {}, "A.ATR", "-");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "record 1: only in A.ATR\nsummary: 0 of 0 records differ; 1 record only in A.ATR\n");
    EXPECT_EQ(rig.files.openCount(), 0u);
  }
  tests::ToolRig rig;
  rig.files.files["A.ATR"].bytes = "";
  rig.files.files["IN"].bytes = tests::encodedRecord(tests::ceresRecord());
  rig.files.attach(0, "IN");
  EXPECT_EQ(diff(rig, {}, "A.ATR", "-").out,
            "record 1: only in (standard input)\nsummary: 0 of 0 records differ; 1 record only in (standard input)\n");
}

}  // namespace
}  // namespace orbitrax::atrtool
