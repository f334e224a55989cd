// How the bytes of the record's text fields, and names, are written.
//
// The bytes are the source line's, with no code page: anything from 0x00 to
// 0xFF may stand in them. The dump decodes them in a NameEncoding
// (name_encoding.hpp) and writes the characters in UTF-8, each form in the
// way its readers expect: the table for people, with every character that
// could act on the terminal escaped; CSV and TSV as the text itself, in the
// quoting of the form only; JSON as a JSON string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "atrtool/name_encoding.hpp"

namespace orbitrax::atrtool {

// A file name as every message of atrtool shows it, and as orbitrax shows
// names: each byte as it is, except the control bytes (below 0x20, and
// 0x7F), written \xHH, so that no name can act on the terminal that shows
// it. Whole, however long.
void appendShownName(std::string& out, std::string_view name);
std::string shownName(std::string_view name);

// An input operand of "-" is standard input, as for every GNU tool (a file
// of that name is given as "./-").
bool namesStandardInput(std::string_view path) noexcept;
// An input as messages name it: "(standard input)" for "-", else as
// shownName shows it.
std::string shownInputName(std::string_view path);

// The text without its trailing blanks (0x20 only; other bytes stay).
std::string_view withoutTrailingBlanks(std::string_view text) noexcept;

// The table's and diff's form of text: the characters of the bytes in the
// encoding, in UTF-8, except the control characters (C0, DEL, C1), the
// backslash, and with alsoEscapeQuote the double quote (the diff quotes
// names), and the bytes that are no character: each byte of those is
// written \xHH, two upper-case hexadecimal digits. So "\x" always starts an
// escape, and no CR, LF, tab or escape sequence reaches the terminal.
// Returns the columns the text takes there (displayWidth).
std::size_t appendTableText(std::string& out, std::string_view bytes, NameEncoding encoding,
                            bool alsoEscapeQuote = false);

// A JSON string, quotes included, of UTF-8 text: the quote and the
// backslash escaped (\" and \\), and so are the control characters, C0, DEL
// and C1: \b \t \n \f \r where JSON has a short form, \u00XX (lower-case
// hex) for the rest; every other character as it is.
void appendJsonString(std::string& out, std::string_view utf8);

// The bytes as hexadecimal digits, two lower-case digits a byte.
void appendHexBytes(std::string& out, std::string_view bytes);

// One CSV field (RFC 4180): the text as it is, or, when it holds a comma, a
// double quote, a CR or an LF, the text in double quotes with each double
// quote doubled. Nothing else is escaped.
void appendCsvField(std::string& out, std::string_view text);

// Whether a CSV or TSV cell of a text field needs the guard against
// spreadsheets: its first byte is one that makes a spreadsheet read the
// cell as a formula ('=', '+', '-', '@', a tab, a CR), or a ' (which the
// guard itself adds, so that the text can always be had back by dropping
// one leading ').
bool csvTextCellIsGuarded(std::string_view text) noexcept;

// A CSV cell of a text field (the name, kindCode, the perihelion's text):
// appendCsvField of the text, with a ' in front of a guarded one, which is
// then always quoted. Numeric cells never take this path.
void appendCsvTextField(std::string& out, std::string_view text);

// One TSV field, as jq's @tsv writes it: a tab, an LF, a CR and the
// backslash written \t, \n, \r and \\, every other byte as it is; with
// textCell, a guarded text (csvTextCellIsGuarded) gets a ' in front.
void appendTsvField(std::string& out, std::string_view text, bool textCell);

}  // namespace orbitrax::atrtool
