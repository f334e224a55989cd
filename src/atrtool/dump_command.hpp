// atrtool dump: the records of one file, in one of the dump formats.
//
// Writes the header, then one line per whole record as it is read (memory
// stays flat), of the records in the range only. The columns are the
// format's (defaultColumns) unless chosen; on a terminal narrower than the
// whole default table, the table has the columns that fit
// (narrowTableColumns), and standard error says at the end how many were
// left out and how to get every one:
//   atrtool: 4 of 15 columns shown, to fit the terminal's 80; every column: --fields=all
// The names are decoded in the encoding chosen; by default in UTF-8 when
// every name of the records dumped is UTF-8 (isUtf8UpToACutEnd), Latin-1
// otherwise, which a first reading of the file decides, stopping at the
// first name that is not UTF-8; a file that is read once (standard input,
// a pipe) is decided by the names of the records of its first block
// (RecordReader::kRecordsPerBlock), which are kept for the dump.
//
// When the dump reaches the end of a file whose size is not a multiple of
// 101, every whole record is written first, then standard error gets
//   atrtool: PATH: N trailing bytes at offset OFFSET (not a whole record)
// ("1 trailing byte" for one) and the status is 1. The first record dumped
// that fails the plausibility test (record_plausibility.hpp) gets one
// warning on standard error, and no other:
//   atrtool: PATH: warning: record N has kindCode "e", not "T": probably not an .atr file
// which changes nothing else. A file that cannot be opened or read, one
// that is standard output's own file (refuseInputThatIsOutput), and
// standard output that cannot be written, end the command with "atrtool: "
// and the ToolError's message on standard error, status 1 (whatever was
// written before stays written).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "atrtool/dump_formats.hpp"
#include "atrtool/tool_context.hpp"

namespace orbitrax::atrtool {

// Records first to last, counted from 1, both included.
struct RecordRange {
  std::uint64_t first = 1;
  std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
};

struct DumpOptions {
  DumpFormat format = DumpFormat::Table;
  std::optional<ColumnList> columns;    // chosen; nothing: the format's
  bool narrowOnATerminal = true;        // the table of the format's columns
  std::optional<NameEncoding> encoding; // nothing: UTF-8 or Latin-1, as above
  RecordRange records;
  bool header = true;
};

int runDump(const ToolContext& context, const std::string& path, const DumpOptions& options);

}  // namespace orbitrax::atrtool
