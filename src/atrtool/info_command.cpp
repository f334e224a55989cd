#include "atrtool/info_command.hpp"

#include <optional>

#include "atrtool/counted_text.hpp"
#include "atrtool/record_plausibility.hpp"
#include "atrtool/record_reader.hpp"
#include "atrtool/text_escapes.hpp"
#include "atrtool/tool_error.hpp"

namespace orbitrax::atrtool {

int runInfo(const ToolContext& context, const std::string& path) {
  try {
    RecordReader reader(context.files, path);
    refuseInputThatIsOutput(context, reader.descriptor(), path);
    EncodedRecord bytes;
    OrbitRecord record;
    std::optional<std::string> failed;
    while (reader.next(bytes)) {
      if (failed) continue;
      decodeRecord(bytes, record);
      if (const auto what = implausibility(record))
        failed = "record " + std::to_string(reader.recordCount()) + " has " + *what;
    }
    const std::uint64_t trailing = reader.trailingBytes().size();
    const std::uint64_t size = reader.trailingOffset() + trailing;
    const std::string name = shownInputName(path);
    std::string lines = name + ": " + counted(reader.recordCount(), "record") + ", " + counted(size, "byte") + ", ";
    if (trailing == 0) {
      lines += "no trailing bytes\n";
    } else {
      lines += "and " + counted(trailing, "trailing byte") + " at offset " + std::to_string(reader.trailingOffset()) +
               " (not a whole record)\n";
    }
    lines += name + ": ";
    if (failed) {
      lines += "not an .atr file: " + *failed;
    } else if (reader.recordCount() == 0 && trailing > 0) {
      failed = counted(trailing, "byte") + ", less than one record";
      lines += "not an .atr file: " + *failed;
    } else if (reader.recordCount() == 0) {
      lines += "no records to test";
    } else {
      lines += "every record plausible (kindCode \"T\", referenceYear 2000, a month, isElliptic 0 or 1, finite numbers)";
    }
    lines += '\n';
    context.out.write(lines);
    context.out.flush();
    return failed || trailing > 0 ? 1 : 0;
  } catch (const ToolError& e) {
    return endWithToolError(context, e, 1);
  }
}

}  // namespace orbitrax::atrtool
