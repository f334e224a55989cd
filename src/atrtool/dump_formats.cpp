#include "atrtool/dump_formats.hpp"

#include <algorithm>
#include <cmath>

#include "atrtool/number_text.hpp"
#include "atrtool/perihelion_text.hpp"
#include "atrtool/record_fields.hpp"
#include "atrtool/text_escapes.hpp"

namespace orbitrax::atrtool {
namespace {

// The column of a name known to be one, found when compiled.
consteval std::size_t column(std::string_view name) {
  for (std::size_t i = 0; i < kDumpColumns.size(); ++i)
    if (kDumpColumns[i].name == name) return i;
  throw "no such column";
}

// The fields' columns follow record, in record order.
constexpr std::size_t columnOfField(std::size_t field) { return field + 1; }
static_assert(kDumpColumns[columnOfField(kNameField)].name == "name");

constexpr std::size_t kTableColumns[] = {
    column("record"),        column("isElliptic"),    column("name"),          column("perihelion"),
    column("perihelionDay"), column("kindCode"),      column("copiedDouble1"), column("copiedDouble2"),
    column("copiedDouble3"), column("perihelionDistance"), column("eccentricity"), column("periodYears"),
    column("referenceYear"), column("copiedSingle1"), column("copiedSingle2"),
};

// The columns of the default table, by importance, for a narrower table.
constexpr std::size_t kByImportance[] = {
    column("record"),        column("name"),          column("perihelion"),    column("perihelionDistance"),
    column("eccentricity"),  column("periodYears"),   column("copiedDouble1"), column("copiedDouble2"),
    column("copiedDouble3"), column("copiedSingle1"), column("copiedSingle2"), column("isElliptic"),
    column("perihelionDay"), column("kindCode"),      column("referenceYear"),
};

// What a column holds for one record: a number, or text, which is the
// record's raw bytes for the text fields and ASCII otherwise.
enum class Cell : std::uint8_t { Integer, FiniteNumber, OtherNumber, FieldText, PlainText };

// The kind of the column's cell; its text in `text` (cleared first), or for
// a text field its raw bytes in `bytes`.
Cell cellValue(const DumpColumn& column, std::uint64_t recordNumber, const OrbitRecord& record, std::string& text,
               std::string_view& bytes) {
  text.clear();
  switch (column.source) {
    case ColumnSource::RecordNumber: text = std::to_string(recordNumber); return Cell::Integer;
    case ColumnSource::Perihelion:
      text = perihelionText(record.perihelionDay, record.perihelionMonth, record.perihelionYear);
      return Cell::PlainText;
    case ColumnSource::NameHex:
      appendHexBytes(text, std::string_view(record.name.data(), record.name.size()));
      return Cell::PlainText;
    case ColumnSource::Field: break;
  }
  const FieldValue v = fieldValue(record, column.field);
  switch (v.type) {
    case FieldType::Int16: text = std::to_string(v.integer); return Cell::Integer;
    case FieldType::Text:
      bytes = column.field == kNameField ? withoutTrailingBlanks(v.text) : v.text;
      return Cell::FieldText;
    case FieldType::Double:
      appendDoubleText(text, v.number);
      return std::isfinite(v.number) ? Cell::FiniteNumber : Cell::OtherNumber;
    case FieldType::Single:
      appendSingleText(text, v.single);
      return std::isfinite(v.single) ? Cell::FiniteNumber : Cell::OtherNumber;
  }
  return Cell::PlainText;
}

bool isTextCell(Cell cell) { return cell == Cell::FieldText || cell == Cell::PlainText; }

// The cell's text in UTF-8: `text`, or the text field's bytes decoded into
// `decoded`.
const std::string& cellText(Cell cell, const std::string& text, std::string_view bytes, NameEncoding encoding,
                            std::string& decoded) {
  if (cell != Cell::FieldText) return text;
  decoded.clear();
  appendDecodedText(decoded, bytes, encoding);
  return decoded;
}

void appendPadded(std::string& out, std::string_view text, std::size_t columns, const DumpColumn& column,
                  bool last) {
  const std::size_t pad = columns < column.tableWidth ? column.tableWidth - columns : 0;
  if (column.rightAligned) out.append(pad, ' ');
  out += text;
  if (!column.rightAligned && !last) out.append(pad, ' ');
}

}  // namespace

std::optional<DumpFormat> dumpFormatNamed(std::string_view name) noexcept {
  if (name == "table") return DumpFormat::Table;
  if (name == "csv") return DumpFormat::Csv;
  if (name == "tsv") return DumpFormat::Tsv;
  if (name == "json") return DumpFormat::Json;
  if (name == "jsonl") return DumpFormat::JsonLines;
  return std::nullopt;
}

std::optional<std::size_t> dumpColumnNamed(std::string_view name) noexcept {
  for (std::size_t i = 0; i < kDumpColumns.size(); ++i)
    if (kDumpColumns[i].name == name) return i;
  return std::nullopt;
}

ColumnList defaultColumns(DumpFormat format) {
  ColumnList columns{column("record")};
  switch (format) {
    case DumpFormat::Table: return ColumnList(std::begin(kTableColumns), std::end(kTableColumns));
    case DumpFormat::Csv:
    case DumpFormat::Tsv:
      for (std::size_t field = 0; field < kFieldCount; ++field) columns.push_back(columnOfField(field));
      return columns;
    case DumpFormat::Json:
    case DumpFormat::JsonLines:
      for (std::size_t field = 0; field < kFieldCount; ++field) {
        columns.push_back(columnOfField(field));
        if (field == kNameField) columns.push_back(column("name_hex"));
      }
      return columns;
  }
  return columns;
}

std::size_t tableWidth(const ColumnList& columns) noexcept {
  std::size_t width = 0;
  for (const std::size_t c : columns) width += kDumpColumns[c].tableWidth;
  return columns.empty() ? 0 : width + 2 * (columns.size() - 1);
}

ColumnList narrowTableColumns(std::size_t width) {
  std::size_t taken = 2;  // record and name
  ColumnList chosen(kByImportance, kByImportance + taken);
  while (taken < std::size(kByImportance)) {
    chosen.push_back(kByImportance[taken]);
    if (tableWidth(chosen) > width) {
      chosen.pop_back();
      break;
    }
    ++taken;
  }
  ColumnList inTableOrder;
  for (const std::size_t c : defaultColumns(DumpFormat::Table))
    for (const std::size_t wanted : chosen)
      if (c == wanted) inTableOrder.push_back(c);
  return inTableOrder;
}

void DumpWriter::appendBegin(std::string& out) const {
  const ColumnList& columns = layout_.columns;
  switch (layout_.format) {
    case DumpFormat::Json: out += "[\n"; return;
    case DumpFormat::JsonLines: return;
    case DumpFormat::Table:
      if (!layout_.header) return;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const DumpColumn& column = kDumpColumns[columns[i]];
        if (i > 0) out += "  ";
        appendPadded(out, column.name, column.name.size(), column, i + 1 == columns.size());
      }
      out += '\n';
      return;
    case DumpFormat::Csv:
    case DumpFormat::Tsv:
      if (!layout_.header) return;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out += layout_.format == DumpFormat::Csv ? ',' : '\t';
        out += kDumpColumns[columns[i]].name;
      }
      out += layout_.format == DumpFormat::Csv ? "\r\n" : "\n";
      return;
  }
}

void DumpWriter::appendRow(std::string& out, std::uint64_t recordNumber, const OrbitRecord& record) {
  switch (layout_.format) {
    case DumpFormat::Table: appendTableRow(out, recordNumber, record); break;
    case DumpFormat::Csv:
    case DumpFormat::Tsv: appendSeparatedRow(out, recordNumber, record); break;
    case DumpFormat::Json:
      if (rows_ > 0) out += ",\n";
      appendJsonObject(out, recordNumber, record);
      break;
    case DumpFormat::JsonLines:
      appendJsonObject(out, recordNumber, record);
      out += '\n';
      break;
  }
  ++rows_;
}

void DumpWriter::appendEnd(std::string& out) const {
  if (layout_.format != DumpFormat::Json) return;
  out += rows_ > 0 ? "\n]\n" : "]\n";
}

void DumpWriter::appendTableRow(std::string& out, std::uint64_t recordNumber, const OrbitRecord& record) {
  const ColumnList& columns = layout_.columns;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const DumpColumn& column = kDumpColumns[columns[i]];
    std::string_view bytes;
    const Cell cell = cellValue(column, recordNumber, record, text_, bytes);
    std::size_t width = text_.size();
    if (cell == Cell::FieldText) width = appendTableText(text_, bytes, layout_.encoding);
    if (i > 0) out += "  ";
    appendPadded(out, text_, width, column, i + 1 == columns.size());
  }
  out += '\n';
}

void DumpWriter::appendSeparatedRow(std::string& out, std::uint64_t recordNumber, const OrbitRecord& record) {
  const bool csv = layout_.format == DumpFormat::Csv;
  const ColumnList& columns = layout_.columns;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::string_view bytes;
    const Cell cell = cellValue(kDumpColumns[columns[i]], recordNumber, record, text_, bytes);
    const std::string& text = cellText(cell, text_, bytes, layout_.encoding, decoded_);
    if (i > 0) out += csv ? ',' : '\t';
    if (!csv) {
      appendTsvField(out, text, isTextCell(cell));
    } else if (isTextCell(cell)) {
      appendCsvTextField(out, text);
    } else {
      appendCsvField(out, text);
    }
  }
  out += csv ? "\r\n" : "\n";
}

void DumpWriter::appendJsonObject(std::string& out, std::uint64_t recordNumber, const OrbitRecord& record) {
  const ColumnList& columns = layout_.columns;
  out += '{';
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const DumpColumn& column = kDumpColumns[columns[i]];
    std::string_view bytes;
    const Cell cell = cellValue(column, recordNumber, record, text_, bytes);
    if (i > 0) out += ',';
    out += '"';
    out += column.name;
    out += "\":";
    if (cell == Cell::Integer || cell == Cell::FiniteNumber) {
      out += text_;
    } else {
      appendJsonString(out, cellText(cell, text_, bytes, layout_.encoding, decoded_));
    }
  }
  out += '}';
}

}  // namespace orbitrax::atrtool
