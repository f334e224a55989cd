#include "conversion/numeric_text.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/failure.hpp"
#include "conversion/extended.hpp"
#include "conversion/numeric_text_unchecked.hpp"
#include "conversion/powers_of_ten.hpp"

namespace orbitrax {

using numeric_text_detail::quotientValue;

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

inline bool isDigit(int c) { return c >= '0' && c <= '9'; }

inline std::size_t skipIgnored(const Text& t, std::size_t i) {
  while (isIgnored(t.at(i))) ++i;
  return i;
}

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
template <ArithmeticModel X>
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
    const std::uint64_t m18 = m * kPowersOfTen[kSignificantDigits - significant];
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
  return t - (m < kPowersOfTen[t] ? 1 : 0) + 1;
}
static_assert([] {
  for (int k = 1; k <= 18; ++k) {
    if (decimalDigits(kPowersOfTen[k] - 1) != k) return false;
    if (k < 18 && decimalDigits(kPowersOfTen[k]) != k + 1) return false;
  }
  for (int j = 0; j < 60; ++j) {
    const std::uint64_t p = std::uint64_t{1} << j;
    for (const std::uint64_t m : {p, p + 1, 2 * p - 1}) {
      int digits = 1;
      while (digits < 19 && m >= kPowersOfTen[digits]) ++digits;
      if (m < kPowersOfTen[18] && decimalDigits(m) != digits) return false;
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
// twin, a plain decimal that a decimal quotient gives (quotientValue,
// numeric_text_unchecked.hpp: the short and the guarded quotients) takes
// that quotient instead of the scaling.
// With a `plain` to tell, it is cleared for a text that is no plain number
// (numeric_text_unchecked.hpp: a blank inside the number, or no digit in a
// text that is not blank).
template <bool commaIsPoint, ArithmeticModel X>
inline bool parsePlainDecimal(std::string_view text, double& value, bool* plain = nullptr) {
  if (text.size() > static_cast<std::size_t>(kSignificantDigits)) return false;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;
  const char* const first = p;  // the number's first byte
  bool negative = false;
  bool sign = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    sign = true;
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
  if (plain != nullptr) {
    // Its sign, digits and point stand together, blanks only after them,
    // and hold a digit unless the text is blank.
    const char* last = end;
    while (last != first && last[-1] == ' ') --last;
    const auto used = static_cast<std::ptrdiff_t>((sign ? 1 : 0) + digits + points);
    if (last - first != used || (digits == 0 && used != 0)) *plain = false;
  }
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
      scaleToDouble<X>(m * kPowersOfTen[kSignificantDigits - significant], pExponent - kSignificantDigits);
  value = negative ? -magnitude : magnitude;
  return true;
}

std::size_t firstComma(std::string_view text) {
  std::size_t comma = 0;  // a plain loop: fields are a few bytes long
  while (comma < text.size() && text[comma] != ',') ++comma;
  return comma < text.size() ? comma : kNoComma;
}

}  // namespace

// The scaling of a full-width word's value (numeric_text_unchecked.hpp):
// for m of at most 9 digits and k <= 9 (a word and a leading digit), so the
// decimal exponent's magnitude 18 + k - sig is below 64: of scaleToDouble's
// three products only the first two can be needed. Where products are cheap both
// run, a factor of index 0 being 1, by which a product is exact (the same
// bits as the product left out, and no fault), and no branch asks which
// powers the exponent needs.
double numeric_text_detail::scaledWordDecimal(std::uint64_t m, int k) {
  using namespace powers_of_ten;
  using X = UncheckedExtended;
  const int significant = decimalDigits(m);
  const auto magnitude = static_cast<unsigned>(kSignificantDigits + k - significant);
  X x = X::fromInteger(static_cast<std::int64_t>(m * kPowersOfTen[kSignificantDigits - significant]));
  const unsigned units = magnitude & 7u;
  const unsigned eights = magnitude >> 3;
  if constexpr (X::cheapProducts) {
    x = x * kNegativeUnits<X>[units] * kNegativeEights<X>[eights];
  } else {
    if (units != 0) x = x * kNegativeUnits<X>[units];
    if (eights != 0) x = x * kNegativeEights<X>[eights];
  }
  return x.toDouble();
}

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

namespace {

// The unchecked field parse; with a `plain` to tell, it is cleared for a
// text that is no plain number (the general parse takes no plain one).
inline double parseFieldUnchecked(std::string_view text, bool* plain) {
  double value;
  if (parsePlainDecimal<true, UncheckedExtended>(text, value, plain)) [[likely]]
    return value;
  if (plain != nullptr) *plain = false;
  NoTrack none;
  return parse(Text(text, firstComma(text)), none);
}

}  // namespace

double parseNumericFieldUnchecked(std::string_view text) { return parseFieldUnchecked(text, nullptr); }

double numeric_text_detail::parseOtherFullWidthText(std::string_view text, bool& plain) {
  return parseFieldUnchecked(text, &plain);
}

double parseNumericFieldWithReport(std::string_view text, NumberReport& report) {
  ReportTrack track(report, text.size());
  return parse(Text(text, firstComma(text)), track);
}

}  // namespace orbitrax
