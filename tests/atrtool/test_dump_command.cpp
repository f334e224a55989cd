#include <gtest/gtest.h>

#include <string>

#include "atrtool/dump_command.hpp"
#include "atrtool/record_reader.hpp"
#include "dump_records.hpp"
#include "fake_sinks.hpp"

namespace orbitrax::atrtool {
namespace {

using tests::encodedRecord;

std::string csvOf(std::initializer_list<OrbitRecord> records) {
  std::string out;
  appendDumpHeader(out, DumpFormat::Csv);
  std::uint64_t n = 0;
  for (const OrbitRecord& r : records) appendDumpRow(out, DumpFormat::Csv, ++n, r);
  return out;
}

struct DumpRun {
  int status;
  std::string out, err;
};

DumpRun dump(tests::PieceFiles& files, const std::string& path, DumpFormat format = DumpFormat::Csv) {
  tests::StringSink out;
  tests::StringSink err;
  const int status = runDump(files, path, format, out, err);
  return {status, out.bytes, err.bytes};
}

// Records arrive whole and in order however the reads cut the file.
TEST(DumpCommand, RecordsInOrderWhateverTheReadSizes) {
  const OrbitRecord ceres = tests::ceresRecord();
  const OrbitRecord foreign = tests::foreignRecord();
  const OrbitRecord blank = tests::blankRecord();
  for (std::size_t piece : {0u, 1u, 7u, 100u, 101u, 102u, 202u, 303u}) {
    tests::PieceFiles files;
    files.piece = piece;
    files.files["A.ATR"].bytes = encodedRecord(ceres) + encodedRecord(foreign) + encodedRecord(blank);
    const DumpRun run = dump(files, "A.ATR");
    EXPECT_EQ(run.status, 0) << piece;
    EXPECT_EQ(run.out, csvOf({ceres, foreign, blank})) << piece;
    EXPECT_EQ(run.err, "") << piece;
    EXPECT_EQ(files.openCount(), 0u) << piece;
  }
}

TEST(DumpCommand, EmptyFileGivesTheHeaderOnly) {
  tests::PieceFiles files;
  files.files["E.ATR"].bytes = "";
  const DumpRun run = dump(files, "E.ATR");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, csvOf({}));
  EXPECT_EQ(run.err, "");
}

// Every whole record, then the trailing bytes named on standard error.
TEST(DumpCommand, PartialRecordAtTheEnd) {
  struct Case {
    std::size_t records, extra;
    const char* message;
  };
  const Case cases[] = {
      {2, 37, "atrtool: T.ATR: 37 trailing bytes at offset 202 (not a whole record)\n"},
      {0, 100, "atrtool: T.ATR: 100 trailing bytes at offset 0 (not a whole record)\n"},
      {1, 1, "atrtool: T.ATR: 1 trailing byte at offset 101 (not a whole record)\n"},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {0u, 3u, 101u}) {
      tests::PieceFiles files;
      files.piece = piece;
      std::string bytes;
      for (std::size_t i = 0; i < c.records; ++i) bytes += encodedRecord(tests::ceresRecord());
      bytes += std::string(c.extra, '\x5A');
      files.files["T.ATR"].bytes = bytes;
      const DumpRun run = dump(files, "T.ATR");
      EXPECT_EQ(run.status, 1) << c.message;
      std::string expected;
      appendDumpHeader(expected, DumpFormat::Csv);
      for (std::size_t i = 0; i < c.records; ++i)
        appendDumpRow(expected, DumpFormat::Csv, i + 1, tests::ceresRecord());
      EXPECT_EQ(run.out, expected) << c.message;
      EXPECT_EQ(run.err, c.message);
    }
  }
}

TEST(DumpCommand, FilesThatCannotBeRead) {
  {
    tests::PieceFiles files;
    const DumpRun run = dump(files, "NO.ATR");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "atrtool: NO.ATR: cannot open: No such file or directory\n");
  }
  {
    tests::PieceFiles files;
    files.files["DIR"].directory = true;
    const DumpRun run = dump(files, "DIR");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "atrtool: DIR: cannot open: Is a directory\n");
    EXPECT_EQ(files.openCount(), 0u);
  }
  {
    tests::PieceFiles files;
    files.files["LOCKED.ATR"].readable = false;
    const DumpRun run = dump(files, "LOCKED.ATR");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "atrtool: LOCKED.ATR: cannot open: Permission denied\n");
  }
  {
    // The second read fails: the records of the first stay written.
    tests::PieceFiles files;
    files.piece = 101;
    files.failingRead = 2;
    files.files["IO.ATR"].bytes =
        encodedRecord(tests::ceresRecord()) + encodedRecord(tests::blankRecord());
    const DumpRun run = dump(files, "IO.ATR");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, csvOf({tests::ceresRecord()}));
    EXPECT_EQ(run.err, "atrtool: IO.ATR: cannot read: Input/output error\n");
    EXPECT_EQ(files.openCount(), 0u);
  }
}

TEST(DumpCommand, StandardOutputThatCannotBeWritten) {
  tests::PieceFiles files;
  files.files["A.ATR"].bytes = encodedRecord(tests::ceresRecord());
  tests::StringSink out;
  out.failWith = ENOSPC;
  tests::StringSink err;
  EXPECT_EQ(runDump(files, "A.ATR", DumpFormat::Table, out, err), 1);
  EXPECT_EQ(err.bytes, "atrtool: write error: No space left on device\n");
  EXPECT_EQ(files.openCount(), 0u);
}

// The reader asks for one block at a time, never for the whole file.
TEST(RecordReader, ReadsInBlocksOfWholeRecords) {
  tests::PieceFiles files;
  std::string bytes;
  for (int i = 0; i < 2000; ++i) bytes += encodedRecord(tests::ceresRecord());
  files.files["BIG.ATR"].bytes = bytes + "xyz";
  RecordReader reader(files, "BIG.ATR");
  EncodedRecord record;
  std::uint64_t n = 0;
  while (reader.next(record)) {
    ++n;
    ASSERT_EQ(std::string(record.begin(), record.end()), encodedRecord(tests::ceresRecord()));
    EXPECT_EQ(reader.recordCount(), n);
  }
  EXPECT_EQ(n, 2000u);
  EXPECT_EQ(reader.trailingBytes(), "xyz");
  EXPECT_EQ(reader.trailingOffset(), 202000u);
  EXPECT_LE(files.largestRequest, RecordReader::kRecordsPerBlock * kOrbitRecordSize);
  EXPECT_FALSE(reader.next(record));  // stays at the end
  EXPECT_EQ(reader.trailingBytes(), "xyz");
}

}  // namespace
}  // namespace orbitrax::atrtool
