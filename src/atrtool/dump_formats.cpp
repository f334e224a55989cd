#include "atrtool/dump_formats.hpp"

#include <cmath>

#include "atrtool/number_text.hpp"
#include "atrtool/perihelion_text.hpp"
#include "atrtool/record_fields.hpp"
#include "atrtool/text_escapes.hpp"

namespace orbitrax::atrtool {
namespace {

// A field's text in the table and CSV forms (before any CSV quoting).
void appendFieldText(std::string& out, const FieldValue& v, bool trimBlanks) {
  switch (v.type) {
    case FieldType::Int16: out += std::to_string(v.integer); return;
    case FieldType::Text: appendEscapedText(out, trimBlanks ? withoutTrailingBlanks(v.text) : v.text); return;
    case FieldType::Double: appendDoubleText(out, v.number); return;
    case FieldType::Single: appendSingleText(out, v.single); return;
  }
}

void appendJsonValue(std::string& out, const FieldValue& v, bool trimBlanks) {
  switch (v.type) {
    case FieldType::Int16: out += std::to_string(v.integer); return;
    case FieldType::Text: appendJsonString(out, trimBlanks ? withoutTrailingBlanks(v.text) : v.text); return;
    case FieldType::Double:
    case FieldType::Single: {
      const bool finite = v.type == FieldType::Double ? std::isfinite(v.number) : std::isfinite(v.single);
      std::string number;
      appendFieldText(number, v, false);
      if (finite) {
        out += number;
      } else {
        appendJsonString(out, number);
      }
      return;
    }
  }
}

// Table columns. A width holds the header and the values the converter
// writes: 19 holds a double's 17 significant digits with "0." before them,
// 13 a single's 9 the same way.
constexpr std::size_t kRecordNumber = 100;
constexpr std::size_t kPerihelion = 101;
struct Column {
  std::string_view header;
  std::size_t source;  // a field index, kRecordNumber or kPerihelion
  std::size_t width;
  bool rightAligned;
};
constexpr Column kTableColumns[] = {
    {"record", kRecordNumber, 8, true},
    {"isElliptic", 0, 10, true},
    {"name", 1, 28, false},
    {"perihelion", kPerihelion, 16, false},
    {"perihelionDay", 2, 19, true},
    {"kindCode", 5, 8, false},
    {"copiedDouble1", 6, 19, true},
    {"copiedDouble2", 7, 19, true},
    {"copiedDouble3", 8, 19, true},
    {"perihelionDistance", 9, 19, true},
    {"eccentricity", 10, 19, true},
    {"periodYears", 11, 19, true},
    {"referenceYear", 12, 13, true},
    {"copiedSingle1", 13, 13, true},
    {"copiedSingle2", 14, 13, true},
};
constexpr std::size_t kColumnCount = sizeof kTableColumns / sizeof kTableColumns[0];

void appendCell(std::string& out, std::string_view text, const Column& column, bool last) {
  const std::size_t pad = text.size() < column.width ? column.width - text.size() : 0;
  if (column.rightAligned) out.append(pad, ' ');
  out += text;
  if (!column.rightAligned && !last) out.append(pad, ' ');
}

void appendTableHeader(std::string& out) {
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    if (i > 0) out += "  ";
    appendCell(out, kTableColumns[i].header, kTableColumns[i], i + 1 == kColumnCount);
  }
  out += '\n';
}

void appendTableRow(std::string& out, std::uint64_t recordNumber, const OrbitRecord& record) {
  std::string cell;
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const Column& column = kTableColumns[i];
    cell.clear();
    if (column.source == kRecordNumber) {
      cell = std::to_string(recordNumber);
    } else if (column.source == kPerihelion) {
      cell = perihelionText(record.perihelionDay, record.perihelionMonth, record.perihelionYear);
    } else {
      appendFieldText(cell, fieldValue(record, column.source), column.source == kNameField);
    }
    if (i > 0) out += "  ";
    appendCell(out, cell, column, i + 1 == kColumnCount);
  }
  out += '\n';
}

void appendCsvHeader(std::string& out) {
  out += "record";
  for (const FieldInfo& field : kRecordFields) {
    out += ',';
    out += field.name;
  }
  out += "\r\n";
}

void appendCsvRow(std::string& out, std::uint64_t recordNumber, const OrbitRecord& record) {
  out += std::to_string(recordNumber);
  std::string text;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    text.clear();
    const FieldValue value = fieldValue(record, i);
    appendFieldText(text, value, i == kNameField);
    out += ',';
    if (value.type == FieldType::Text) {
      appendCsvTextField(out, text);
    } else {
      appendCsvField(out, text);
    }
  }
  out += "\r\n";
}

void appendJsonRow(std::string& out, std::uint64_t recordNumber, const OrbitRecord& record) {
  out += "{\"record\":";
  out += std::to_string(recordNumber);
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    out += ",\"";
    out += kRecordFields[i].name;
    out += "\":";
    appendJsonValue(out, fieldValue(record, i), i == kNameField);
  }
  out += "}\n";
}

}  // namespace

std::optional<DumpFormat> dumpFormatNamed(std::string_view name) noexcept {
  if (name == "table") return DumpFormat::Table;
  if (name == "csv") return DumpFormat::Csv;
  if (name == "jsonl") return DumpFormat::JsonLines;
  return std::nullopt;
}

void appendDumpHeader(std::string& out, DumpFormat format) {
  switch (format) {
    case DumpFormat::Table: appendTableHeader(out); return;
    case DumpFormat::Csv: appendCsvHeader(out); return;
    case DumpFormat::JsonLines: return;
  }
}

void appendDumpRow(std::string& out, DumpFormat format, std::uint64_t recordNumber, const OrbitRecord& record) {
  switch (format) {
    case DumpFormat::Table: appendTableRow(out, recordNumber, record); return;
    case DumpFormat::Csv: appendCsvRow(out, recordNumber, record); return;
    case DumpFormat::JsonLines: appendJsonRow(out, recordNumber, record); return;
  }
}

}  // namespace orbitrax::atrtool
