#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "atrtool/diff_command.hpp"
#include "dump_records.hpp"
#include "fake_sinks.hpp"

namespace orbitrax::atrtool {
namespace {

std::string differences(const OrbitRecord& a, const OrbitRecord& b, std::size_t expectedCount) {
  std::string out;
  EXPECT_EQ(appendRecordDifferences(out, 17, a, b), expectedCount);
  return out;
}

TEST(DiffRecords, OneLinePerDifferingField) {
  const OrbitRecord ceres = tests::ceresRecord();
  EXPECT_EQ(differences(ceres, ceres, 0), "");

  OrbitRecord b = ceres;
  b.perihelionDay = std::bit_cast<double>(std::bit_cast<std::uint64_t>(ceres.perihelionDay) + 3);
  EXPECT_EQ(differences(ceres, b, 1), "record 17: perihelionDay: 6.86522110303243 != 6.865221103032432 (3 ulps)\n");

  b = ceres;
  b.copiedSingle1 = std::bit_cast<float>(std::bit_cast<std::uint32_t>(ceres.copiedSingle1) - 1);
  EXPECT_EQ(differences(ceres, b, 1), "record 17: copiedSingle1: 3.33 != 3.3299997 (1 ulp)\n");

  b = ceres;
  b.isElliptic = 0;
  b.perihelionMonth = -7;
  assignFixedText(b.name, "1 Ceres \"\\\x01");
  b.kindCode[0] = 'X';
  b.referenceYear = 1999;
  EXPECT_EQ(differences(ceres, b, 5),
            "record 17: isElliptic: 1 != 0\n"
            "record 17: name: \"1 Ceres (A801 AA)\" != \"1 Ceres \\x22\\x5C\\x01\"\n"
            "record 17: perihelionMonth: 12 != -7\n"
            "record 17: kindCode: \"T\" != \"X\"\n"
            "record 17: referenceYear: 2000 != 1999\n");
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
  EXPECT_EQ(differences(a, b, 7),
            "record 17: perihelionDay: 0 != -0 (1 ulp)\n"
            "record 17: copiedDouble1: 0 != -5e-324 (2 ulps)\n"
            "record 17: copiedDouble2: 1 != -1 (9214364837600034817 ulps)\n"
            "record 17: copiedDouble3: 1.7976931348623157e+308 != inf (1 ulp)\n"
            "record 17: perihelionDistance: 0 != nan(0x7ff8000000000000) (NaN)\n"
            "record 17: eccentricity: nan(0x7ff8000000000000) != nan(0x7ff8000000000001) (NaN)\n"
            "record 17: copiedSingle2: 0 != -0 (1 ulp)\n");
  // A NaN of the same bits is no difference.
  b = a;
  EXPECT_EQ(differences(a, b, 0), "");
}

struct DiffRun {
  int status;
  std::string out, err;
};

DiffRun diff(tests::PieceFiles& files) {
  tests::StringSink out;
  tests::StringSink err;
  const int status = runDiff(files, "A.ATR", "B.ATR", out, err);
  return {status, out.bytes, err.bytes};
}

TEST(DiffCommand, WholeFiles) {
  const std::string ceres = tests::encodedRecord(tests::ceresRecord());
  const std::string blank = tests::encodedRecord(tests::blankRecord());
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
       "record 1: eccentricity: 0.078636 != 0.078637 (72057594038 ulps)\n"
       "record 1: copiedSingle2: 0.12 != 0.15 (2348811 ulps)\n"
       "summary: 1 of 2 records differs in 2 fields\n"},
      {ceres + ceres + ceres, other + ceres + other, 1,
       "record 1: eccentricity: 0.078636 != 0.078637 (72057594038 ulps)\n"
       "record 1: copiedSingle2: 0.12 != 0.15 (2348811 ulps)\n"
       "record 3: eccentricity: 0.078636 != 0.078637 (72057594038 ulps)\n"
       "record 3: copiedSingle2: 0.12 != 0.15 (2348811 ulps)\n"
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
       "record 1: eccentricity: 0.078637 != 0.078636 (72057594038 ulps)\n"
       "record 1: copiedSingle2: 0.15 != 0.12 (2348811 ulps)\n"
       "record 2: only in A.ATR\n"
       "trailing bytes: A.ATR: 2 at offset 202; B.ATR: none\n"
       "summary: 1 of 1 records differs in 2 fields; 1 record only in A.ATR; trailing bytes differ\n"},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {0u, 5u}) {
      tests::PieceFiles files;
      files.piece = piece;
      files.files["A.ATR"].bytes = c.a;
      files.files["B.ATR"].bytes = c.b;
      const DiffRun run = diff(files);
      EXPECT_EQ(run.status, c.status) << c.out;
      EXPECT_EQ(run.out, c.out);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(files.openCount(), 0u);
    }
  }
}

// A file that cannot be read is trouble, not a difference: status 2.
TEST(DiffCommand, UnreadableFiles) {
  {
    tests::PieceFiles files;
    files.files["B.ATR"].bytes = "";
    const DiffRun run = diff(files);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "atrtool: A.ATR: cannot open: No such file or directory\n");
  }
  {
    tests::PieceFiles files;
    files.files["A.ATR"].bytes = "";
    files.files["B.ATR"].directory = true;
    const DiffRun run = diff(files);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "atrtool: B.ATR: cannot open: Is a directory\n");
    EXPECT_EQ(files.openCount(), 0u);
  }
  {
    // A's first read succeeds, B's (the second read) fails.
    tests::PieceFiles files;
    files.failingRead = 2;
    files.files["A.ATR"].bytes = tests::encodedRecord(tests::ceresRecord());
    files.files["B.ATR"].bytes = tests::encodedRecord(tests::ceresRecord());
    const DiffRun run = diff(files);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "atrtool: B.ATR: cannot read: Input/output error\n");
    EXPECT_EQ(files.openCount(), 0u);
  }
  {
    tests::PieceFiles files;
    files.files["A.ATR"].bytes = "";
    files.files["B.ATR"].bytes = "";
    tests::StringSink out;
    out.failWith = EPIPE;
    tests::StringSink err;
    EXPECT_EQ(runDiff(files, "A.ATR", "B.ATR", out, err), 2);
    EXPECT_EQ(err.bytes, "atrtool: write error: Broken pipe\n");
  }
}

}  // namespace
}  // namespace orbitrax::atrtool
