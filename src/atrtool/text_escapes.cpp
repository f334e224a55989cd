#include "atrtool/text_escapes.hpp"

#include "common/text_builder.hpp"

namespace orbitrax::atrtool {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

void appendByteEscape(std::string& out, unsigned char c) {
  out += "\\x";
  out += kUpperHex[c >> 4];
  out += kUpperHex[c & 0xF];
}

}  // namespace

void appendShownName(std::string& out, std::string_view name) {
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (isEscapedInNames(c)) {
      appendByteEscape(out, c);
    } else {
      out += ch;
    }
  }
}

std::string shownName(std::string_view name) {
  std::string shown;
  appendShownName(shown, name);
  return shown;
}

bool namesStandardInput(std::string_view path) noexcept { return path == "-"; }

std::string shownInputName(std::string_view path) {
  return namesStandardInput(path) ? std::string("(standard input)") : shownName(path);
}

std::string_view withoutTrailingBlanks(std::string_view text) noexcept {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

std::size_t appendTableText(std::string& out, std::string_view bytes, NameEncoding encoding, bool alsoEscapeQuote) {
  std::size_t columns = 0;
  forEachPiece(bytes, encoding, [&](const DecodedPiece& piece) {
    const char32_t c = piece.character;
    if (!piece.valid || isControlCharacter(c) || c == '\\' || (alsoEscapeQuote && c == '"')) {
      for (const char b : piece.bytes) appendByteEscape(out, static_cast<unsigned char>(b));
      columns += 4 * piece.bytes.size();
      return;
    }
    appendUtf8(out, c);
    columns += displayWidth(c);
  });
  return columns;
}

void appendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    unsigned control = 0x100;  // none
    if (c < 0x20 || c == 0x7F) control = c;
    // C1, U+0080-U+009F: C2 80 to C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        control = next;
        ++i;
      }
    }
    if (control == 0x100) {
      out += static_cast<char>(c);
      continue;
    }
    out += "\\u00";
    out += kLowerHex[control >> 4];
    out += kLowerHex[control & 0xF];
  }
  out += '"';
}

void appendHexBytes(std::string& out, std::string_view bytes) {
  for (const char b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    out += kLowerHex[c >> 4];
    out += kLowerHex[c & 0xF];
  }
}

namespace {

void appendQuotedCsvField(std::string& out, std::string_view text) {
  out += '"';
  for (const char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

}  // namespace

void appendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  appendQuotedCsvField(out, text);
}

bool csvTextCellIsGuarded(std::string_view text) noexcept {
  if (text.empty()) return false;
  switch (text.front()) {
    case '=': case '+': case '-': case '@': case '\t': case '\r': case '\'':
      return true;
    default:
      return false;
  }
}

void appendCsvTextField(std::string& out, std::string_view text) {
  if (!csvTextCellIsGuarded(text)) return appendCsvField(out, text);
  std::string guarded = "'";
  guarded += text;
  appendQuotedCsvField(out, guarded);
}

void appendTsvField(std::string& out, std::string_view text, bool textCell) {
  if (textCell && csvTextCellIsGuarded(text)) out += '\'';
  for (const char ch : text) {
    switch (ch) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += ch; break;
    }
  }
}

}  // namespace orbitrax::atrtool
