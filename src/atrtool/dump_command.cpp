#include "atrtool/dump_command.hpp"

#include "atrtool/counted_text.hpp"
#include "atrtool/record_reader.hpp"
#include "atrtool/text_escapes.hpp"
#include "atrtool/tool_error.hpp"

namespace orbitrax::atrtool {

int runDump(FileApi& files, const std::string& path, DumpFormat format, TextSink& out, TextSink& err) {
  try {
    RecordReader reader(files, path);
    std::string line;
    appendDumpHeader(line, format);
    out.write(line);
    EncodedRecord bytes;
    OrbitRecord record;
    while (reader.next(bytes)) {
      decodeRecord(bytes, record);
      line.clear();
      appendDumpRow(line, format, reader.recordCount(), record);
      out.write(line);
    }
    out.flush();
    if (!reader.trailingBytes().empty()) {
      raiseToolError(shownName(path) + ": " + counted(reader.trailingBytes().size(), "trailing byte") + " at offset " +
                     std::to_string(reader.trailingOffset()) + " (not a whole record)");
    }
    return 0;
  } catch (const ToolError& e) {
    try {
      out.flush();
    } catch (const ToolError&) {
    }
    writeDiagnostic(err, e.message);
    return 1;
  }
}

}  // namespace orbitrax::atrtool
