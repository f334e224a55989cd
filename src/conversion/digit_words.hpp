// Digit words: up to eight bytes of a field's text read as one 64-bit word,
// for the word path of the full-width fields (numeric_text_unchecked.hpp).
// Internal to the conversion layer.
//
// Byte i of the text is byte i of the word (little-endian hosts only; the
// word path is off elsewhere). A text shorter than eight bytes fills the
// word's first bytes with '0', which adds nothing to the value. Each piece
// below is integer arithmetic on the whole word, with no branch on a byte.
//
// The word path's proof: tests/support/full_width_proof.hpp, run over every
// text of the widths 2 to 6 by the suite (ParseFullWidthField) and of the
// widths 8 and 9 by tests/proofs/prove_full_width_fields.cpp.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orbitrax::digit_words {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
inline constexpr std::uint64_t kZeros = 0x3030303030303030ULL;  // '0' in every byte
inline constexpr std::uint64_t kPoints = 0x2E2E2E2E2E2E2E2EULL;  // '.' in every byte
inline constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ULL;

// wordOf<n>: the n bytes at p as a word.
//
// Requires: 1 <= n <= 8; p holds n readable bytes.
// Returns:  the word whose last n bytes are those bytes and whose first
//           8 - n bytes are '0'.
// Loads of 8, 4 or 2 bytes put together in registers (two overlapping loads
// of four for 5 to 7 bytes, whose common bytes are the same): no narrow
// store to memory that a wide load would then read.
template <std::size_t n>
inline std::uint64_t wordOf(const char* p) {
  static_assert(n >= 1 && n <= 8);
  auto load = [p]<class U>(std::size_t at, U) {
    U u;
    std::memcpy(&u, p + at, sizeof u);
    return std::uint64_t{u};
  };
  constexpr unsigned fill = 8 * (8 - n);  // bits of the '0' filling
  if constexpr (n == 8) {
    return load(0, std::uint64_t{});
  } else if constexpr (n >= 4) {
    const std::uint64_t first = load(0, std::uint32_t{}) << fill;
    const std::uint64_t last = load(n - 4, std::uint32_t{}) << 32;
    return first | last | (kZeros >> (64 - fill));
  } else if constexpr (n >= 2) {
    const std::uint64_t first = load(0, std::uint16_t{}) << fill;
    const std::uint64_t last = load(n - 2, std::uint16_t{}) << 48;
    return first | last | (kZeros >> (64 - fill));
  } else {
    return (load(0, std::uint8_t{}) << 56) | (kZeros >> 8);
  }
}

// pointMark: where the word's first '.' stands.
//
// Returns: bit 8p + 7 when the first '.' is byte p; 0 when no byte is '.'.
// The lowest zero byte of w with '.' cleared from every byte, by the borrow
// test, which marks it exactly (a false mark can only stand above a true
// one, and the lowest mark is the one kept).
constexpr std::uint64_t pointMark(std::uint64_t w) {
  const std::uint64_t x = w ^ kPoints;
  const std::uint64_t marks = (x - kOnes) & ~x & kHighBits;
  return marks & (0 - marks);
}

// allDigits: whether every byte of v is a digit, '0' to '9'.
//
// Returns: true exactly when every byte lies in 0x30..0x39: its high nibble
// is 3, and still 3 after adding 6 (no carry leaves a byte once the first
// test holds).
constexpr bool allDigits(std::uint64_t v) {
  return ((v & kHighNibbles) | (((v + 0x0606060606060606ULL) & kHighNibbles) >> 4)) == (kZeros | (kZeros >> 4));
}

// digitValue: the value of eight decimal digits.
//
// Requires: every byte of d is 0..9, byte 0 the most significant digit.
// Returns:  their value, below 10^8: pairs, then quadruples, then the whole,
//           each step multiplying the more significant half by its power of
//           ten and adding the other half in the same product.
constexpr std::uint64_t digitValue(std::uint64_t d) {
  d = ((d * (10 * 256 + 1)) >> 8) & 0x00FF00FF00FF00FFULL;
  d = ((d * (100 * 65536 + 1)) >> 16) & 0x0000FFFF0000FFFFULL;
  return (d * (10000 * 4294967296ULL + 1)) >> 32;
}

// The digits of a word: their value (the point left out), how many stand
// after the point, and how many there are (7 with a point, 8 without).
struct DigitWord {
  std::uint64_t value;
  int decimals;
  int count;
};

// readDigitWord: a word of eight text bytes read as a plain decimal.
//
// Returns: true, with out set, when every byte is a digit but at most one
//          '.'; false for any other word (out untouched).
// The first '.' becomes '0' (0x2E + 2), so that allDigits covers every other
// byte, a second point included; then the point's byte is dropped and the
// bytes before it move up by one.
constexpr bool readDigitWord(std::uint64_t w, DigitWord& out) {
  const std::uint64_t mark = pointMark(w);
  const std::uint64_t v = w + (mark >> 6);
  if (!allDigits(v)) return false;
  std::uint64_t d = v - kZeros;
  if (mark != 0) {
    const std::uint64_t below = (mark >> 7) - 1;
    d = ((d & below) << 8) | (d & ~below);
    out.decimals = 7 - (std::countr_zero(mark) >> 3);
    out.count = 7;
  } else {
    out.decimals = 0;
    out.count = 8;
  }
  out.value = digitValue(d);
  return true;
}

}  // namespace orbitrax::digit_words
