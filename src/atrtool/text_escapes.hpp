// How the bytes of the record's text fields are written.
//
// The bytes are the source line's, with no code page: anything from 0x00 to
// 0xFF may stand in them. Each output form makes every byte visible and
// keeps the text unambiguous, so the original bytes can always be recovered.
#pragma once

#include <string>
#include <string_view>

namespace orbitrax::atrtool {

// A file name as every message of atrtool shows it, and as orbitrax shows
// names: each byte as it is, except the control bytes (below 0x20, and
// 0x7F), written \xHH, so that no name can act on the terminal that shows
// it. Whole, however long.
void appendShownName(std::string& out, std::string_view name);
std::string shownName(std::string_view name);

// The text without its trailing blanks (0x20 only; other bytes stay).
std::string_view withoutTrailingBlanks(std::string_view text) noexcept;

// Table, CSV and diff form: the printable ASCII bytes 0x20-0x7E stand for
// themselves, except the backslash; every other byte, and the backslash, is
// written \xHH with two upper-case hexadecimal digits. So "\x" always starts
// an escape and a CR, LF or tab never reaches the output raw. With
// alsoEscapeQuote the double quote is written \x22 as well (the diff quotes
// names).
void appendEscapedText(std::string& out, std::string_view bytes, bool alsoEscapeQuote = false);

// A JSON string, quotes included, reading each byte as the Latin-1 character
// of that code (U+0000-U+00FF), encoded in UTF-8. The quote and the backslash
// are escaped (\" and \\), and so are the control characters, C0, DEL and
// C1: \b \t \n \f \r where JSON has a short form, \u00XX (lower-case hex)
// for the rest. Bytes 0xA0-0xFF become two-byte UTF-8 sequences.
void appendJsonString(std::string& out, std::string_view bytes);

// One CSV field (RFC 4180): the text as it is, or, when it holds a comma, a
// double quote, a CR or an LF, the text in double quotes with each double
// quote doubled.
void appendCsvField(std::string& out, std::string_view text);

// Whether a CSV cell of a text field needs the guard against spreadsheets:
// its first byte is one that makes a spreadsheet read the cell as a formula
// ('=', '+', '-', '@', a tab, a CR), or a ' (which the guard itself adds, so
// that the text can always be had back by dropping one leading ').
bool csvTextCellIsGuarded(std::string_view text) noexcept;

// A CSV cell of a text field (the name, kindCode): appendCsvField of the
// text, with a ' in front of a guarded one, which is then always quoted.
// Numeric cells never take this path.
void appendCsvTextField(std::string& out, std::string_view text);

}  // namespace orbitrax::atrtool
