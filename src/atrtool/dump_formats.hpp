// The three forms of `atrtool dump`: one line per record, every field.
//
// table  For people. A header line of column names, then one row per record;
//        columns are two blanks apart, numbers right-aligned and text
//        left-aligned in fixed widths wide enough for the converter's
//        values (a longer value, such as an exponent form or a NaN, widens
//        its column on its own row only, so that the output streams). Columns: record, isElliptic, name,
//        perihelion (the readable date and time of perihelionText, which
//        shows perihelionMonth and perihelionYear), perihelionDay (exact),
//        kindCode, copiedDouble1-3, perihelionDistance, eccentricity,
//        periodYears, referenceYear, copiedSingle1-2. LF line ends, no
//        trailing blanks.
// csv    RFC 4180: a header line of the column names, then one line per
//        record; every line ends in CR LF; fields are quoted only when they
//        need it (appendCsvField); a text cell that a spreadsheet would run
//        as a formula gets a ' in front (appendCsvTextField).
// jsonl  JSON Lines: one object per record, no header, LF line ends, keys
//        in column order, no blanks. Integers and finite numbers are JSON
//        numbers; an infinity or a NaN (JSON has no such number) is a JSON
//        string holding its text ("inf", "-inf", "nan(0x...)"); text fields
//        are JSON strings (appendJsonString).
//
// Columns and keys of csv and jsonl: record (from 1), then the fifteen
// fields by name in record order. Numbers in the shortest form of
// number_text.hpp; the name without its trailing blanks, escaped as
// text_escapes.hpp says for each form; kindCode escaped the same way, blanks
// kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "recordfile/orbit_record.hpp"

namespace orbitrax::atrtool {

enum class DumpFormat : std::uint8_t { Table, Csv, JsonLines };

// "table", "csv", "jsonl"; nothing for any other name.
std::optional<DumpFormat> dumpFormatNamed(std::string_view name) noexcept;

// What comes before the first record: the header line (empty for jsonl).
void appendDumpHeader(std::string& out, DumpFormat format);

// The line of one record, line end included.
void appendDumpRow(std::string& out, DumpFormat format, std::uint64_t recordNumber, const OrbitRecord& record);

}  // namespace orbitrax::atrtool
