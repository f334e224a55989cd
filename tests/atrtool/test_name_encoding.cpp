#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atrtool/name_encoding.hpp"

namespace orbitrax::atrtool {
namespace {

using namespace std::string_literals;

// The pieces of the bytes as "U+XXXX" for a character, "!HH.." for bytes
// that are none.
std::string pieces(std::string_view bytes, NameEncoding encoding) {
  std::string out;
  forEachPiece(bytes, encoding, [&](const DecodedPiece& p) {
    char text[16];
    if (p.valid) {
      std::snprintf(text, sizeof text, "U+%04X ", static_cast<unsigned>(p.character));
      out += text;
      return;
    }
    out += '!';
    for (const char b : p.bytes) {
      std::snprintf(text, sizeof text, "%02X", static_cast<unsigned char>(b));
      out += text;
    }
    out += ' ';
  });
  return out;
}

TEST(NameEncoding, Names) {
  EXPECT_EQ(nameEncodingNamed("utf8"), NameEncoding::Utf8);
  EXPECT_EQ(nameEncodingNamed("latin1"), NameEncoding::Latin1);
  EXPECT_EQ(nameEncodingNamed("cp437"), NameEncoding::Cp437);
  EXPECT_EQ(nameEncodingNamed("cp1252"), NameEncoding::Cp1252);
  for (const char* bad : {"", "UTF8", "utf-8", "latin-1", "cp850", "ascii"}) EXPECT_FALSE(nameEncodingNamed(bad)) << bad;
}

// Unicode's table of well-formed sequences, and a maximal part of an
// ill-formed one as one piece (the examples of Unicode's chapter 3).
TEST(NameEncoding, Utf8Pieces) {
  struct Case {
    std::string bytes;
    std::string pieces;
  };
  const Case cases[] = {
      {"A\x7F", "U+0041 U+007F "},
      {"\xC3\xBC", "U+00FC "},
      {"\xE2\x82\xAC", "U+20AC "},
      {"\xF0\x9F\x98\x80", "U+1F600 "},
      {"\xF4\x8F\xBF\xBF", "U+10FFFF "},
      {"\xC0\xAF", "!C0 !AF "},          // overlong
      {"\xE0\x80\xAF", "!E0 !80 !AF "},  // overlong
      {"\xED\xA0\x80", "!ED !A0 !80 "},  // a surrogate
      {"\xF4\x90\x80\x80", "!F4 !90 !80 !80 "},  // beyond U+10FFFF
      {"\xF5\x80", "!F5 !80 "},
      {"\xE2\x82" "A", "!E282 U+0041 "},  // cut by a byte that continues nothing
      {"\xF0\x9F\x98", "!F09F98 "},        // cut by the end
      {"\x80", "!80 "},
      {"\xC2\x9B", "U+009B "},             // C1 is a character
  };
  for (const Case& c : cases) EXPECT_EQ(pieces(c.bytes, NameEncoding::Utf8), c.pieces) << c.pieces;
}

// The code pages' facts, a few of each table, and the identity below 0x80.
TEST(NameEncoding, SingleByteCodePages) {
  EXPECT_EQ(pieces("\x00\x1F\x41\x7F\x80\xE9\xFF"s, NameEncoding::Latin1),
            "U+0000 U+001F U+0041 U+007F U+0080 U+00E9 U+00FF ");
  EXPECT_EQ(pieces("\x01\x80\x81\x9E\xB3\xC9\xDB\xE0\xE1\xEC\xFE\xFF", NameEncoding::Cp437),
            "U+0001 U+00C7 U+00FC U+20A7 U+2502 U+2554 U+2588 U+03B1 U+00DF U+221E U+25A0 U+00A0 ");
  EXPECT_EQ(pieces("\x80\x81\x8A\x8D\x8F\x90\x93\x99\x9D\x9F\xA0\xE9", NameEncoding::Cp1252),
            "U+20AC U+0081 U+0160 U+008D U+008F U+0090 U+201C U+2122 U+009D U+0178 U+00A0 U+00E9 ");
  for (int b = 0; b < 0x80; ++b)
    for (const NameEncoding e : {NameEncoding::Latin1, NameEncoding::Cp437, NameEncoding::Cp1252})
      EXPECT_EQ(firstPiece(std::string(1, static_cast<char>(b)), e).character, static_cast<char32_t>(b));
}

// A name is UTF-8 when every character is, but for the end: a character
// that the 28-byte cut left short.
TEST(NameEncoding, Utf8UpToACutEnd) {
  struct Case {
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"", true},
      {"1 Ceres (A801 AA)           ", true},
      {"M\xC3\xBCller", true},
      {std::string(27, 'a') + "\xC3", true},
      {std::string(26, 'a') + "\xE2\x82", true},
      {std::string(25, 'a') + "\xF0\x9F\x98", true},
      {"M\xFCller", false},           // Latin-1
      {"caf\xE9 ", false},            // Latin-1 é before the blanks that fill the name
      {std::string(27, 'a') + "\xE9", true},  // ... or as its 28th byte: the start of a character
      {"\xE2\x82 x", false},          // cut, but not by the end
      {std::string(27, 'a') + "\x80", false},
      {std::string(27, 'a') + "\xC0", false},  // never a lead byte
      {"\xED\xA0", false},            // the start of a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(isUtf8UpToACutEnd(c.bytes), c.utf8) << c.bytes;
}

TEST(NameEncoding, Utf8FormsAndDecodedText) {
  for (const char32_t c : {char32_t{0x41}, char32_t{0xE9}, char32_t{0x7FF}, char32_t{0x800}, char32_t{0x20AC},
                           char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
    std::string utf8;
    appendUtf8(utf8, c);
    const DecodedPiece back = firstPiece(utf8, NameEncoding::Utf8);
    EXPECT_TRUE(back.valid);
    EXPECT_EQ(back.character, c);
    EXPECT_EQ(back.bytes.size(), utf8.size());
  }
  std::string text;
  appendDecodedText(text, "A\xE9\xFF" "B", NameEncoding::Utf8);
  EXPECT_EQ(text, "A\xEF\xBF\xBD\xEF\xBF\xBD" "B");
  text.clear();
  appendDecodedText(text, "A\xE9", NameEncoding::Latin1);
  EXPECT_EQ(text, "A\xC3\xA9");
}

TEST(NameEncoding, DisplayWidths) {
  EXPECT_EQ(displayWidth(U'A'), 1u);
  EXPECT_EQ(displayWidth(0xE9), 1u);
  EXPECT_EQ(displayWidth(0x2502), 1u);
  EXPECT_EQ(displayWidth(0x0301), 0u);  // combining acute
  EXPECT_EQ(displayWidth(0x200B), 0u);
  EXPECT_EQ(displayWidth(0x5C71), 2u);  // 山
  EXPECT_EQ(displayWidth(0xAC00), 2u);
  EXPECT_EQ(displayWidth(0xFF21), 2u);  // full-width A
  EXPECT_EQ(displayWidth(0x1F600), 2u);
}

}  // namespace
}  // namespace orbitrax::atrtool
