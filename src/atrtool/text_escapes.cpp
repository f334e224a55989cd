#include "atrtool/text_escapes.hpp"

#include "common/text_builder.hpp"

namespace orbitrax::atrtool {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

}  // namespace

void appendShownName(std::string& out, std::string_view name) {
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (!isEscapedInNames(c)) {
      out += ch;
      continue;
    }
    out += "\\x";
    out += kUpperHex[c >> 4];
    out += kUpperHex[c & 0xF];
  }
}

std::string shownName(std::string_view name) {
  std::string shown;
  appendShownName(shown, name);
  return shown;
}

std::string_view withoutTrailingBlanks(std::string_view text) noexcept {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

void appendEscapedText(std::string& out, std::string_view bytes, bool alsoEscapeQuote) {
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c <= 0x7E && c != '\\' && !(alsoEscapeQuote && c == '"')) {
      out += ch;
    } else {
      out += "\\x";
      out += kUpperHex[c >> 4];
      out += kUpperHex[c & 0xF];
    }
  }
}

void appendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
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
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      out += "\\u00";
      out += kLowerHex[c >> 4];
      out += kLowerHex[c & 0xF];
    } else if (c < 0x80) {
      out += ch;
    } else {
      // U+00A0-U+00FF: 110000xx 10xxxxxx.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out += '"';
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

}  // namespace orbitrax::atrtool
