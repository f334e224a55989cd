// The character encodings a record's name may be read in.
//
// The record holds the list line's bytes with no code page, so which
// characters they stand for is the reader's guess: UTF-8, Latin-1
// (ISO 8859-1), code page 437 (the PC's own) or Windows-1252. Each decodes
// the bytes into Unicode characters:
//   utf8    UTF-8 as Unicode defines it (no overlong forms, no surrogates,
//           nothing above U+10FFFF). A byte that starts no character, or a
//           sequence cut short, is no character: a maximal part of an
//           ill-formed sequence is one piece of invalid bytes, as Unicode
//           recommends for U+FFFD.
//   latin1  each byte the character of its code, U+0000-U+00FF.
//   cp437   bytes 0x00-0x7F as in ASCII, 0x80-0xFF as IBM's code page 437
//           (Ç ü é ... box drawing, Greek, ■, no-break space).
//   cp1252  0x80-0x9F as Windows-1252 (€ ‚ ƒ „ … ‘ ’ “ ” • – — ™ ...), the
//           rest as Latin-1; the five codes it leaves unassigned (0x81,
//           0x8D, 0x8F, 0x90, 0x9D) are the C1 control characters of the
//           same code, as the WHATWG Encoding Standard maps them.
// Only UTF-8 has invalid bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orbitrax::atrtool {

enum class NameEncoding : std::uint8_t { Utf8, Latin1, Cp437, Cp1252 };

// "utf8", "latin1", "cp437", "cp1252"; nothing for any other name.
std::optional<NameEncoding> nameEncodingNamed(std::string_view name) noexcept;

// Whether the bytes are UTF-8, a character cut short by their end aside:
// a name is the line's first 28 bytes, so a longer name may lose the end
// of its last character.
bool isUtf8UpToACutEnd(std::string_view bytes) noexcept;

// One piece of decoded bytes: a character, or (UTF-8 only) bytes that are
// no character.
struct DecodedPiece {
  char32_t character = 0;  // when valid
  std::string_view bytes;  // the bytes it was decoded from
  bool valid = true;
};

// The first piece of bytes (not empty) in the encoding.
DecodedPiece firstPiece(std::string_view bytes, NameEncoding encoding) noexcept;

// Calls visit(piece) for each piece of bytes, in order.
template <class Visit>
void forEachPiece(std::string_view bytes, NameEncoding encoding, Visit&& visit) {
  while (!bytes.empty()) {
    const DecodedPiece piece = firstPiece(bytes, encoding);
    visit(piece);
    bytes.remove_prefix(piece.bytes.size());
  }
}

// The UTF-8 form of a character (U+0000-U+10FFFF, no surrogate).
void appendUtf8(std::string& out, char32_t character);

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The text of the bytes in UTF-8, each piece of invalid bytes as U+FFFD.
void appendDecodedText(std::string& out, std::string_view bytes, NameEncoding encoding);

// Whether a character is a control character: C0 (U+0000-U+001F), DEL
// (U+007F) or C1 (U+0080-U+009F). A terminal may act on any of them.
constexpr bool isControlCharacter(char32_t c) noexcept { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The columns a character takes on a terminal: 0 for the combining marks
// and the zero-width characters, 2 for the wide characters of East Asian
// scripts and the emoji blocks, 1 for every other.
unsigned displayWidth(char32_t character) noexcept;

}  // namespace orbitrax::atrtool
