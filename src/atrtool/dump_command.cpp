#include "atrtool/dump_command.hpp"

#include <cerrno>
#include <vector>

#include "atrtool/counted_text.hpp"
#include "atrtool/record_fields.hpp"
#include "atrtool/record_plausibility.hpp"
#include "atrtool/record_reader.hpp"
#include "atrtool/text_escapes.hpp"
#include "atrtool/tool_error.hpp"

namespace orbitrax::atrtool {
namespace {

// Whether a column shows text that is decoded: the name or kindCode.
bool showsDecodedText(const ColumnList& columns) {
  for (const std::size_t c : columns) {
    const DumpColumn& column = kDumpColumns[c];
    if (column.source == ColumnSource::Field && kRecordFields[column.field].type == FieldType::Text) return true;
  }
  return false;
}

bool nameIsUtf8(const EncodedRecord& bytes) {
  const RecordFieldLayout& name = kOrbitRecordLayout[kNameField];
  return isUtf8UpToACutEnd(std::string_view(reinterpret_cast<const char*>(bytes.data()) + name.offset, name.size));
}

// The records of the range, in order, from the reader; those read ahead to
// choose the encoding first.
class RangeReader {
 public:
  RangeReader(RecordReader& reader, RecordRange range) : reader_(reader), range_(range) {}

  // The next record of the range and its number, or false past its end.
  bool next(EncodedRecord& out, std::uint64_t& number) {
    if (taken_ < ahead_.size()) {
      out = ahead_[taken_].bytes;
      number = ahead_[taken_++].number;
      return true;
    }
    return readFromFile(out, number);
  }

  // Reads up to `count` records of the range ahead, which next() gives
  // first.
  void readAhead(std::size_t count) {
    Numbered record;
    while (ahead_.size() < count && readFromFile(record.bytes, record.number)) ahead_.push_back(record);
  }

  // The names of the records read ahead are all UTF-8.
  bool aheadIsUtf8() const {
    for (const Numbered& record : ahead_)
      if (!nameIsUtf8(record.bytes)) return false;
    return true;
  }

  const RecordRange& range() const noexcept { return range_; }

  // Whether the records ended before the range did: at the file's end,
  // where its trailing bytes are known.
  bool reachedTheEnd() const noexcept { return reader_.recordCount() < range_.last; }

 private:
  struct Numbered {
    EncodedRecord bytes;
    std::uint64_t number;
  };
  bool readFromFile(EncodedRecord& out, std::uint64_t& number) {
    while (reader_.recordCount() < range_.last && reader_.next(out)) {
      if (reader_.recordCount() < range_.first) continue;
      number = reader_.recordCount();
      return true;
    }
    return false;
  }

  RecordReader& reader_;
  RecordRange range_;
  std::vector<Numbered> ahead_;
  std::size_t taken_ = 0;
};

// UTF-8 when every name of the range is UTF-8, Latin-1 otherwise. A file
// that can be read again is read up to its first name that is not UTF-8
// and then from its start again; one that cannot, up to a block of the
// range, which `range` then gives first.
NameEncoding chooseEncoding(RecordReader& reader, RangeReader& range, const std::string& path) {
  bool utf8 = true;
  if (reader.rewind()) {
    RangeReader scan(reader, range.range());
    EncodedRecord bytes;
    std::uint64_t number = 0;
    while (utf8 && scan.next(bytes, number)) utf8 = nameIsUtf8(bytes);
    if (!reader.rewind()) raiseFileError(path, "cannot read it again", ESPIPE);
  } else {
    range.readAhead(RecordReader::kRecordsPerBlock);
    utf8 = range.aheadIsUtf8();
  }
  return utf8 ? NameEncoding::Utf8 : NameEncoding::Latin1;
}

}  // namespace

int runDump(const ToolContext& context, const std::string& path, const DumpOptions& options) {
  try {
    RecordReader reader(context.files, path);
    refuseInputThatIsOutput(context, reader.descriptor(), path);
    DumpLayout layout;
    layout.format = options.format;
    layout.header = options.header;
    layout.columns = options.columns ? *options.columns : defaultColumns(options.format);
    std::size_t leftOut = 0;
    unsigned terminalColumns = 0;
    if (options.format == DumpFormat::Table && !options.columns && options.narrowOnATerminal &&
        context.process.isTerminal(context.outFd)) {
      terminalColumns = context.process.terminalColumns(context.outFd);
      if (terminalColumns > 0 && tableWidth(layout.columns) > terminalColumns) {
        const std::size_t all = layout.columns.size();
        layout.columns = narrowTableColumns(terminalColumns);
        leftOut = all - layout.columns.size();
      }
    }
    RangeReader records(reader, options.records);
    if (options.encoding) {
      layout.encoding = *options.encoding;
    } else if (showsDecodedText(layout.columns)) {
      layout.encoding = chooseEncoding(reader, records, path);
    }

    DumpWriter writer(layout);
    std::string line;
    writer.appendBegin(line);
    context.out.write(line);
    EncodedRecord bytes;
    OrbitRecord record;
    std::uint64_t number = 0;
    bool warned = false;
    while (records.next(bytes, number)) {
      decodeRecord(bytes, record);
      if (!warned) {
        if (const auto what = implausibility(record)) {
          context.out.flush();
          writeDiagnostic(context.err, shownInputName(path) + ": warning: record " + std::to_string(number) +
                                           " has " + *what + ": probably not an .atr file");
          warned = true;
        }
      }
      line.clear();
      writer.appendRow(line, number, record);
      context.out.write(line);
    }
    line.clear();
    writer.appendEnd(line);
    context.out.write(line);
    context.out.flush();
    if (leftOut > 0) {
      writeDiagnostic(context.err, std::to_string(layout.columns.size()) + " of " +
                                       std::to_string(layout.columns.size() + leftOut) +
                                       " columns shown, to fit the terminal's " + std::to_string(terminalColumns) +
                                       "; every column: --fields=all");
    }
    if (records.reachedTheEnd() && !reader.trailingBytes().empty()) {
      raiseToolError(shownInputName(path) + ": " + counted(reader.trailingBytes().size(), "trailing byte") +
                     " at offset " + std::to_string(reader.trailingOffset()) + " (not a whole record)");
    }
    return 0;
  } catch (const ToolError& e) {
    return endWithToolError(context, e, 1);
  }
}

}  // namespace orbitrax::atrtool
