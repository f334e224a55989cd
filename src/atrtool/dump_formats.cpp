#include "atrtool/dump_formats.hpp"

#include <cmath>

#include "atrtool/number_text.hpp"
#include "atrtool/perihelion_text.hpp"
#include "atrtool/record_fields.hpp"
#include "atrtool/text_escapes.hpp"

namespace orbitrax::atrtool {

// A width holds the header and the values the converter writes: 19 holds a
// double's 17 significant digits with "0." before them, 13 a single's 9 the
// same way.
const std::array<DumpColumn, 18> kDumpColumns{{
    {"record", ColumnSource::RecordNumber, 0, 8, true},
    {"isElliptic", ColumnSource::Field, 0, 10, true},
    {"name", ColumnSource::Field, 1, 28, false},
    {"perihelionDay", ColumnSource::Field, 2, 19, true},
    {"perihelionMonth", ColumnSource::Field, 3, 15, true},
    {"perihelionYear", ColumnSource::Field, 4, 14, true},
    {"kindCode", ColumnSource::Field, 5, 8, false},
    {"copiedDouble1", ColumnSource::Field, 6, 19, true},
    {"copiedDouble2", ColumnSource::Field, 7, 19, true},
    {"copiedDouble3", ColumnSource::Field, 8, 19, true},
    {"perihelionDistance", ColumnSource::Field, 9, 19, true},
    {"eccentricity", ColumnSource::Field, 10, 19, true},
    {"periodYears", ColumnSource::Field, 11, 19, true},
    {"referenceYear", ColumnSource::Field, 12, 13, true},
    {"copiedSingle1", ColumnSource::Field, 13, 13, true},
    {"copiedSingle2", ColumnSource::Field, 14, 13, true},
    {"name_hex", ColumnSource::NameHex, 1, 56, false},
    {"perihelion", ColumnSource::Perihelion, 0, 16, false},
}};

namespace {

constexpr std::size_t kRecordColumn = 0;
constexpr std::size_t kNameHexColumn = 16;
constexpr std::size_t kPerihelionColumn = 17;
constexpr std::size_t columnOfField(std::size_t field) { return field + 1; }

// The columns of the default table, by importance, for a narrower table.
constexpr std::size_t kByImportance[] = {
    kRecordColumn,     columnOfField(1),  kPerihelionColumn, columnOfField(9),  columnOfField(10),
    columnOfField(11), columnOfField(6),  columnOfField(7),  columnOfField(8),  columnOfField(13),
    columnOfField(14), columnOfField(0),  columnOfField(2),  columnOfField(5),  columnOfField(12),
};

// What a column holds for one record: a number, or text, which is the
// record's raw bytes for the text fields and ASCII otherwise.
struct CellValue {
  enum Kind : std::uint8_t { Integer, FiniteNumber, OtherNumber, FieldText, PlainText } kind;
  std::string text;        // all kinds but FieldText
  std::string_view bytes;  // FieldText
};

CellValue cellValue(const DumpColumn& column, std::uint64_t recordNumber, const OrbitRecord& record) {
  switch (column.source) {
    case ColumnSource::RecordNumber: return {CellValue::Integer, std::to_string(recordNumber), {}};
    case ColumnSource::Perihelion:
      return {CellValue::PlainText, perihelionText(record.perihelionDay, record.perihelionMonth, record.perihelionYear),
              {}};
    case ColumnSource::NameHex: {
      CellValue hex{CellValue::PlainText, {}, {}};
      appendHexBytes(hex.text, std::string_view(record.name.data(), record.name.size()));
      return hex;
    }
    case ColumnSource::Field: break;
  }
  const FieldValue v = fieldValue(record, column.field);
  switch (v.type) {
    case FieldType::Int16: return {CellValue::Integer, std::to_string(v.integer), {}};
    case FieldType::Text:
      return {CellValue::FieldText, {}, column.field == kNameField ? withoutTrailingBlanks(v.text) : v.text};
    case FieldType::Double:
      return {std::isfinite(v.number) ? CellValue::FiniteNumber : CellValue::OtherNumber, doubleText(v.number), {}};
    case FieldType::Single:
      return {std::isfinite(v.single) ? CellValue::FiniteNumber : CellValue::OtherNumber, singleText(v.single), {}};
  }
  return {CellValue::PlainText, {}, {}};
}

bool isTextCell(const CellValue& cell) {
  return cell.kind == CellValue::FieldText || cell.kind == CellValue::PlainText;
}

// The cell's text in UTF-8, decoded for the text fields.
std::string cellText(const CellValue& cell, NameEncoding encoding) {
  if (cell.kind != CellValue::FieldText) return cell.text;
  std::string text;
  appendDecodedText(text, cell.bytes, encoding);
  return text;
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
  ColumnList columns{kRecordColumn};
  switch (format) {
    case DumpFormat::Table:
      return {kRecordColumn,     columnOfField(0),  columnOfField(1),  kPerihelionColumn, columnOfField(2),
              columnOfField(5),  columnOfField(6),  columnOfField(7),  columnOfField(8),  columnOfField(9),
              columnOfField(10), columnOfField(11), columnOfField(12), columnOfField(13), columnOfField(14)};
    case DumpFormat::Csv:
    case DumpFormat::Tsv:
      for (std::size_t field = 0; field < kFieldCount; ++field) columns.push_back(columnOfField(field));
      return columns;
    case DumpFormat::Json:
    case DumpFormat::JsonLines:
      for (std::size_t field = 0; field < kFieldCount; ++field) {
        columns.push_back(columnOfField(field));
        if (field == kNameField) columns.push_back(kNameHexColumn);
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

void DumpWriter::appendTableRow(std::string& out, std::uint64_t recordNumber, const OrbitRecord& record) const {
  const ColumnList& columns = layout_.columns;
  std::string text;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const DumpColumn& column = kDumpColumns[columns[i]];
    const CellValue cell = cellValue(column, recordNumber, record);
    text.clear();
    std::size_t width = cell.text.size();
    if (cell.kind == CellValue::FieldText) {
      width = appendTableText(text, cell.bytes, layout_.encoding);
    } else {
      text = cell.text;
    }
    if (i > 0) out += "  ";
    appendPadded(out, text, width, column, i + 1 == columns.size());
  }
  out += '\n';
}

void DumpWriter::appendSeparatedRow(std::string& out, std::uint64_t recordNumber, const OrbitRecord& record) const {
  const bool csv = layout_.format == DumpFormat::Csv;
  const ColumnList& columns = layout_.columns;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const CellValue cell = cellValue(kDumpColumns[columns[i]], recordNumber, record);
    const std::string text = cellText(cell, layout_.encoding);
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

void DumpWriter::appendJsonObject(std::string& out, std::uint64_t recordNumber, const OrbitRecord& record) const {
  const ColumnList& columns = layout_.columns;
  out += '{';
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const DumpColumn& column = kDumpColumns[columns[i]];
    const CellValue cell = cellValue(column, recordNumber, record);
    if (i > 0) out += ',';
    out += '"';
    out += column.name;
    out += "\":";
    if (cell.kind == CellValue::Integer || cell.kind == CellValue::FiniteNumber) {
      out += cell.text;
    } else {
      appendJsonString(out, cellText(cell, layout_.encoding));
    }
  }
  out += '}';
}

}  // namespace orbitrax::atrtool
