#include "conversion/numeric_text.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/failure.hpp"
#include "conversion/arithmetic_backend.hpp"
#include "conversion/extended.hpp"
#include "conversion/powers_of_ten.hpp"

namespace orbitrax {
namespace {

constexpr std::size_t kNoComma = std::string_view::npos;

// The text as the parse sees it: past its end there is no character (-1),
// and the character at `comma` (the first ',' for parseNumericField, none for
// parseNumber) reads as '.', which is what parseNumericField's copy holds.
class Text {
 public:
  Text(std::string_view text, std::size_t comma) : text_(text), comma_(comma) {}
  int at(std::size_t i) const {
    if (i >= text_.size()) return -1;
    const int c = static_cast<unsigned char>(text_[i]);
    return c == ',' && i == comma_ ? '.' : c;
  }

 private:
  std::string_view text_;
  std::size_t comma_;
};

// Ignored everywhere inside a decimal number.
inline bool isIgnored(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool isDigit(int c) { return c >= '0' && c <= '9'; }

inline std::size_t skipIgnored(const Text& t, std::size_t i) {
  while (isIgnored(t.at(i))) ++i;
  return i;
}

constexpr std::uint64_t kPow10U64[19] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
};

constexpr int kSignificantDigits = 18;
// The exponent's digits are all consumed; its value saturates here, far
// beyond the limits of E, so that the sum E = exponent + P - 18 never
// overflows (|P| is at most the text length, below 2^48 on x86-64).
constexpr std::int64_t kExponentCap = 1'000'000'000'000'000LL;

// The value of a nonzero M (below 10^18) with the decimal exponent e: M
// scaled by at most three powers of ten, one for each octal digit of |e|
// from the lowest, each product rounded to 64 bits (the model's multiply, in
// X: Extended, or its unchecked twin); then the store to double with its
// overflow test (toDouble).
template <class X>
double scaleToDouble(std::uint64_t m, std::int64_t e) {
  using namespace powers_of_ten;
  if (e < kMinDecimalExponent) e = kMinDecimalExponent;
  if (e > kMaxDecimalExponent) e = kMaxDecimalExponent;
  X x = X::fromInteger(static_cast<std::int64_t>(m));
  const bool negative = e < 0;
  const unsigned magnitude = static_cast<unsigned>(negative ? -e : e);
  const unsigned j0 = magnitude & 7u;
  const unsigned j1 = (magnitude >> 3) & 7u;
  const unsigned j2 = magnitude >> 6;  // at most 4 (positive) or 5 (negative)
  if (negative) {
    if (j0 != 0) x = x * kNegativeUnits<X>[j0];
    if (j1 != 0) x = x * kNegativeEights<X>[j1];
    if (j2 != 0) x = x * kNegativeSixtyFours<X>[j2];
  } else {
    if (j0 != 0) x = x * kPositiveUnits<X>[j0];
    if (j1 != 0) x = x * kPositiveEights<X>[j1];
    if (j2 != 0) x = x * kPositiveSixtyFours<X>[j2];
  }
  return x.toDouble();
}

[[noreturn]] void typeMismatch() { raiseFailure(FailureKind::TypeMismatch); }

// A radix number; `i` is the index right after the '&'. From here on nothing
// is ignored.
//
// Three edge kinds of radix number, and what they give:
//  1. No digit of the radix after the prefix ('&' alone, '&H ', '&O', '&-',
//     '&Hx'): the value is 0. A "#" or "!" after it is accepted; a "&" or "%"
//     raises the type-mismatch failure, as it does after a decimal number
//     whose mantissa has no digit.
//  2. Digits whose value needs more than 32 bits: only the low 32 bits of the
//     value are kept (the bits above bit 31 are lost, as in a 32-bit
//     accumulator), and the result is formed from them by the usual rules
//     ('-' negates modulo 2^32, the 16/32-bit reading). A "&" or "%" after
//     them raises the type-mismatch failure (the digits' value is not below
//     2^31); "#" and "!" are accepted.
//  3. A "-" sign with digits whose value exceeds 2^31: negation modulo 2^32
//     and then the 32-bit signed reading, as for any other value (so
//     '&H-80000001' gives 2147483647 and '&H-FFFFFFFF' gives 1).
//     A "&" or "%" after it raises the type-mismatch failure (the "&"
//     condition itself); "#" and "!" are accepted.
// None of them raises an overflow.
template <class Track>
double parseRadix(const Text& t, std::size_t i, Track& track) {
  unsigned shift = 3;  // octal
  const int selector = t.at(i);
  if (selector == 'H' || selector == 'h') {
    shift = 4;
    track.used(i++);
  } else if (selector == 'O' || selector == 'o') {
    track.used(i++);
  }  // any other character selects octal and the text goes on from it
  bool negative = false;
  if (t.at(i) == '+' || t.at(i) == '-') {
    negative = t.at(i) == '-';
    track.used(i++);
  }
  std::uint64_t low = 0;  // the digits' value modulo 2^32
  bool anyDigit = false;
  bool beyond32 = false;  // the digits' value is 2^32 or more
  for (;; ++i) {
    const int c = t.at(i);
    unsigned d;
    if (c >= '0' && c <= '7') {
      d = static_cast<unsigned>(c - '0');
    } else if (shift == 4 && (c == '8' || c == '9')) {
      d = static_cast<unsigned>(c - '0');
    } else if (shift == 4 && c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else if (shift == 4 && c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else {
      break;
    }
    anyDigit = true;
    track.digit(i);
    low = (low << shift) | d;
    if (low > 0xFFFFFFFFULL) {
      beyond32 = true;
      low &= 0xFFFFFFFFULL;
    }
  }
  const std::uint32_t bits = negative ? static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(low))
                                      : static_cast<std::uint32_t>(low);
  const int next = t.at(i);
  std::int32_t result;
  if ((bits >> 16) == 0 && next != '&') {
    result = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
  } else {
    result = static_cast<std::int32_t>(bits);
  }
  if (next == '&' || next == '%') {
    const bool fits32 = anyDigit && !beyond32 && (low < 0x80000000ULL || (negative && low == 0x80000000ULL));
    if (!fits32) typeMismatch();
    if (next == '%' && (result < -32768 || result > 32767)) typeMismatch();
  }
  // '#' and '!' are always accepted; any other character is no suffix.
  track.end(i, next == '&' || next == '%' || next == '#' || next == '!');
  return static_cast<double>(result);
}

// The mantissa of a decimal number as its digits and point arrive, left to
// right: M holds the first 18 significant digits exactly.
struct Mantissa {
  std::uint64_t m = 0;
  int significant = 0;               // significant digits taken into m (at most 18)
  bool anyDigit = false;
  bool seenPoint = false;
  bool seenNonzero = false;
  std::int64_t intDigits = 0;        // digits before the point from the first nonzero one
  std::int64_t zerosAfterPoint = 0;  // zeros between the point and the first nonzero digit

  void digit(unsigned d) {
    anyDigit = true;
    if (!seenNonzero) {
      if (d == 0) {
        if (seenPoint) ++zerosAfterPoint;
      } else {
        seenNonzero = true;
        m = d;
        significant = 1;
        if (!seenPoint) intDigits = 1;
      }
    } else {
      if (significant < kSignificantDigits) {
        m = m * 10 + d;
        ++significant;
      }
      if (!seenPoint) ++intDigits;
    }
  }

  // The value with the given exponent. A mantissa without a nonzero digit
  // gives +0 whatever its sign.
  double value(bool negative, std::int64_t exponent) const {
    if (!seenNonzero) return 0.0;
    const std::uint64_t m18 = m * kPow10U64[kSignificantDigits - significant];
    const std::int64_t p = intDigits > 0 ? intDigits : -zerosAfterPoint;
    const double magnitude = scaleToDouble<Extended>(m18, exponent + p - kSignificantDigits);
    return negative ? -magnitude : magnitude;  // -0 when the magnitude became 0
  }
};

// The general parse. Track is told of every character the number uses
// (NoTrack: nothing, for the converter; ReportTrack: atrtool check's
// report); it never changes the way or the value.
template <class Track>
double parse(const Text& t, Track& track) {
  // Radix number: the first character other than blanks, tabs and line feeds
  // (carriage returns are not skipped here) is '&'.
  {
    std::size_t j = 0;
    for (int c = t.at(j); c == ' ' || c == '\t' || c == '\n'; c = t.at(++j)) {
    }
    if (t.at(j) == '&') {
      track.radix(j);
      return parseRadix(t, j + 1, track);
    }
  }

  std::size_t i = skipIgnored(t, 0);
  track.first(i);
  bool negative = false;
  if (t.at(i) == '+' || t.at(i) == '-') {
    negative = t.at(i) == '-';
    track.used(i);
    i = skipIgnored(t, i + 1);
  }

  // Mantissa: digits with at most one point.
  Mantissa mantissa;
  for (;;) {
    const int c = t.at(i);
    if (isDigit(c)) {
      mantissa.digit(static_cast<unsigned>(c - '0'));
      track.digit(i);
    } else if (c == '.' && !mantissa.seenPoint) {
      mantissa.seenPoint = true;
      track.point(i);
    } else {
      break;
    }
    i = skipIgnored(t, i + 1);
  }

  // Exponent: E or D, optional sign, all its digits (none counts as 0). It is
  // read after an empty mantissa too (the mantissa is a run that may be
  // empty): 'E5' gives 0, and 'E5%' has an exponent marker, so its '%' is
  // rejected.
  bool hasMarker = false;
  std::int64_t exponent = 0;
  {
    const int c = t.at(i);
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      hasMarker = true;
      track.used(i);
      i = skipIgnored(t, i + 1);
      bool exponentNegative = false;
      if (t.at(i) == '+' || t.at(i) == '-') {
        exponentNegative = t.at(i) == '-';
        track.used(i);
        i = skipIgnored(t, i + 1);
      }
      while (isDigit(t.at(i))) {
        if (exponent < kExponentCap) exponent = exponent * 10 + (t.at(i) - '0');
        track.used(i);
        i = skipIgnored(t, i + 1);
      }
      if (exponentNegative) exponent = -exponent;
    }
  }

  const double value = mantissa.value(negative, exponent);

  // Type suffix: the next character that is not ignored (i already points
  // there). The value, with its overflow test, comes first: '1E999%' raises
  // the overflow failure, not the type mismatch (only the fatal report, which
  // is not armed in the loop, could tell the two apart).
  const int suffix = t.at(i);
  if (suffix == '%' || suffix == '&') {
    if (!mantissa.anyDigit || mantissa.seenPoint || hasMarker) typeMismatch();
    const bool inRange = suffix == '%' ? (value >= -32768.0 && value <= 32767.0)
                                       : (value >= -2147483648.0 && value <= 2147483647.0);
    if (!inRange) typeMismatch();
  }
  // '#' and '!' are accepted and leave the value a double; any other
  // character is no suffix.
  track.end(i, suffix == '%' || suffix == '&' || suffix == '#' || suffix == '!');
  return value;
}

// The number of decimal digits of m, 1 <= m < 10^18: the bit length gives
// the power of ten below m to within one (1233 / 4096 is just above
// log10(2)), one comparison decides.
constexpr int decimalDigits(std::uint64_t m) {
  const auto t = static_cast<int>((std::bit_width(m) * 1233) >> 12);
  return t - (m < kPow10U64[t] ? 1 : 0) + 1;
}
static_assert([] {
  for (int k = 1; k <= 18; ++k) {
    if (decimalDigits(kPow10U64[k] - 1) != k) return false;
    if (k < 18 && decimalDigits(kPow10U64[k]) != k + 1) return false;
  }
  for (int j = 0; j < 60; ++j) {
    const std::uint64_t p = std::uint64_t{1} << j;
    for (const std::uint64_t m : {p, p + 1, 2 * p - 1}) {
      int digits = 1;
      while (digits < 19 && m >= kPow10U64[digits]) ++digits;
      if (m < kPow10U64[18] && decimalDigits(m) != digits) return false;
    }
  }
  return true;
}());

// The converter's parse is told nothing.
struct NoTrack {
  void radix(std::size_t) {}
  void first(std::size_t) {}
  void used(std::size_t) {}
  void digit(std::size_t) {}
  void point(std::size_t) {}
  void end(std::size_t, bool) {}
};

// Fills a NumberReport from what the parse tells it.
class ReportTrack {
 public:
  ReportTrack(NumberReport& report, std::size_t size) : r_(report), size_(size) { r_ = NumberReport{}; }
  void radix(std::size_t i) {
    r_.radix = true;
    first(i);
    used(i);
  }
  void first(std::size_t i) { r_.start = r_.end = i; }
  void used(std::size_t i) {
    if (any_ && i > r_.end) r_.blankInside = true;
    if (!any_) r_.start = i;
    any_ = true;
    r_.end = i + 1;
  }
  void digit(std::size_t i) {
    r_.anyDigit = true;
    used(i);
  }
  void point(std::size_t i) {
    r_.point = i;
    used(i);
  }
  // i: where the parse looked for a type suffix, the first character after
  // the number that is not ignored (or the end of the text).
  void end(std::size_t i, bool suffix) {
    if (suffix) {
      used(i);
      r_.why = NumberEnd::Suffix;
    } else {
      r_.why = i < size_ ? NumberEnd::Character : NumberEnd::EndOfText;
      if (!any_) r_.start = r_.end = i < size_ ? i : size_;
    }
  }

 private:
  NumberReport& r_;
  std::size_t size_;
  bool any_ = false;
};

// The decimal quotient in place of the scaling, for a plain decimal of the
// digits m (all of them, the point left out; 0 < m < 10^9) with k of them
// after the point (kShortDecimalMaxDecimals < k <= kGuardedQuotientMaxDecimals):
// q = m / 10^k rounded once to double, given in `value` when the scaling is
// sure to round to q too. The scaling's two products, each by a power of
// ten rounded to 64 bits and each rounded to 64 bits, come within a
// relative 2^-62 of v = m / 10^k (four roundings of at most 2^-64 each), so
// its store to double gives q whenever v lies farther than that from the
// midpoints between q and its neighbours. With q = Q * 2^-s (Q the 53-bit
// significand), R = m * 2^s - Q * 10^k is v - q in units of 2^-s / 10^k: the
// midpoints stand at R = +-10^k / 2 and the scaling's error is below
// 10^k / 512 in those units (v * 2^s < 2^53). So |R| < 10^k * 127 / 256
// keeps the scaling's value inside q's interval with room to spare. A q
// whose significand is 2^52 has the midpoint below it at half the distance:
// such q are left to the scaling. R is below 2^63 in magnitude, so it is
// found modulo 2^64 (m * 2^s with s of 39 to 79 here, q lying between
// 10^-8 and 10^4). False, value untouched, when the scaling must decide.
constexpr std::uint64_t kQuotientGuard[kGuardedQuotientMaxDecimals + 1] = {  // 10^k * 127 / 256, rounded down
    0, 0, 0, 0, 0, 100000ULL * 127 / 256, 1000000ULL * 127 / 256, 10000000ULL * 127 / 256, 100000000ULL * 127 / 256};

template <class X>
inline bool guardedQuotient(std::uint64_t m, int k, double& value) {
  const double q = X::decimalQuotient(m, k);
  const auto bits = std::bit_cast<std::uint64_t>(q);
  constexpr std::uint64_t kImplicitBit = std::uint64_t{1} << 52;
  const std::uint64_t fraction = bits & (kImplicitBit - 1);
  if (fraction == 0) return false;
  const unsigned shift = 1075u - static_cast<unsigned>(bits >> 52);
  const std::uint64_t scaledM = shift < 64 ? m << shift : 0;
  const std::uint64_t r = scaledM - (fraction | kImplicitBit) * kPow10U64[k];  // R modulo 2^64
  if (r + kQuotientGuard[k] >= 2 * kQuotientGuard[k]) return false;  // R outside [-guard, guard)
  value = q;
  return true;
}

// The unchecked value of a plain decimal with the digits m (0 < m < 10^9)
// and k decimals, when a decimal quotient gives it: the short decimal's
// quotient, or the guarded quotient. False when the scaling must run.
template <class X>
inline bool quotientValue(std::uint64_t m, int k, double& value) {
  if (k <= kShortDecimalMaxDecimals) {
    value = X::decimalQuotient(m, k);
    return true;
  }
  return k <= kGuardedQuotientMaxDecimals && guardedQuotient<X>(m, k, value);
}

// The text of nearly every field: at most 18 bytes of blanks, then an
// optional sign, then digits with at most one point, blanks anywhere among
// them, and nothing else. For such text the general parse takes no radix
// branch, no exponent and no suffix, and a blank only ever moves it to the
// next character. With at most 18 digits none is cut off, so the general
// parse's M is the value of all the digits scaled up to 18 digits (leading
// zeros add nothing to the value, so its digits from the first nonzero one
// are the decimal digits of that value), and its P follows from where the
// first nonzero digit stands against the point; from there the same scaling
// runs on the same M and E.
// With commaIsPoint (the field parse), the first ',' reads as '.', so a
// comma where no point came before is the point; a later comma or point
// is left to the general parse (where it ends the number).
// Any other text (a tab, a second point or sign, a letter, a suffix, more
// than 18 bytes) is left to the general parse: false, value untouched.
// X is the arithmetic: Extended, or its unchecked twin. With the unchecked
// twin, a short decimal (shortDecimalQuotient, numeric_text.hpp) is the
// decimal quotient instead of the scaling.
template <bool commaIsPoint, class X>
inline bool parsePlainDecimal(std::string_view text, double& value) {
  if (text.size() > static_cast<std::size_t>(kSignificantDigits)) return false;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  std::uint64_t m = 0;   // all the digits; leading zeros add nothing
  int digits = 0;
  int points = 0;
  int beforePoint = 0;   // digits before the first point
  for (; p != end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    const unsigned d = c - unsigned{'0'};
    if (d <= 9) {
      m = m * 10 + d;
      ++digits;
    } else if (c == '.' || (commaIsPoint && c == ',')) {
      if (points++ == 0) beforePoint = digits;
    } else if (c != ' ') {
      return false;
    }
  }
  if (points > 1) return false;  // a second point ends the number
  if (m == 0) {  // no nonzero digit: +0 whatever the sign
    value = 0.0;
    return true;
  }
  const int intDigits = points == 0 ? digits : beforePoint;
  if constexpr (!X::checked) {
    double magnitude;
    if (m < kShortDecimalMantissaLimit && quotientValue<X>(m, digits - intDigits, magnitude)) {
      value = negative ? -magnitude : magnitude;
      return true;
    }
  }
  const int significant = decimalDigits(m);
  const int firstNonzero = digits - significant;  // digits before the first nonzero one
  // P: digits before the point from the first nonzero one, or minus the
  // zeros between the point and the first nonzero digit.
  const std::int64_t pExponent = intDigits - firstNonzero;
  const double magnitude =
      scaleToDouble<X>(m * kPow10U64[kSignificantDigits - significant], pExponent - kSignificantDigits);
  value = negative ? -magnitude : magnitude;
  return true;
}

// Full-width fields of real lists: every byte a digit but at most one '.'
// (no blank, sign or comma). The bytes are read as words: byte i of the
// text is byte i of the word (little-endian only), and the word's leading
// bytes, before the text, hold '0', which adds nothing to the value.
namespace plain_word {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kZeros = 0x3030303030303030ULL;  // '0' in every byte
constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ULL;

// The digits' value of a word of eight digits (each byte 0..9, byte 0 the
// most significant): pairs, then quadruples, then the whole, each step
// multiplying the more significant half by its power of ten and adding the
// other half in the same product.
constexpr std::uint64_t valueOfDigits(std::uint64_t d) {
  d = ((d * (10 * 256 + 1)) >> 8) & 0x00FF00FF00FF00FFULL;
  d = ((d * (100 * 65536 + 1)) >> 16) & 0x0000FFFF0000FFFFULL;
  return (d * (10000 * 4294967296ULL + 1)) >> 32;
}

// The n bytes at p (1 <= n <= 8) as the last n bytes of a word whose first
// 8 - n bytes are '0'. Loads of 8, 4 or 2 bytes put together in registers
// (two overlapping loads of four for 5 to 7 bytes, whose common bytes are
// the same): no narrow store to memory that a wide load would then read.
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

// A word of eight text bytes, all digits but at most one '.': the value of
// its digits (the point left out), how many stand after the point, and how
// many there are. False for any other word.
struct Digits {
  std::uint64_t value;
  int decimals;
  int count;
};
constexpr bool readWord(std::uint64_t w, Digits& out) {
  // The first '.': the lowest zero byte of w with '.' cleared from every
  // byte. The borrow test marks it exactly (a false mark can only stand
  // above a true one). It becomes '0' (0x2E + 2), so that the digit test
  // below covers every other byte, a second point included.
  const std::uint64_t x = w ^ 0x2E2E2E2E2E2E2E2EULL;
  const std::uint64_t marks = (x - kOnes) & ~x & kHighBits;
  const std::uint64_t first = marks & (0 - marks);  // bit 8p + 7, or 0
  const std::uint64_t v = w + (first >> 6);
  // Every byte 0x30..0x39: the high nibble 3, and still 3 after adding 6
  // (no carry leaves a byte once the first test holds).
  if (((v & kHighNibbles) | (((v + 0x0606060606060606ULL) & kHighNibbles) >> 4)) != (kZeros | (kZeros >> 4)))
    return false;
  std::uint64_t d = v - kZeros;
  if (first != 0) {
    // Drop the point's byte (now 0): the bytes before it move up by one.
    const std::uint64_t below = (first >> 7) - 1;
    d = ((d & below) << 8) | (d & ~below);
    out.decimals = 7 - (std::countr_zero(first) >> 3);
    out.count = 7;
  } else {
    out.decimals = 0;
    out.count = 8;
  }
  out.value = valueOfDigits(d);
  return true;
}

}  // namespace plain_word

// The value of the plain decimal with the digits m (all of them, the point
// left out) and k of them after the point, as parsePlainDecimal forms it.
// For m of at most 9 digits and k <= 9 (a word and a leading digit), so the
// decimal exponent's magnitude 18 + k - sig is below 64: of scaleToDouble's
// three products only the first two can be needed, and both run, a factor
// of index 0 being 1, by which a product is exact (the same bits as the
// product left out, and no fault): on x87 no branch on which powers the
// exponent needs.
inline double wordDecimalValue(std::uint64_t m, int k) {
  using namespace powers_of_ten;
  using X = UncheckedExtended;
  if (m == 0) return 0.0;
  if (double q; quotientValue<X>(m, k, q)) return q;  // m < 10^9 holds
  const int significant = decimalDigits(m);
  const auto magnitude = static_cast<unsigned>(kSignificantDigits + k - significant);
  X x = X::fromInteger(static_cast<std::int64_t>(m * kPow10U64[kSignificantDigits - significant]));
  const unsigned units = magnitude & 7u;
  const unsigned eights = magnitude >> 3;
  if constexpr (kArithmeticBackend == "x87") {
    x = x * kNegativeUnits<X>[units] * kNegativeEights<X>[eights];
  } else {  // a product costs more here than a branch that goes wrong
    if (units != 0) x = x * kNegativeUnits<X>[units];
    if (eights != 0) x = x * kNegativeEights<X>[eights];
  }
  return x.toDouble();
}

template <std::size_t width>
inline bool parseFullWidthWord(std::string_view text, double& value) {
  static_assert(width >= 1 && width <= 9);
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    if (text.size() != width) return false;
    plain_word::Digits digits;
    std::uint64_t lead = 0;  // the value of a ninth byte, before the word
    const char* p = text.data();
    if constexpr (width == 9) {
      const unsigned d0 = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (d0 > 9) return false;
      lead = d0;
      ++p;
    }
    const std::uint64_t w = plain_word::wordOf<(width < 9 ? width : 8)>(p);
    if (!plain_word::readWord(w, digits)) return false;
    if constexpr (width == 9) digits.value += lead * kPow10U64[digits.count];
    value = wordDecimalValue(digits.value, digits.decimals);
    return true;
  }
}

std::size_t firstComma(std::string_view text) {
  std::size_t comma = 0;  // a plain loop: fields are a few bytes long
  while (comma < text.size() && text[comma] != ',') ++comma;
  return comma < text.size() ? comma : kNoComma;
}

}  // namespace

double parseNumber(std::string_view text) {
  double value;
  if (parsePlainDecimal<false, Extended>(text, value)) return value;
  NoTrack none;
  return parse(Text(text, kNoComma), none);
}

double parseNumericField(std::string_view text) {
  double value;
  if (parsePlainDecimal<true, Extended>(text, value)) return value;
  NoTrack none;
  return parse(Text(text, firstComma(text)), none);
}

double parseNumericFieldUnchecked(std::string_view text) {
  double value;
  if (parsePlainDecimal<true, UncheckedExtended>(text, value)) [[likely]]
    return value;
  NoTrack none;
  return parse(Text(text, firstComma(text)), none);
}

template <std::size_t width>
double parseFullWidthFieldUnchecked(std::string_view text) {
  double value;
  if (parseFullWidthWord<width>(text, value)) [[likely]]
    return value;
  return parseNumericFieldUnchecked(text);
}
template double parseFullWidthFieldUnchecked<2>(std::string_view);
template double parseFullWidthFieldUnchecked<4>(std::string_view);
template double parseFullWidthFieldUnchecked<5>(std::string_view);
template double parseFullWidthFieldUnchecked<6>(std::string_view);
template double parseFullWidthFieldUnchecked<8>(std::string_view);
template double parseFullWidthFieldUnchecked<9>(std::string_view);

double parseNumericFieldWithReport(std::string_view text, NumberReport& report) {
  ReportTrack track(report, text.size());
  return parse(Text(text, firstComma(text)), track);
}

}  // namespace orbitrax
