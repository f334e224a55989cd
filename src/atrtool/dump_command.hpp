// atrtool dump: every record of one file, in one of the dump formats.
//
// Writes the header, then one line per whole record as it is read (memory
// stays flat). When the file's size is not a multiple of 101, every whole
// record is written first, then standard error gets
//   atrtool: PATH: N trailing bytes at offset OFFSET (not a whole record)
// ("1 trailing byte" for one)
// and the status is 1. A file that cannot be opened or read, and standard
// output that cannot be written, end the command with "atrtool: " and the
// ToolError's message on standard error, status 1 (whatever was written
// before stays written).
#pragma once

#include <string>

#include "atrtool/dump_formats.hpp"
#include "atrtool/text_sink.hpp"
#include "common/file_api.hpp"

namespace orbitrax::atrtool {

int runDump(FileApi& files, const std::string& path, DumpFormat format, TextSink& out, TextSink& err);

}  // namespace orbitrax::atrtool
