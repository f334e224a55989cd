#include "atrtool/name_encoding.hpp"

#include <array>

namespace orbitrax::atrtool {
namespace {

// Code page 437, bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Windows-1252, bytes 0x80-0x9F; an unassigned code stands for itself.
constexpr std::array<char16_t, 32> kCp1252C1 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t singleByteCharacter(unsigned char b, NameEncoding encoding) noexcept {
  if (b < 0x80) return b;
  switch (encoding) {
    case NameEncoding::Cp437: return kCp437High[b - 0x80];
    case NameEncoding::Cp1252: return b < 0xA0 ? kCp1252C1[b - 0x80] : b;
    case NameEncoding::Latin1:
    case NameEncoding::Utf8: break;
  }
  return b;
}

// The first piece of UTF-8. A lead byte gives the length and the range of
// its second byte (Unicode's table of well-formed sequences); the piece is
// invalid at the first byte that breaks the table, and holds the bytes
// before it (at least one).
DecodedPiece firstUtf8Piece(std::string_view bytes) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  DecodedPiece piece;
  if (lead < 0x80) {
    piece.character = lead;
    piece.bytes = bytes.substr(0, 1);
    return piece;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  }
  std::size_t taken = 1;
  while (length > 0 && taken < length && taken < bytes.size()) {
    const unsigned char next = byte(taken);
    if (next < low || next > high) break;
    value = (value << 6) | (next & 0x3Fu);
    low = 0x80;
    high = 0xBF;
    ++taken;
  }
  piece.bytes = bytes.substr(0, taken);
  piece.valid = length > 0 && taken == length;
  piece.character = piece.valid ? value : kReplacementCharacter;
  return piece;
}

struct Range {
  char32_t first, last;
};

// Combining marks and zero-width characters.
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
};
// Wide and full-width characters (East Asian Width W and F) and the emoji
// blocks.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <std::size_t N>
bool inRanges(char32_t c, const Range (&ranges)[N]) noexcept {
  for (const Range& r : ranges)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

// ASCII is itself in every encoding: the usual name takes one copy.
bool isAscii(std::string_view bytes) noexcept {
  for (const char b : bytes)
    if (static_cast<unsigned char>(b) >= 0x80) return false;
  return true;
}

}  // namespace

std::optional<NameEncoding> nameEncodingNamed(std::string_view name) noexcept {
  if (name == "utf8") return NameEncoding::Utf8;
  if (name == "latin1") return NameEncoding::Latin1;
  if (name == "cp437") return NameEncoding::Cp437;
  if (name == "cp1252") return NameEncoding::Cp1252;
  return std::nullopt;
}

DecodedPiece firstPiece(std::string_view bytes, NameEncoding encoding) noexcept {
  if (encoding == NameEncoding::Utf8) return firstUtf8Piece(bytes);
  DecodedPiece piece;
  piece.character = singleByteCharacter(static_cast<unsigned char>(bytes.front()), encoding);
  piece.bytes = bytes.substr(0, 1);
  return piece;
}

// An invalid piece that reaches the end of the bytes and is cut short
// there (not broken by a wrong byte) is the start of a character.
bool isUtf8UpToACutEnd(std::string_view bytes) noexcept {
  if (isAscii(bytes)) return true;
  while (!bytes.empty()) {
    const DecodedPiece piece = firstUtf8Piece(bytes);
    if (!piece.valid) {
      if (piece.bytes.size() < bytes.size()) return false;
      const auto lead = static_cast<unsigned char>(bytes.front());
      return lead >= 0xC2 && lead <= 0xF4;
    }
    bytes.remove_prefix(piece.bytes.size());
  }
  return true;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void appendDecodedText(std::string& out, std::string_view bytes, NameEncoding encoding) {
  if (isAscii(bytes)) {
    out += bytes;
    return;
  }
  forEachPiece(bytes, encoding, [&](const DecodedPiece& piece) {
    if (piece.valid && piece.character < 0x80) {
      out += piece.bytes;
    } else {
      appendUtf8(out, piece.valid ? piece.character : kReplacementCharacter);
    }
  });
}

unsigned displayWidth(char32_t c) noexcept {
  if (c < 0x300) return 1;
  if (inRanges(c, kZeroWidth)) return 0;
  if (inRanges(c, kWide)) return 2;
  return 1;
}

}  // namespace orbitrax::atrtool
