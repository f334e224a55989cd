// Test-side exact arithmetic, independent of the arithmetic model and of
// the converter's tables: a tiny unsigned big integer, the correctly rounded
// 64-bit powers of ten computed from it, and an integer model of the parse's
// scaling (products rounded to 64 bits), its overflow test and its rounding
// to double (subnormals included).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "conversion/extended_bits.hpp"

namespace orbitrax::exact {

__extension__ typedef unsigned __int128 U128;

class BigUint {
 public:
  explicit BigUint(std::uint32_t v = 0) {
    if (v != 0) words_.push_back(v);
  }
  void mulSmall(std::uint32_t f) {
    std::uint64_t carry = 0;
    for (auto& w : words_) {
      const std::uint64_t p = static_cast<std::uint64_t>(w) * f + carry;
      w = static_cast<std::uint32_t>(p);
      carry = p >> 32;
    }
    if (carry != 0) words_.push_back(static_cast<std::uint32_t>(carry));
  }
  void shl1() {
    std::uint32_t carry = 0;
    for (auto& w : words_) {
      const std::uint32_t next = w >> 31;
      w = (w << 1) | carry;
      carry = next;
    }
    if (carry != 0) words_.push_back(carry);
  }
  bool isZero() const { return words_.empty(); }
  int bitLength() const {
    if (words_.empty()) return 0;
    int n = static_cast<int>(words_.size() - 1) * 32;
    for (std::uint32_t top = words_.back(); top != 0; top >>= 1) ++n;
    return n;
  }
  bool bit(int i) const {
    if (i < 0) return false;
    const std::size_t w = static_cast<std::size_t>(i) / 32;
    return w < words_.size() && ((words_[w] >> (i % 32)) & 1u) != 0;
  }
  friend int compare(const BigUint& a, const BigUint& b) {
    if (a.words_.size() != b.words_.size()) return a.words_.size() < b.words_.size() ? -1 : 1;
    for (std::size_t i = a.words_.size(); i-- > 0;) {
      if (a.words_[i] != b.words_[i]) return a.words_[i] < b.words_[i] ? -1 : 1;
    }
    return 0;
  }
  // *this -= b, requires *this >= b.
  void sub(const BigUint& b) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < words_.size(); ++i) {
      std::int64_t d = static_cast<std::int64_t>(words_[i]) - borrow -
                       (i < b.words_.size() ? static_cast<std::int64_t>(b.words_[i]) : 0);
      borrow = d < 0 ? 1 : 0;
      if (d < 0) d += (std::int64_t{1} << 32);
      words_[i] = static_cast<std::uint32_t>(d);
    }
    while (!words_.empty() && words_.back() == 0) words_.pop_back();
  }

 private:
  std::vector<std::uint32_t> words_;
};

// sig * 2^exp; sig has its top bit set (a normal extended significand).
struct Ext {
  std::uint64_t sig;
  int exp;
  friend bool operator==(const Ext&, const Ext&) = default;
};

// Rounds bits (most significant first: 64 bits, then the round bit, then
// sticky) to nearest even; adjusts exp on a carry out.
inline Ext roundTo64(std::uint64_t top, bool roundBit, bool sticky, int exp) {
  if (roundBit && (sticky || (top & 1u) != 0)) {
    ++top;
    if (top == 0) {
      top = std::uint64_t{1} << 63;
      ++exp;
    }
  }
  return Ext{top, exp};
}

// 10^k rounded to a 64-bit significand, computed exactly.
inline Ext exactPow10(int k) {
  BigUint ten(1);
  for (int i = 0; i < (k < 0 ? -k : k); ++i) ten.mulSmall(10);
  if (k >= 0) {
    const int length = ten.bitLength();
    std::uint64_t top = 0;
    for (int i = 0; i < 64; ++i) top = (top << 1) | (ten.bit(length - 1 - i) ? 1u : 0u);
    bool sticky = false;
    for (int i = 0; i < length - 65; ++i) sticky = sticky || ten.bit(i);
    return roundTo64(top, ten.bit(length - 65), sticky, length - 64);
  }
  // Binary long division of 1 by 10^-k: bits b1 b2 ... of 1/10^-k.
  BigUint r(1);
  int position = 0;
  auto nextBit = [&] {
    r.shl1();
    ++position;
    if (compare(r, ten) >= 0) {
      r.sub(ten);
      return true;
    }
    return false;
  };
  while (!nextBit()) {
  }
  const int first = position;  // value in [2^-first, 2^-first+1)
  std::uint64_t top = 1;
  for (int i = 1; i < 64; ++i) top = (top << 1) | (nextBit() ? 1u : 0u);
  const bool roundBit = nextBit();
  return roundTo64(top, roundBit, !r.isZero(), -(first + 63));
}

// The (significand, exponent) of a positive normal extended pattern.
inline Ext decompose(ExtendedBits b) { return Ext{b.significand, static_cast<int>(b.exponent) - kExtendedBias - 63}; }

// The product rounded to 64 bits.
inline Ext multiply(Ext a, Ext b) {
  const U128 p = static_cast<U128>(a.sig) * b.sig;
  const int shift = (p >> 127) != 0 ? 64 : 63;
  const std::uint64_t top = static_cast<std::uint64_t>(p >> shift);
  const bool roundBit = ((p >> (shift - 1)) & 1u) != 0;
  const U128 below = p & ((static_cast<U128>(1) << (shift - 1)) - 1);
  return roundTo64(top, roundBit, below != 0, a.exp + b.exp + shift);
}

// Rounds to double bits (nearest even, subnormals, zero); nullopt when the
// result would be infinite (the parse's overflow).
inline std::optional<std::uint64_t> toDoubleBits(Ext x) {
  // Quantum of the result: 2^(e2 - 52) for a normal value of binary exponent
  // e2, never below 2^-1074.
  const int e2 = x.exp + 63;
  int quantum = e2 - 52;
  if (quantum < -1074) quantum = -1074;
  const int drop = quantum - x.exp;  // at least 11
  std::uint64_t q;
  if (drop >= 66) {
    q = 0;
  } else {
    const U128 s = x.sig;
    q = static_cast<std::uint64_t>(s >> drop);
    const bool roundBit = ((s >> (drop - 1)) & 1u) != 0;
    const bool sticky = (s & ((static_cast<U128>(1) << (drop - 1)) - 1)) != 0;
    if (roundBit && (sticky || (q & 1u) != 0)) ++q;
  }
  int qexp = quantum;
  if (q >> 53) {
    q >>= 1;
    ++qexp;
  }
  if (q == 0) return 0;
  if (q >> 52) {
    const int biased = qexp + 52 + 1023;
    if (biased >= 2047) return std::nullopt;
    return (static_cast<std::uint64_t>(biased) << 52) | (q & ((std::uint64_t{1} << 52) - 1));
  }
  return q;  // subnormal (qexp == -1074)
}

// The parse's value of a nonzero M and a decimal exponent already limited to
// -346..314: the scaling with the exact powers of ten, the overflow test
// (nullopt) and the rounding to double.
inline std::optional<std::uint64_t> modelScale(std::uint64_t m, int e) {
  int magnitude = e < 0 ? -e : e;
  // Normalise M.
  int shift = 0;
  while (((m << shift) >> 63) == 0) ++shift;
  Ext x{m << shift, -shift};
  const int steps[3] = {magnitude % 8, (magnitude / 8) % 8, magnitude / 64};
  const int weights[3] = {1, 8, 64};
  for (int g = 0; g < 3; ++g) {
    if (steps[g] != 0) x = multiply(x, exactPow10((e < 0 ? -1 : 1) * steps[g] * weights[g]));
  }
  return toDoubleBits(x);
}

}  // namespace orbitrax::exact
