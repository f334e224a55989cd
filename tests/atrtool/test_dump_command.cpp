#include <gtest/gtest.h>

#include <string>

#include "atrtool/dump_command.hpp"
#include "atrtool/record_reader.hpp"
#include "dump_records.hpp"
#include "fake_sinks.hpp"

namespace orbitrax::atrtool {
namespace {

using tests::encodedRecord;

std::string dumpOf(std::initializer_list<OrbitRecord> records, DumpFormat format = DumpFormat::Csv,
                   NameEncoding encoding = NameEncoding::Utf8, std::uint64_t first = 1) {
  DumpLayout layout;
  layout.format = format;
  layout.columns = defaultColumns(format);
  layout.encoding = encoding;
  DumpWriter writer(layout);
  std::string out;
  writer.appendBegin(out);
  std::uint64_t n = first;
  for (const OrbitRecord& r : records) writer.appendRow(out, n++, r);
  writer.appendEnd(out);
  return out;
}

DumpOptions inFormat(DumpFormat format) {
  DumpOptions options;
  options.format = format;
  return options;
}

struct DumpRun {
  int status;
  std::string out, err;
};

DumpRun dump(tests::ToolRig& rig, const std::string& path, DumpOptions options = inFormat(DumpFormat::Csv)) {
  const int status = runDump(rig.context(), path, options);
  return {status, rig.out.bytes, rig.err.bytes};
}

OrbitRecord named(std::string_view name) {
  OrbitRecord r = tests::ceresRecord();
  assignFixedText(r.name, name);
  return r;
}

// Records arrive whole and in order however the reads cut the file.
TEST(DumpCommand, RecordsInOrderWhateverTheReadSizes) {
  const OrbitRecord ceres = tests::ceresRecord();
  const OrbitRecord foreign = tests::foreignRecord();
  const OrbitRecord blank = tests::blankRecord();
  for (std::size_t piece : {0u, 1u, 7u, 100u, 101u, 102u, 202u, 303u}) {
    tests::ToolRig rig;
    rig.files.piece = piece;
    rig.files.files["A.ATR"].bytes = encodedRecord(ceres) + encodedRecord(foreign) + encodedRecord(blank);
    const DumpRun run = dump(rig, "A.ATR");
    EXPECT_EQ(run.status, 0) << piece;
    EXPECT_EQ(run.out, dumpOf({ceres, foreign, blank}, DumpFormat::Csv, NameEncoding::Latin1)) << piece;
    EXPECT_EQ(run.err, "atrtool: A.ATR: warning: record 2 has kindCode \"\\x0A\", not \"T\": probably not an .atr file\n")
        << piece;
    EXPECT_EQ(rig.files.openCount(), 0u) << piece;
  }
}

TEST(DumpCommand, EmptyFileGivesTheHeaderOnly) {
  for (const DumpFormat format : {DumpFormat::Csv, DumpFormat::Json, DumpFormat::JsonLines}) {
    tests::ToolRig rig;
    rig.files.files["E.ATR"].bytes = "";
    const DumpRun run = dump(rig, "E.ATR", inFormat(format));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dumpOf({}, format));
    EXPECT_EQ(run.err, "");
  }
}

// Every whole record, then the trailing bytes named on standard error; a
// JSON array is closed first.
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
      for (const DumpFormat format : {DumpFormat::Csv, DumpFormat::Json}) {
        tests::ToolRig rig;
        rig.files.piece = piece;
        std::string bytes;
        for (std::size_t i = 0; i < c.records; ++i) bytes += encodedRecord(tests::ceresRecord());
        bytes += std::string(c.extra, '\x5A');
        rig.files.files["T.ATR"].bytes = bytes;
        const DumpRun run = dump(rig, "T.ATR", inFormat(format));
        EXPECT_EQ(run.status, 1) << c.message;
        const OrbitRecord ceres = tests::ceresRecord();
        EXPECT_EQ(run.out, c.records == 0 ? dumpOf({}, format)
                           : c.records == 1 ? dumpOf({ceres}, format)
                                            : dumpOf({ceres, ceres}, format))
            << c.message;
        EXPECT_EQ(run.err, c.message);
      }
    }
  }
}

// --records: the records first to last, numbered as in the file; the
// trailing bytes only when the range reaches the end of the file.
TEST(DumpCommand, ARangeOfRecords) {
  std::string bytes;
  std::vector<OrbitRecord> all;
  for (int i = 1; i <= 5; ++i) {
    all.push_back(named("R" + std::to_string(i)));
    bytes += encodedRecord(all.back());
  }
  struct Case {
    RecordRange range;
    std::vector<int> records;  // 1-based
    bool trailing;
  };
  const Case cases[] = {
      {{2, 2}, {2}, false},
      {{2, 4}, {2, 3, 4}, false},
      {{4, RecordRange{}.last}, {4, 5}, true},
      {{1, 5}, {1, 2, 3, 4, 5}, false},
      {{5, 9}, {5}, true},
      {{7, 9}, {}, true},
  };
  for (const Case& c : cases) {
    tests::ToolRig rig;
    rig.files.files["R.ATR"].bytes = bytes + "xy";
    DumpOptions options = inFormat(DumpFormat::JsonLines);
    options.records = c.range;
    const DumpRun run = dump(rig, "R.ATR", options);
    std::string expected;
    for (const int n : c.records) expected += dumpOf({all[static_cast<std::size_t>(n - 1)]}, DumpFormat::JsonLines,
                                                     NameEncoding::Utf8, static_cast<std::uint64_t>(n));
    EXPECT_EQ(run.out, expected) << c.range.first;
    EXPECT_EQ(run.status, c.trailing ? 1 : 0) << c.range.first;
    EXPECT_EQ(run.err, c.trailing ? "atrtool: R.ATR: 2 trailing bytes at offset 505 (not a whole record)\n" : "")
        << c.range.first;
  }
}

// The default encoding: UTF-8 when every name dumped is UTF-8 (an end cut
// in the middle of a character aside), Latin-1 otherwise; the name is
// what the CSV shows. A file read once (a pipe) is decided by its first
// block; a chosen encoding is taken as it is.
TEST(DumpCommand, TheNamesEncoding) {
  const std::string mueller = "M\xC3\xBCller";
  const std::string cut = std::string(27, 'a') + "\xC3";  // the 28th byte starts a character
  struct Case {
    std::vector<std::string> names;
    std::optional<NameEncoding> chosen;
    std::string shown;  // the name of the first record, in the CSV
  };
  const Case cases[] = {
      {{mueller, "Ceres"}, std::nullopt, mueller},
      {{mueller, "Smith \xE9"}, std::nullopt, "M\xC3\x83\xC2\xBC" "ller"},  // Latin-1: Ã¼
      {{cut, "Ceres"}, std::nullopt, std::string(27, 'a') + "\xEF\xBF\xBD"},  // UTF-8, the cut as U+FFFD
      {{mueller, "Smith \xE9"}, NameEncoding::Utf8, mueller},
      {{"\x81\x9A" "ber"}, std::nullopt, "\xC2\x81\xC2\x9A" "ber"},
      {{"\x81\x9A" "ber"}, NameEncoding::Cp437, "\xC3\xBC\xC3\x9C" "ber"},       // üÜber
      {{"\x80\x81\x93"}, NameEncoding::Cp1252, "\xE2\x82\xAC\xC2\x81\xE2\x80\x9C"},  // € U+0081 “
  };
  for (const Case& c : cases) {
    for (const bool seekable : {true, false}) {
      tests::ToolRig rig;
      std::string bytes;
      for (const std::string& name : c.names) bytes += encodedRecord(named(name));
      rig.files.files["N.ATR"].bytes = bytes;
      rig.files.files["N.ATR"].seekable = seekable;
      DumpOptions options = inFormat(DumpFormat::Csv);
      options.encoding = c.chosen;
      options.columns = ColumnList{*dumpColumnNamed("name")};
      options.header = false;
      const DumpRun run = dump(rig, "N.ATR", options);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out.substr(0, run.out.find("\r\n")), c.shown) << c.shown;
      EXPECT_EQ(run.out.find("\r\n") + 2 < run.out.size(), c.names.size() > 1);
    }
  }
}

// A name that is not UTF-8 beyond the first block of a file read once does
// not count: the block decides.
TEST(DumpCommand, AFileReadOnceIsDecidedByItsFirstBlock) {
  std::string bytes;
  for (std::size_t i = 0; i < RecordReader::kRecordsPerBlock; ++i) bytes += encodedRecord(named("M\xC3\xBCller"));
  bytes += encodedRecord(named("\xE9"));
  for (const bool seekable : {true, false}) {
    tests::ToolRig rig;
    rig.files.files["P.ATR"].bytes = bytes;
    rig.files.files["P.ATR"].seekable = seekable;
    DumpOptions options = inFormat(DumpFormat::Csv);
    options.columns = ColumnList{*dumpColumnNamed("name")};
    options.header = false;
    const DumpRun run = dump(rig, "P.ATR", options);
    EXPECT_EQ(run.out.substr(0, run.out.find("\r\n")), seekable ? "M\xC3\x83\xC2\xBCller" : "M\xC3\xBCller");
    EXPECT_TRUE(run.out.ends_with(seekable ? "\n\xC3\xA9\r\n" : "\n\xEF\xBF\xBD\r\n"));
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), static_cast<long>(RecordReader::kRecordsPerBlock + 1));
  }
}

// On a terminal narrower than the table: the columns that fit, and a word
// on standard error at the end. Never for chosen columns, another form, a
// terminal wide enough or of unknown width, or no terminal.
TEST(DumpCommand, ANarrowerTableOnANarrowTerminal) {
  struct Case {
    std::optional<unsigned> terminal;
    DumpOptions options;
    bool narrowed;
  };
  DumpOptions chosen = inFormat(DumpFormat::Table);
  chosen.narrowOnATerminal = false;
  const Case cases[] = {
      {80u, inFormat(DumpFormat::Table), true},
      {0u, inFormat(DumpFormat::Table), false},
      {400u, inFormat(DumpFormat::Table), false},
      {std::nullopt, inFormat(DumpFormat::Table), false},
      {80u, chosen, false},
      {80u, inFormat(DumpFormat::Csv), false},
  };
  for (const Case& c : cases) {
    tests::ToolRig rig;
    rig.files.files["A.ATR"].bytes = encodedRecord(tests::ceresRecord());
    if (c.terminal) rig.process.terminals[1] = *c.terminal;
    const DumpRun run = dump(rig, "A.ATR", c.options);
    EXPECT_EQ(run.status, 0);
    if (c.narrowed) {
      EXPECT_EQ(run.out,
                "  record  name                          perihelion         perihelionDistance\n"
                "       1  1 Ceres (A801 AA)             2022-12-06 20:46       2.549063148316\n");
      EXPECT_EQ(run.err, "atrtool: 4 of 15 columns shown, to fit the terminal's 80; every column: --fields=all\n");
    } else {
      EXPECT_EQ(run.out, dumpOf({tests::ceresRecord()}, c.options.format));
      EXPECT_EQ(run.err, "");
    }
  }
}

// One warning for the first record that fails the test, whatever follows.
TEST(DumpCommand, OneWarningForAFileThatIsNoAtrFile) {
  std::string text(5 * kOrbitRecordSize, 'x');
  tests::ToolRig rig;
  rig.files.files["NOTES.TXT"].bytes = text;
  DumpOptions options = inFormat(DumpFormat::Csv);
  options.records = {2, 4};
  const DumpRun run = dump(rig, "NOTES.TXT", options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "atrtool: NOTES.TXT: warning: record 2 has kindCode \"x\", not \"T\": probably not an .atr file\n");
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4);
}

// "-" reads standard input, which the dump neither opens nor closes.
TEST(DumpCommand, StandardInput) {
  tests::ToolRig rig;
  rig.files.files["IN"].bytes = encodedRecord(tests::ceresRecord()) + "z";
  rig.files.files["IN"].seekable = false;
  rig.files.attach(RecordReader::kStandardInput, "IN");
  const DumpRun run = dump(rig, "-", inFormat(DumpFormat::JsonLines));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, dumpOf({tests::ceresRecord()}, DumpFormat::JsonLines));
  EXPECT_EQ(run.err, "atrtool: (standard input): 1 trailing byte at offset 101 (not a whole record)\n");
  EXPECT_TRUE(rig.files.log.empty());
}

// Standard output into the file dumped: refused before anything is
// written. A terminal or a device on both sides is no such file.
TEST(DumpCommand, RefusesToDumpStandardOutputsOwnFile) {
  for (const bool regular : {true, false}) {
    tests::ToolRig rig;
    rig.files.files["A.ATR"].bytes = encodedRecord(tests::ceresRecord());
    rig.files.attach(1, "A.ATR");
    if (regular) rig.process.regularFiles.insert(1);
    const DumpRun run = dump(rig, "A.ATR");
    EXPECT_EQ(run.status, regular ? 1 : 0);
    EXPECT_EQ(run.out, regular ? "" : dumpOf({tests::ceresRecord()}));
    EXPECT_EQ(run.err, regular ? "atrtool: A.ATR: input file is output file\n" : "");
    EXPECT_EQ(rig.files.openCount(), 0u);
  }
}

TEST(DumpCommand, FilesThatCannotBeRead) {
  {
    tests::ToolRig rig;
    const DumpRun run = dump(rig, "NO.ATR");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "atrtool: NO.ATR: cannot open: No such file or directory\n");
  }
  {
    tests::ToolRig rig;
    rig.files.files["DIR"].directory = true;
    const DumpRun run = dump(rig, "DIR");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "atrtool: DIR: cannot open: Is a directory\n");
    EXPECT_EQ(rig.files.openCount(), 0u);
  }
  {
    tests::ToolRig rig;
    rig.files.files["DIR"].directory = true;
    rig.files.attach(RecordReader::kStandardInput, "DIR");
    const DumpRun run = dump(rig, "-");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "atrtool: (standard input): cannot read: Is a directory\n");
  }
  {
    tests::ToolRig rig;
    rig.files.files["LOCKED.ATR"].readable = false;
    const DumpRun run = dump(rig, "LOCKED.ATR");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "atrtool: LOCKED.ATR: cannot open: Permission denied\n");
  }
  {
    // The second read fails: the records of the first stay written.
    tests::ToolRig rig;
    rig.files.piece = 101;
    rig.files.failingRead = 2;
    rig.files.files["IO.ATR"].bytes = encodedRecord(tests::ceresRecord()) + encodedRecord(tests::blankRecord());
    DumpOptions options = inFormat(DumpFormat::Csv);
    options.encoding = NameEncoding::Utf8;  // no first reading
    const DumpRun run = dump(rig, "IO.ATR", options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, dumpOf({tests::ceresRecord()}));
    EXPECT_EQ(run.err, "atrtool: IO.ATR: cannot read: Input/output error\n");
    EXPECT_EQ(rig.files.openCount(), 0u);
  }
}

TEST(DumpCommand, StandardOutputThatCannotBeWritten) {
  tests::ToolRig rig;
  rig.files.files["A.ATR"].bytes = encodedRecord(tests::ceresRecord());
  rig.out.failWith = ENOSPC;
  EXPECT_EQ(runDump(rig.context(), "A.ATR", DumpOptions()), 1);
  EXPECT_EQ(rig.err.bytes, "atrtool: write error: No space left on device\n");
  EXPECT_EQ(rig.files.openCount(), 0u);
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
  EXPECT_TRUE(reader.rewind());
  EXPECT_TRUE(reader.next(record));
  EXPECT_EQ(reader.recordCount(), 1u);
}

}  // namespace
}  // namespace orbitrax::atrtool
