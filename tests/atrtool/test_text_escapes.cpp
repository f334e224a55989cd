#include <gtest/gtest.h>

#include <string>

#include "atrtool/text_escapes.hpp"

namespace orbitrax::atrtool {
namespace {

using namespace std::string_literals;

TEST(TextEscapes, TrailingBlanksOnly) {
  struct Case {
    std::string text, trimmed;
  };
  const Case cases[] = {
      {"1 Ceres (A801 AA)           ", "1 Ceres (A801 AA)"},
      {"  lead and inner  blanks   ", "  lead and inner  blanks"},
      {"                            ", ""},
      {"tab\t", "tab\t"},              // only 0x20 is a blank
      {"nul\0  "s, "nul\0"s},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(withoutTrailingBlanks(c.text)), c.trimmed) << c.text;
}

TEST(TextEscapes, TableForm) {
  struct Case {
    std::string bytes;
    NameEncoding encoding;
    std::string text, quoted;  // quoted: with alsoEscapeQuote
    std::size_t columns;
  };
  const Case cases[] = {
      {"433 Eros (A898 PA)", NameEncoding::Utf8, "433 Eros (A898 PA)", "433 Eros (A898 PA)", 18},
      {" !~", NameEncoding::Latin1, " !~", " !~", 3},
      {"say \"hi\"", NameEncoding::Utf8, "say \"hi\"", "say \\x22hi\\x22", 8},
      {"back\\slash", NameEncoding::Utf8, "back\\x5Cslash", "back\\x5Cslash", 13},
      {"\\x41", NameEncoding::Utf8, "\\x5Cx41", "\\x5Cx41", 7},  // a literal backslash cannot pose as an escape
      {"\0\t\n\r\x1A\x1F"s, NameEncoding::Utf8, "\\x00\\x09\\x0A\\x0D\\x1A\\x1F", "\\x00\\x09\\x0A\\x0D\\x1A\\x1F", 24},
      // Latin-1: DEL and C1 are escaped, the rest is itself.
      {"\x7F\x80\x9B\xA0\xE9\xFF", NameEncoding::Latin1, "\\x7F\\x80\\x9B\xC2\xA0\xC3\xA9\xC3\xBF",
       "\\x7F\\x80\\x9B\xC2\xA0\xC3\xA9\xC3\xBF", 15},
      // UTF-8: a C1 control escaped by its two bytes, an invalid byte and a
      // cut character by theirs.
      {"M\xC3\xBCller\xC2\x9B\xFF\xE2\x82", NameEncoding::Utf8, "M\xC3\xBCller\\xC2\\x9B\\xFF\\xE2\\x82",
       "M\xC3\xBCller\\xC2\\x9B\\xFF\\xE2\\x82", 26},
      {"\xB3\xC4", NameEncoding::Cp437, "\xE2\x94\x82\xE2\x94\x80", "\xE2\x94\x82\xE2\x94\x80", 2},  // │─
      {"\x80\x8D", NameEncoding::Cp1252, "\xE2\x82\xAC\\x8D", "\xE2\x82\xAC\\x8D", 5},  // €, unassigned 0x8D
      {"a,b", NameEncoding::Utf8, "a,b", "a,b", 3},
  };
  for (const Case& c : cases) {
    std::string out = "<";
    EXPECT_EQ(appendTableText(out, c.bytes, c.encoding), c.columns) << c.text;
    EXPECT_EQ(out, "<" + c.text) << c.text;
    std::string quoted;
    appendTableText(quoted, c.bytes, c.encoding, true);
    EXPECT_EQ(quoted, c.quoted) << c.text;
  }
}

// Every byte value alone, as Latin-1: printable ASCII but the backslash,
// and 0xA0-0xFF, stand for themselves; all others are \xHH.
TEST(TextEscapes, EveryByteValueInTheTableForm) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int b = 0; b < 256; ++b) {
    std::string out;
    appendTableText(out, std::string(1, static_cast<char>(b)), NameEncoding::Latin1);
    if ((b >= 0x20 && b <= 0x7E && b != '\\') || b >= 0xA0) {
      std::string expected;
      appendUtf8(expected, static_cast<char32_t>(b));
      EXPECT_EQ(out, expected);
    } else {
      EXPECT_EQ(out, std::string("\\x") + kHex[b >> 4] + kHex[b & 15]) << b;
    }
  }
}

TEST(TextEscapes, JsonStringsOfUtf8Text) {
  struct Case {
    std::string text, json;
  };
  const Case cases[] = {
      {"1 Ceres", "\"1 Ceres\""},
      {"", "\"\""},
      {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {"\0\x01\x1A\x1F"s, "\"\\u0000\\u0001\\u001a\\u001f\""},
      {"\x7F\xC2\x80\xC2\x9F", "\"\\u007f\\u0080\\u009f\""},          // DEL and C1 controls
      {"\xC2\xA0\xC3\xA9\xE2\x82\xAC", "\"\xC2\xA0\xC3\xA9\xE2\x82\xAC\""},  // U+00A0, é, € as they are
      {"/", "\"/\""},
  };
  for (const Case& c : cases) {
    std::string out;
    appendJsonString(out, c.text);
    EXPECT_EQ(out, c.json) << c.json;
  }
}

TEST(TextEscapes, HexadecimalBytesAndStandardInput) {
  std::string hex;
  appendHexBytes(hex, "\x00\x7F\xFF A"s);
  EXPECT_EQ(hex, "007fff2041");
  EXPECT_EQ(shownInputName("-"), "(standard input)");
  EXPECT_EQ(shownInputName("./-"), "./-");
  EXPECT_EQ(shownInputName("A\x1B.ATR"), "A\\x1B.ATR");
}

// jq's @tsv: the tab, the line ends and the backslash escaped, nothing else;
// a text cell guarded as in CSV.
TEST(TextEscapes, TsvFields) {
  struct Case {
    std::string text;
    bool textCell;
    std::string field;
  };
  const Case cases[] = {
      {"1 Ceres (A801 AA)", true, "1 Ceres (A801 AA)"},
      {"a\tb\nc\rd\\e", true, "a\\tb\\nc\\rd\\\\e"},
      {"Smith, \"J\"", true, "Smith, \"J\""},
      {"=1+2", true, "'=1+2"},
      {"-3.25", false, "-3.25"},
      {"\tx", true, "'\\tx"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    appendTsvField(out, c.text, c.textCell);
    EXPECT_EQ(out, c.field) << c.text;
  }
}

TEST(TextEscapes, CsvFieldsQuotedOnlyWhenNeeded) {
  struct Case {
    std::string text, field;
  };
  const Case cases[] = {
      {"1 Ceres (A801 AA)", "1 Ceres (A801 AA)"},
      {"", ""},
      {" leading blank", " leading blank"},
      {"Smith, J.", "\"Smith, J.\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"line\nend", "\"line\nend\""},
      {"back\\slash", "back\\slash"},
  };
  for (const Case& c : cases) {
    std::string out;
    appendCsvField(out, c.text);
    EXPECT_EQ(out, c.field) << c.text;
  }
}

// A text cell that a spreadsheet would run as a formula (its first byte =,
// +, - or @, a tab or a CR) gets a ' in front, inside double quotes; so does
// one that begins with ', so that dropping one leading ' of a text cell
// always gives the text back. Any other cell is as appendCsvField writes it.
TEST(TextEscapes, CsvTextCellsNeverRunAsFormulas) {
  struct Case {
    std::string text, field;
  };
  const Case cases[] = {
      {"=1+2 HYPERLINK(\"x\")", "\"'=1+2 HYPERLINK(\"\"x\"\")\""},
      {"+1", "\"'+1\""},
      {"-1 Foo", "\"'-1 Foo\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tx", "\"'\tx\""},
      {"\rx", "\"'\rx\""},
      {"'quoted", "\"''quoted\""},
      {"=a,b", "\"'=a,b\""},
      {"1 Ceres (A801 AA)", "1 Ceres (A801 AA)"},
      {"Smith, J.", "\"Smith, J.\""},
      {"a=b", "a=b"},
      {" =x", " =x"},
      {"\\x3Dx", "\\x3Dx"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    appendCsvTextField(out, c.text);
    EXPECT_EQ(out, c.field) << c.text;
    EXPECT_EQ(csvTextCellIsGuarded(c.text), c.field.starts_with("\"'")) << c.text;
  }
}

}  // namespace
}  // namespace orbitrax
