// The forms of `atrtool dump`: one line (or JSON object) per record, in
// columns chosen from kDumpColumns.
//
// table  For people. A header line of column names, then one row per record;
//        columns are two blanks apart, numbers right-aligned and text
//        left-aligned in fixed widths wide enough for the converter's
//        values (a longer value, such as an exponent form or a NaN, widens
//        its column on its own row only, so that the output streams);
//        widths count the columns a terminal shows (displayWidth). Text as
//        appendTableText writes it. LF line ends, no trailing blanks.
// csv    RFC 4180: a header line of the column names, then one line per
//        record; every line ends in CR LF; a field is quoted only when it
//        needs it (appendCsvField), and a text cell that a spreadsheet
//        would run as a formula gets a ' in front (appendCsvTextField).
//        Text is the decoded text itself, nothing escaped.
// tsv    A header line, then one line per record; fields one tab apart, LF
//        line ends, jq's @tsv escapes (appendTsvField), the same ' in front
//        of a text cell.
// json   One JSON array of one object per record, each object on a line of
//        its own: "[", the objects with a comma after each but the last,
//        "]"; LF line ends.
// jsonl  JSON Lines: one object per record, no header, LF line ends.
// The objects of json and jsonl have the columns as keys, in their order,
// and no blanks. Integers and finite numbers are JSON numbers; an infinity
// or a NaN (JSON has no such number) is a JSON string holding its text
// ("inf", "-inf", "nan(0x...)"); text is a JSON string (appendJsonString).
//
// Numbers are in the shortest form of number_text.hpp. The name is written
// without its trailing blanks, kindCode as it is, both decoded in the
// layout's encoding (name_encoding.hpp), a byte that is no character as
// U+FFFD outside the table; name_hex is the name's 28 bytes exactly, in
// hexadecimal (appendHexBytes); perihelion is perihelionText.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "atrtool/name_encoding.hpp"
#include "atrtool/record_fields.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax::atrtool {

enum class DumpFormat : std::uint8_t { Table, Csv, Tsv, Json, JsonLines };

// "table", "csv", "tsv", "json", "jsonl"; nothing for any other name.
std::optional<DumpFormat> dumpFormatNamed(std::string_view name) noexcept;

enum class ColumnSource : std::uint8_t { RecordNumber, Field, NameHex, Perihelion };

struct DumpColumn {
  std::string_view name;  // header, JSON key, the name --fields takes
  ColumnSource source;
  std::size_t field;       // the field's index (record_fields.hpp), for Field
  std::size_t tableWidth;  // holds the header and the values orbitrax writes
  bool rightAligned;       // in the table
};

// Every column: record (the record's number, from 1), the fifteen fields in
// record order, name_hex, perihelion. A width holds the header and the
// values the converter writes: 19 holds a double's 17 significant digits
// with "0." before them, 13 a single's 9 the same way, 6 any int16; the
// name's 28 bytes.
inline constexpr std::size_t kDumpColumnCount = kFieldCount + 3;
inline constexpr std::array<DumpColumn, kDumpColumnCount> kDumpColumns = [] {
  std::array<DumpColumn, kDumpColumnCount> columns{};
  columns[0] = {"record", ColumnSource::RecordNumber, 0, 8, true};
  for (std::size_t field = 0; field < kFieldCount; ++field) {
    const FieldInfo& info = kRecordFields[field];
    std::size_t width = info.name.size();
    switch (info.type) {
      case FieldType::Int16: width = std::max<std::size_t>(width, 6); break;
      case FieldType::Double: width = std::max<std::size_t>(width, 19); break;
      case FieldType::Single: width = std::max<std::size_t>(width, 13); break;
      case FieldType::Text: width = field == kNameField ? 28 : width; break;
    }
    columns[field + 1] = {info.name, ColumnSource::Field, field, width, info.type != FieldType::Text};
  }
  columns[kFieldCount + 1] = {"name_hex", ColumnSource::NameHex, kNameField, 56, false};
  columns[kFieldCount + 2] = {"perihelion", ColumnSource::Perihelion, 0, 16, false};
  return columns;
}();


// Columns as indices into kDumpColumns, in the order they are shown.
using ColumnList = std::vector<std::size_t>;

// The column of that name; nothing for any other name.
std::optional<std::size_t> dumpColumnNamed(std::string_view name) noexcept;

// The columns of a format when none are chosen:
//   table       record, isElliptic, name, perihelion, perihelionDay, kindCode,
//               and the other fields in record order but perihelionMonth
//               and perihelionYear (perihelion shows them)
//   csv, tsv    record and the fifteen fields
//   json, jsonl record, the fifteen fields, name_hex right after name
ColumnList defaultColumns(DumpFormat format);

// The width of a table of these columns: the columns' widths and two
// blanks between each two.
std::size_t tableWidth(const ColumnList& columns) noexcept;

// The columns of the default table that fit in `width` terminal columns:
// the longest run of record, name, perihelion, perihelionDistance,
// eccentricity, periodYears, copiedDouble1-3, copiedSingle1-2, isElliptic,
// perihelionDay, kindCode, referenceYear (in that order of importance)
// that fits, record and name always; shown in the table's order.
ColumnList narrowTableColumns(std::size_t width);

struct DumpLayout {
  DumpFormat format = DumpFormat::Table;
  ColumnList columns = defaultColumns(DumpFormat::Table);
  NameEncoding encoding = NameEncoding::Utf8;
  bool header = true;  // table, csv, tsv: the header line
};

// The text of a dump, in the order begin, rows, end.
class DumpWriter {
 public:
  explicit DumpWriter(DumpLayout layout) : layout_(std::move(layout)) {}

  // The header line (when the layout has one and the form has headers);
  // json's "[".
  void appendBegin(std::string& out) const;
  // The line of one record, line end included.
  void appendRow(std::string& out, std::uint64_t recordNumber, const OrbitRecord& record);
  // json's "]"; nothing for the other forms.
  void appendEnd(std::string& out) const;

  const DumpLayout& layout() const noexcept { return layout_; }

 private:
  void appendTableRow(std::string& out, std::uint64_t recordNumber, const OrbitRecord& record);
  void appendSeparatedRow(std::string& out, std::uint64_t recordNumber, const OrbitRecord& record);
  void appendJsonObject(std::string& out, std::uint64_t recordNumber, const OrbitRecord& record);

  DumpLayout layout_;
  std::uint64_t rows_ = 0;
  std::string text_;     // a cell's text, kept for the next cell's
  std::string decoded_;  // a text field's, decoded
};

}  // namespace orbitrax::atrtool
