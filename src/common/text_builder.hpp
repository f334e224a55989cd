// Text built into a fixed buffer, without heap: for the lines that say why
// a run stopped, which may have to be written after memory ran out, and for
// the reports that use the same words.
//
// Every append takes what still fits and drops the rest; cut() says whether
// anything was dropped. Numbers are written without locale: decimal
// integers, and floating values in the shortest form that reads back to the
// same value (std::to_chars: "0", "-2.5", "4e+205", "-0").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orbitrax {

class TextBuilder {
 public:
  explicit TextBuilder(std::span<char> buffer) noexcept : buffer_(buffer) {}
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;

  TextBuilder& append(std::string_view text) noexcept;
  TextBuilder& append(char c) noexcept;
  TextBuilder& appendDecimal(std::uint64_t value) noexcept;
  TextBuilder& appendSignedDecimal(std::int64_t value) noexcept;
  TextBuilder& appendNumber(double value) noexcept;
  TextBuilder& appendNumber(float value) noexcept;
  // A count and its noun, the noun plural ("s" added) unless the count is 1:
  // "1 record", "2 records", "0 warnings".
  TextBuilder& appendCounted(std::uint64_t count, std::string_view noun) noexcept;

  // Bytes as a C string's body: printable ASCII (0x20-0x7E) as it is,
  // except '"' and '\' written \" and \\; every other byte \xHH with two
  // upper-case hexadecimal digits.
  TextBuilder& appendEscaped(std::string_view bytes) noexcept;
  // A file name as typed: every byte as it is, except the control bytes
  // (below 0x20, and 0x7F), written \xHH, so that no name can move the
  // cursor of the terminal that shows it.
  TextBuilder& appendName(std::string_view name) noexcept;
  // The same in at most `room` bytes (and what is left of the buffer): the
  // whole name when it fits, else its first and last bytes with "..."
  // between them, as many of each as fit (the first half of the room for
  // the start), an escape never cut apart.
  TextBuilder& appendName(std::string_view name, std::size_t room) noexcept;
  // The system's text for an errno value ("No such file or directory"); the
  // process never sets a locale, so the text is English.
  TextBuilder& appendSystemReason(int errorNumber) noexcept;

  std::string_view view() const noexcept { return std::string_view(buffer_.data(), used_); }
  bool cut() const noexcept { return cut_; }

 private:
  std::span<char> buffer_;
  std::size_t used_ = 0;
  bool cut_ = false;
};

// Whether a byte of a file name is shown as \xHH (appendName) rather than
// as itself: the control bytes, below 0x20, and 0x7F.
constexpr bool isEscapedInNames(unsigned char c) noexcept { return c < 0x20 || c == 0x7F; }

// A TextBuilder with its own buffer of N bytes.
template <std::size_t N>
class FixedText {
 public:
  FixedText() noexcept : builder_(bytes_) {}
  FixedText(const FixedText&) = delete;
  FixedText& operator=(const FixedText&) = delete;

  TextBuilder& builder() noexcept { return builder_; }
  std::string_view view() const noexcept { return builder_.view(); }

 private:
  std::array<char, N> bytes_{};
  TextBuilder builder_;
};

}  // namespace orbitrax
