#include "common/text_builder.hpp"

#include <algorithm>
#include <charconv>

namespace orbitrax {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

template <class T>
TextBuilder& appendChars(TextBuilder& out, T value) noexcept {
  char digits[32];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  return out.append(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
}

TextBuilder& appendHexEscape(TextBuilder& out, unsigned char c) noexcept {
  const char escape[4] = {'\\', 'x', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
  return out.append(std::string_view(escape, 4));
}

}  // namespace

TextBuilder& TextBuilder::append(std::string_view text) noexcept {
  const std::size_t take = std::min(text.size(), buffer_.size() - used_);
  std::copy_n(text.data(), take, buffer_.data() + used_);
  used_ += take;
  if (take < text.size()) cut_ = true;
  return *this;
}

TextBuilder& TextBuilder::append(char c) noexcept { return append(std::string_view(&c, 1)); }

TextBuilder& TextBuilder::appendDecimal(std::uint64_t value) noexcept { return appendChars(*this, value); }

TextBuilder& TextBuilder::appendSignedDecimal(std::int64_t value) noexcept { return appendChars(*this, value); }

TextBuilder& TextBuilder::appendNumber(double value) noexcept { return appendChars(*this, value); }

TextBuilder& TextBuilder::appendNumber(float value) noexcept { return appendChars(*this, value); }

TextBuilder& TextBuilder::appendCounted(std::uint64_t count, std::string_view noun) noexcept {
  appendDecimal(count).append(' ').append(noun);
  return count == 1 ? *this : append('s');
}

TextBuilder& TextBuilder::appendEscaped(std::string_view bytes) noexcept {
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      append('\\').append(ch);
    } else if (c >= 0x20 && c <= 0x7E) {
      append(ch);
    } else {
      appendHexEscape(*this, c);
    }
  }
  return *this;
}

TextBuilder& TextBuilder::appendName(std::string_view name) noexcept {
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (isEscapedInNames(c)) {
      appendHexEscape(*this, c);
    } else {
      append(ch);
    }
  }
  return *this;
}

TextBuilder& TextBuilder::appendName(std::string_view name, std::size_t room) noexcept {
  const auto shownWidth = [](char ch) -> std::size_t {
    return isEscapedInNames(static_cast<unsigned char>(ch)) ? 4 : 1;
  };
  room = std::min(room, buffer_.size() - used_);
  std::size_t whole = 0;
  for (const char ch : name) whole += shownWidth(ch);
  if (whole <= room) return appendName(name);
  constexpr std::string_view kLeftOut = "...";
  if (room <= kLeftOut.size()) return append(kLeftOut.substr(0, room));
  // The start takes its half first; what an escape leaves of it goes to the
  // end.
  const std::size_t kept = room - kLeftOut.size();
  std::size_t head = 0;
  std::size_t headWidth = 0;
  while (head < name.size() && headWidth + shownWidth(name[head]) <= kept - kept / 2)
    headWidth += shownWidth(name[head++]);
  std::size_t tail = name.size();
  std::size_t tailWidth = 0;
  while (tail > head && tailWidth + shownWidth(name[tail - 1]) <= kept - headWidth)
    tailWidth += shownWidth(name[--tail]);
  return appendName(name.substr(0, head)).append(kLeftOut).appendName(name.substr(tail));
}

}  // namespace orbitrax
