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
  // Printable ASCII but the backslash (and the quote) is itself in every
  // encoding: the usual name takes one copy.
  bool plain = true;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F || c == '\\' || (alsoEscapeQuote && c == '"')) {
      plain = false;
      break;
    }
  }
  if (plain) {
    out += bytes;
    return bytes.size();
  }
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
  std::size_t plain = 0;  // start of the run of bytes that stand for themselves
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    const bool c1 = c == 0xC2 && next >= 0x80 && next <= 0x9F;
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F && !c1) continue;
    out.append(utf8, plain, i - plain);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: {
        // C0, DEL, or C1 (U+0080-U+009F: C2 80 to C2 9F in UTF-8).
        const unsigned control = c1 ? static_cast<unsigned char>(utf8[++i]) : c;
        out += "\\u00";
        out += kLowerHex[control >> 4];
        out += kLowerHex[control & 0xF];
        break;
      }
    }
    plain = i + 1;
  }
  out.append(utf8, plain, utf8.size() - plain);
  out += '"';
}

void appendHexBytes(std::string& out, std::string_view bytes) {
  std::size_t at = out.size();
  out.resize(at + 2 * bytes.size());
  for (const char b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    out[at++] = kLowerHex[c >> 4];
    out[at++] = kLowerHex[c & 0xF];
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
  for (const char ch : text) {
    if (ch == ',' || ch == '"' || ch == '\r' || ch == '\n') return appendQuotedCsvField(out, text);
  }
  out += text;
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
