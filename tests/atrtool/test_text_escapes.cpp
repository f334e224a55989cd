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

TEST(TextEscapes, TableAndCsvForm) {
  struct Case {
    std::string bytes, text, quoted;  // quoted: with alsoEscapeQuote
  };
  const Case cases[] = {
      {"433 Eros (A898 PA)", "433 Eros (A898 PA)", "433 Eros (A898 PA)"},
      {" !~", " !~", " !~"},
      {"say \"hi\"", "say \"hi\"", "say \\x22hi\\x22"},
      {"back\\slash", "back\\x5Cslash", "back\\x5Cslash"},
      {"\\x41", "\\x5Cx41", "\\x5Cx41"},  // a literal backslash cannot pose as an escape
      {"\0\t\n\r\x1A\x1F"s, "\\x00\\x09\\x0A\\x0D\\x1A\\x1F", "\\x00\\x09\\x0A\\x0D\\x1A\\x1F"},
      {"\x7F\x80\xA0\xE9\xFF", "\\x7F\\x80\\xA0\\xE9\\xFF", "\\x7F\\x80\\xA0\\xE9\\xFF"},
      {"a,b", "a,b", "a,b"},
  };
  for (const Case& c : cases) {
    std::string out = "<";
    appendEscapedText(out, c.bytes);
    EXPECT_EQ(out, "<" + c.text) << c.text;
    std::string quoted;
    appendEscapedText(quoted, c.bytes, true);
    EXPECT_EQ(quoted, c.quoted) << c.text;
  }
}

// Every byte value alone: printable ASCII but the backslash stands for
// itself, all others are \xHH.
TEST(TextEscapes, EveryByteValueInTheTableForm) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int b = 0; b < 256; ++b) {
    std::string out;
    appendEscapedText(out, std::string(1, static_cast<char>(b)));
    if (b >= 0x20 && b <= 0x7E && b != '\\') {
      EXPECT_EQ(out, std::string(1, static_cast<char>(b)));
    } else {
      EXPECT_EQ(out, std::string("\\x") + kHex[b >> 4] + kHex[b & 15]) << b;
    }
  }
}

TEST(TextEscapes, JsonStringsReadTheBytesAsLatin1) {
  struct Case {
    std::string bytes, json;
  };
  const Case cases[] = {
      {"1 Ceres", "\"1 Ceres\""},
      {"", "\"\""},
      {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {"\0\x01\x1A\x1F"s, "\"\\u0000\\u0001\\u001a\\u001f\""},
      {"\x7F\x80\x9F", "\"\\u007f\\u0080\\u009f\""},          // DEL and C1 controls
      {"\xA0\xE9\xFF", "\"\xC2\xA0\xC3\xA9\xC3\xBF\""},       // U+00A0, U+00E9 (é), U+00FF (ÿ) in UTF-8
      {"Ko\xF6nig", "\"Ko\xC3\xB6nig\""},
      {"/", "\"/\""},
  };
  for (const Case& c : cases) {
    std::string out;
    appendJsonString(out, c.bytes);
    EXPECT_EQ(out, c.json) << c.json;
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
      {"back\\x5Cslash", "back\\x5Cslash"},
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
