#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "common/failure.hpp"
#include "conversion/asteroid_columns.hpp"
#include "conversion/numeric_text.hpp"
#include "conversion/numeric_text_unchecked.hpp"
#include "conversion/powers_of_ten.hpp"
#include "exact_model.hpp"
#include "support/asteroid_lines.hpp"
#include "support/bits.hpp"
#include "support/failures.hpp"
#include "support/full_width_proof.hpp"

namespace orbitrax {
namespace {

using support::bitsOf;
using support::failureOf;

std::string show(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out + "'";
}

struct ValueCase {
  std::string_view text;
  double expected;  // compared bit for bit
};

void expectValues(const ValueCase* begin, const ValueCase* end, double (*parse)(std::string_view)) {
  for (const ValueCase* c = begin; c != end; ++c) {
    double got = 0;
    try {
      got = parse(c->text);
    } catch (const Failure& f) {
      ADD_FAILURE() << show(c->text) << " raised failure kind " << static_cast<int>(f.kind);
      continue;
    }
    EXPECT_EQ(bitsOf(got), bitsOf(c->expected))
        << show(c->text) << " gave " << got << " (0x" << std::hex << bitsOf(got) << "), expected " << c->expected
        << " (0x" << bitsOf(c->expected) << ")";
  }
}

constexpr double kNegZero = -0.0;

// ---------------------------------------------------------------------------
// Field texts (parseNumericField) to expected 64-bit patterns: the edge
// cases of the parse rules, by group.
const ValueCase kFieldCases[] = {
    // Decimal comma.
    {"  2,5 ", 2.5},
    {"2.5", 2.5},
    {"0,5", 0.5},
    {"1,234,5", 1.234},
    {"1.234,5", 1.234},
    {",5", 0.5},
    {"-1,5E2", -150.0},
    // Empty and blank texts.
    {"", 0.0},
    {"    ", 0.0},
    {" \t\n\r ", 0.0},
    // Sign, exponent markers.
    {" -1.5E2", -150.0},
    {"1.5d2", 150.0},
    {"1.5D2", 150.0},
    {"1.5e2", 150.0},
    {"1E", 1.0},
    {"1E+", 1.0},
    {"1e-", 1.0},
    {"1.5E+2", 150.0},
    {"15E-1", 1.5},
    {"1E0005", 1e5},
    {"1E0000000000000000000000000000000002", 100.0},
    {"1E-99999999999999999999999999999", 0.0},
    {"1E5E3", 1e5},
    {"1E5.3", 1e5},
    {"1E2-3", 100.0},
    // Ignored blanks, tabs, LF and CR anywhere inside a decimal number.
    {"1 2.5", 12.5},
    {"- 5", -5.0},
    {"+5", 5.0},
    {"--5", 0.0},
    {"+-5", 0.0},
    {"1\t2\n3\r4", 1234.0},
    {" 1 . 5 ", 1.5},
    {"1 E - 2", 0.01},
    {"1E 2", 100.0},
    {"\r\n-\t7", -7.0},
    // The number ends at the first character that cannot continue it.
    {"12abc", 12.0},
    {"abc", 0.0},
    {"E5", 0.0},
    {".", 0.0},
    {"1.2.3", 1.2},
    {"1-5", 1.0},
    {"1+5", 1.0},
    {"12$", 12.0},
    {".5", 0.5},
    {"5.", 5.0},
    {"-.5", -0.5},
    {"007", 7.0},
    {"0.025", 0.025},
    {"12.5", 12.5},
    {"00.0012", 0.0012},
    // Significant digits: the first 18 are kept, later ones dropped without
    // rounding.
    {"123456789012345678", 123456789012345678.0},
    {"1234567890123456789", 1234567890123456780.0},
    {"0.1234567890123456789999", 0.123456789012345678},
    {"99999999999999999999", 99999999999999999900.0},
    {"0.00000000000000000000000000000000000000001", 1e-41},
    // Zeros: a mantissa without a nonzero digit gives +0, whatever its sign
    // and exponent; a negative number that became zero gives -0.
    {"0", 0.0},
    {"-0", 0.0},
    {"-0.000", 0.0},
    {"-.0e5", 0.0},
    {"0E999", 0.0},
    {"-0E999", 0.0},
    {"-1E-400", kNegZero},
    {"-1E-999", kNegZero},
    {"1E-999", 0.0},
    {"1E-400", 0.0},
    // Range: subnormals, the largest doubles.
    {"1E-310", 1e-310},
    {"-1E-310", -1e-310},
    {"4.9406564584124654E-324", 0x1p-1074},
    {"2.5E-324", 0x1p-1074},
    {"2.4E-324", 0.0},
    {"2.2250738585072014E-308", DBL_MIN},
    {"1.7976931E308", 1.7976931e308},
    {"1.7976931348623157E308", DBL_MAX},
    {"1.7976931348623158E308", DBL_MAX},
    {"-1.7976931348623158E308", -DBL_MAX},
    {"1E308", 1e308},
    // Precision: the nearest double, except where the 64-bit product rounds
    // to double away from it.
    {"0.1", 0.1},
    {"12.34", 12.34},
    {"999.999", 999.999},
    {"8.3E26", std::bit_cast<double>(std::uint64_t{0x4585747AB143E354})},  // nearest: ...E353
    {"-8.3E26", std::bit_cast<double>(std::uint64_t{0xC585747AB143E354})},
    // Type suffixes.
    {"12%", 12.0},
    {" 12 %", 12.0},
    {"-12%", -12.0},
    {"32767%", 32767.0},
    {"-32768%", -32768.0},
    {"-0%", 0.0},
    {"1.5!", 1.5},
    {"1.5#", 1.5},
    {"0.1!", 0.1},  // '!' does not convert to single
    {"1E2#", 100.0},
    {"12 #x", 12.0},
    {"32768&", 32768.0},
    {"2147483647&", 2147483647.0},
    {"-2147483648&", -2147483648.0},
    {"abc%", 0.0},  // the '%' follows no number
    {"12 x%", 12.0},
};

TEST(ParseNumericField, EdgeCaseTable) {
  expectValues(std::begin(kFieldCases), std::end(kFieldCases), parseNumericField);
}

// Radix numbers: after '&' nothing is ignored.
const ValueCase kRadixCases[] = {
    {"&H1F", 31.0},
    {"&h1f", 31.0},
    {"&17", 15.0},
    {"&O17", 15.0},
    {"&o17", 15.0},
    {"&18", 1.0},
    {"&HFFFF%", -1.0},
    {"&HFFFFFFFF", -1.0},
    {"&HFFFF", -1.0},
    {"&HFFFF&", 65535.0},
    {"&H10000", 65536.0},
    {" \t\n&H1F", 31.0},  // blanks, tabs and LF before the '&' are skipped
    {"&H1F ", 31.0},
    {"&H1 F", 1.0},       // a blank ends the digits
    {"&H1F %", 31.0},     // the blank is the next character: no suffix
    {"&H+1F", 31.0},
    {"&H-1", -1.0},
    {"&H-1%", -1.0},
    {"&H-1&", -1.0},
    {"&-17", -15.0},      // '-' selects octal and the text goes on from it
    {"&H8000", -32768.0},
    {"&H8000&", 32768.0},
    {"&H7FFF%", 32767.0},
    {"&H8000%", -32768.0},  // read as 16 bits before the '%' is examined
    {"&H-8000%", -32768.0},
    {"&H7FFFFFFF&", 2147483647.0},
    {"&H80000000", -2147483648.0},
    {"&H-80000000&", -2147483648.0},
    {"&H1F#", 31.0},
    {"&H1F!", 31.0},
    {"&HFFFFFFFF#", -1.0},
    {"&HFFFFFFFF!", -1.0},
    {"&H1F$", 31.0},
    {"&HABCDEF", static_cast<double>(0xABCDEF)},
    {"&H1G", 1.0},
    {"&O8", 0.0},
    {"&1,5", 1.0},  // the comma became '.', which ends the digits
    // No digit of the radix gives 0; '#' and '!' are accepted after it ('&'
    // and '%' raise, see the failure table).
    {"&", 0.0},
    {"&H", 0.0},
    {"&H ", 0.0},
    {"&H 1F", 0.0},
    {"&O", 0.0},
    {"&-", 0.0},
    {"&H#", 0.0},
    {"&!", 0.0},
    // Digits beyond 32 bits keep their low 32 bits.
    {"&H100000000", 0.0},
    {"&H123456789", static_cast<double>(0x23456789)},
    {"&H1FFFFFFFF", -1.0},
    {"&H100007FFF", 32767.0},
    {"&777777777777", -1.0},  // octal 2^36 - 1
    {"&H100000000#", 0.0},
    // '-' with digits above 2^31 negates modulo 2^32 and reads 32 bits
    // signed.
    {"&H-80000001", 2147483647.0},
    {"&H-FFFFFFFF", 1.0},
    {"&H-FFFF0000", 65536.0},
    {"&H-80000001#", 2147483647.0},
};

TEST(ParseNumericField, RadixTable) {
  expectValues(std::begin(kRadixCases), std::end(kRadixCases), parseNumericField);
}

struct FailureCase {
  std::string_view text;
  FailureKind kind;
};

const FailureCase kFieldFailures[] = {
    // Overflow.
    {"2E308", FailureKind::Overflow},
    {"1E999", FailureKind::Overflow},
    {"-2E308", FailureKind::Overflow},
    {"1E99999999999999999999999999", FailureKind::Overflow},
    {"1.79769313486231581E308", FailureKind::Overflow},
    {"1797693134862315810000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000",
     FailureKind::Overflow},
    // The value's overflow is found before the suffix is examined.
    {"1E999%", FailureKind::Overflow},
    // Rejected type suffixes.
    {"1.5%", FailureKind::TypeMismatch},
    {"1,5%", FailureKind::TypeMismatch},
    {"1E2%", FailureKind::TypeMismatch},
    {"1E%", FailureKind::TypeMismatch},
    {"12.%", FailureKind::TypeMismatch},
    {"32768%", FailureKind::TypeMismatch},
    {"-32769%", FailureKind::TypeMismatch},
    {"%", FailureKind::TypeMismatch},
    {" % ", FailureKind::TypeMismatch},
    {"-%", FailureKind::TypeMismatch},
    {".%", FailureKind::TypeMismatch},
    {"E5%", FailureKind::TypeMismatch},  // the exponent belongs to an empty mantissa
    {"2147483648&", FailureKind::TypeMismatch},
    {"-2147483649&", FailureKind::TypeMismatch},
    {"1.5&", FailureKind::TypeMismatch},
    // A CR before the '&' is not skipped by the radix test: the text is a
    // decimal number with an empty mantissa, and '&' is its suffix.
    {"\r&H10", FailureKind::TypeMismatch},
    // Radix suffixes.
    {"&HFFFFFFFF%", FailureKind::TypeMismatch},
    {"&HFFFFFFFF&", FailureKind::TypeMismatch},
    {"&H10000%", FailureKind::TypeMismatch},
    {"&H80000000&", FailureKind::TypeMismatch},
    {"&H-80000000%", FailureKind::TypeMismatch},
    {"&H-8001%", FailureKind::TypeMismatch},
    // No digit of the radix, then '&' or '%'.
    {"&%", FailureKind::TypeMismatch},
    {"&&", FailureKind::TypeMismatch},
    {"&H&", FailureKind::TypeMismatch},
    {"&H%", FailureKind::TypeMismatch},
    {"&O%", FailureKind::TypeMismatch},
    // Digits beyond 32 bits, then '&' or '%'.
    {"&H100000000&", FailureKind::TypeMismatch},
    {"&H100000001%", FailureKind::TypeMismatch},
    // '-' with digits above 2^31, then '&' or '%'.
    {"&H-80000001&", FailureKind::TypeMismatch},
    {"&H-FFFFFFFF%", FailureKind::TypeMismatch},
};

TEST(ParseNumericField, FailureTable) {
  for (const auto& c : kFieldFailures) {
    const auto got = failureOf(parseNumericField, c.text);
    if (!got) {
      ADD_FAILURE() << show(c.text) << " did not raise";
      continue;
    }
    EXPECT_EQ(static_cast<int>(*got), static_cast<int>(c.kind)) << show(c.text);
  }
}

TEST(ParseNumber, CommaIsNotAPoint) {
  EXPECT_EQ(bitsOf(parseNumber("0,5")), bitsOf(0.0));
  EXPECT_EQ(bitsOf(parseNumber("  2,5 ")), bitsOf(2.0));
  // The comma ends the number, so the '%' after it is no suffix; in the
  // field, the comma is a point and the '%' is rejected.
  EXPECT_EQ(bitsOf(parseNumber("1,5%")), bitsOf(1.0));
  EXPECT_EQ(failureOf(parseNumericField, "1,5%"), std::optional<FailureKind>(FailureKind::TypeMismatch));
}

TEST(ParseNumber, SameAsFieldWithoutComma) {
  for (const auto& c : kFieldCases) {
    if (c.text.find(',') != std::string_view::npos) continue;
    EXPECT_EQ(bitsOf(parseNumber(c.text)), bitsOf(parseNumericField(c.text))) << show(c.text);
  }
}

TEST(ParseNumber, AcceptsLongTexts) {
  std::string text(100000, ' ');
  text += "3.25";
  text += std::string(100000, '0');
  text += "E";
  text += std::string(100000, '0');
  text += "1#";
  EXPECT_EQ(bitsOf(parseNumber(text)), bitsOf(32.5));
  std::string small = "0." + std::string(100000, '0') + "5E100002";
  EXPECT_EQ(bitsOf(parseNumber(small)), bitsOf(50.0));
}

// ---------------------------------------------------------------------------
// The power-of-ten tables against an exact big-integer computation.

void expectTable(const Extended* table, int count, int weight, int sign) {
  for (int j = 0; j < count; ++j) {
    const int k = sign * j * weight;
    const exact::Ext expected = exact::exactPow10(k);
    const exact::Ext got = exact::decompose(table[j].bits());
    EXPECT_EQ(got.sig, expected.sig) << "10^" << k;
    EXPECT_EQ(got.exp, expected.exp) << "10^" << k;
  }
}

TEST(PowersOfTen, CorrectlyRoundedTo64Bits) {
  using namespace powers_of_ten;
  expectTable(kPositiveUnits<Extended>, 8, 1, 1);
  expectTable(kPositiveEights<Extended>, 8, 8, 1);
  expectTable(kPositiveSixtyFours<Extended>, 5, 64, 1);
  expectTable(kNegativeUnits<Extended>, 8, 1, -1);
  expectTable(kNegativeEights<Extended>, 8, 8, -1);
  expectTable(kNegativeSixtyFours<Extended>, 6, 64, -1);
}

// The big-integer routine itself: 10^k for k <= 27 is exact in 64 bits.
TEST(PowersOfTen, ExactRoutineAgreesWithExactSmallPowers) {
  Extended p(1.0);
  for (int k = 0; k <= 27; ++k) {
    const exact::Ext e = exact::exactPow10(k);
    EXPECT_EQ(exact::decompose(p.bits()), e) << k;
    p = p * Extended(10.0);  // exact up to 10^27 (5^27 < 2^64)
  }
  // A negative power checked by hand: 10^-1 = 0xCCCCCCCCCCCCCCCD * 2^-67.
  EXPECT_EQ(exact::exactPow10(-1), (exact::Ext{0xCCCCCCCCCCCCCCCDULL, -67}));
}

// ---------------------------------------------------------------------------
// Every text of at most three digits before and three after the point gives
// the nearest double (strtod is the reference here only).
TEST(ParseNumericField, ThreePlusThreeDigitsGiveTheNearestDouble) {
  std::string fractions[1111];
  int n = 0;
  fractions[n++] = "";
  for (int len = 1; len <= 3; ++len) {
    int limit = len == 1 ? 10 : len == 2 ? 100 : 1000;
    for (int f = 0; f < limit; ++f) {
      std::string s = std::to_string(f);
      fractions[n++] = std::string(static_cast<std::size_t>(len) - s.size(), '0') + s;
    }
  }
  long mismatches = 0;
  char text[16];
  for (int whole = -1; whole <= 999; ++whole) {  // -1: no digit before the point
    for (int i = 0; i < n; ++i) {
      int len;
      if (whole < 0) {
        if (fractions[i].empty()) continue;
        len = std::snprintf(text, sizeof text, ".%s", fractions[i].c_str());
      } else if (fractions[i].empty()) {
        len = std::snprintf(text, sizeof text, "%d", whole);
      } else {
        len = std::snprintf(text, sizeof text, "%d.%s", whole, fractions[i].c_str());
      }
      const std::string_view view(text, static_cast<std::size_t>(len));
      const double nearest = std::strtod(text, nullptr);
      if (bitsOf(parseNumericField(view)) != bitsOf(nearest)) {
        if (++mismatches < 10) ADD_FAILURE() << view;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// ---------------------------------------------------------------------------
// Model check: random decimal texts against an integer model of the value
// steps, built from the text's own digits (not from the parse).

struct Generated {
  std::string text;
  std::optional<std::uint64_t> bits;  // nullopt: overflow
};

Generated generate(std::mt19937_64& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const bool negative = pick(0, 1) == 1;
  const int leadingZeros = pick(0, 3) == 0 ? pick(1, 5) : 0;
  const int digitCount = pick(1, 25);
  std::string digits;
  for (int i = 0; i < leadingZeros; ++i) digits += '0';
  for (int i = 0; i < digitCount; ++i) digits += static_cast<char>('0' + pick(0, 9));
  const int total = static_cast<int>(digits.size());
  const int pointAt = pick(0, 2) == 0 ? -1 : pick(0, total);  // -1: no point
  const bool hasExponent = pick(0, 3) != 0;
  const int exponent = hasExponent ? pick(-360, 340) : 0;

  std::string mantissa = digits;
  if (pointAt >= 0) mantissa.insert(static_cast<std::size_t>(pointAt), ".");
  std::string text = negative ? "-" : "";
  text += mantissa;
  if (hasExponent) text += (pick(0, 1) ? "E" : "d") + std::to_string(exponent);
  // Sprinkle ignored characters.
  const int blanks = pick(0, 3);
  for (int b = 0; b < blanks; ++b) {
    static const char kIgnored[] = {' ', '\t', '\n', '\r'};
    text.insert(static_cast<std::size_t>(pick(0, static_cast<int>(text.size()))), 1, kIgnored[pick(0, 3)]);
  }

  // The model: significant digits, M, P, E from the generated parts.
  const int intPart = pointAt < 0 ? total : pointAt;
  int firstNonzero = -1;
  for (int i = 0; i < total; ++i) {
    if (digits[static_cast<std::size_t>(i)] != '0') {
      firstNonzero = i;
      break;
    }
  }
  if (firstNonzero < 0) return {text, 0};
  std::uint64_t m = 0;
  for (int i = 0; i < 18; ++i) {
    const int at = firstNonzero + i;
    m = m * 10 + (at < total ? static_cast<unsigned>(digits[static_cast<std::size_t>(at)] - '0') : 0u);
  }
  const int p = firstNonzero < intPart ? intPart - firstNonzero : -(firstNonzero - intPart);
  int e = exponent + p - 18;
  if (e < -346) e = -346;
  if (e > 314) e = 314;
  auto bits = exact::modelScale(m, e);
  if (bits && negative) *bits |= std::uint64_t{1} << 63;
  return {text, bits};
}

TEST(ParseNumericField, AgreesWithIndependentModel) {
  std::mt19937_64 rng(20261222);
  long mismatches = 0;
  long overflows = 0;
  for (int i = 0; i < 300000; ++i) {
    const Generated g = generate(rng);
    std::optional<std::uint64_t> got;
    try {
      got = bitsOf(parseNumericField(g.text));
    } catch (const Failure& f) {
      EXPECT_EQ(static_cast<int>(f.kind), static_cast<int>(FailureKind::Overflow)) << show(g.text);
      ++overflows;
    }
    if (got != g.bits) {
      if (++mismatches < 10) {
        ADD_FAILURE() << show(g.text) << " parse " << (got ? std::to_string(*got) : "overflow") << " model "
                      << (g.bits ? std::to_string(*g.bits) : "overflow");
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(overflows, 0);
}

// Plain decimal text (blanks, one sign, digits, one point or, in a field,
// comma; at most 18 bytes) has a parse of its own; the same text with a '#'
// after it, an accepted suffix that changes no value, goes the general way.
// The two must agree bit for bit, and so must the unchecked field parse
// (whose short decimals take the decimal quotient): every text of up to 7
// characters over an alphabet that reaches every state of the plain parse
// (leading, inner and trailing blanks, signs in and out of place, second
// points and commas, leading and trailing zeros), then longer digit strings
// around the 18-byte and 18-digit limits.
// Calls visit(text) for every text of 0 to maxLength characters over the
// alphabet, until it returns false; returns how many texts it was given.
template <class Visit>
long forEachText(std::string_view alphabet, std::size_t maxLength, Visit visit) {
  const auto letters = static_cast<std::uint32_t>(alphabet.size());
  std::string text;
  long visited = 0;
  for (std::size_t length = 0; length <= maxLength; ++length) {
    std::uint32_t count = 1;
    for (std::size_t i = 0; i < length; ++i) count *= letters;
    text.assign(length, ' ');
    for (std::uint32_t n = 0; n < count; ++n) {
      std::uint32_t k = n;
      for (std::size_t i = 0; i < length; ++i, k /= letters) text[i] = alphabet[k % letters];
      ++visited;
      if (!visit(text)) return visited;
    }
  }
  return visited;
}

std::uint64_t generalBitsOf(std::string_view plain, double (*parse)(std::string_view)) {
  return bitsOf(parse(std::string(plain) + "#"));
}

TEST(ParseNumericField, PlainDecimalsAgreeWithTheGeneralParse) {
  long compared = 0;
  forEachText(" 019.,-+5", 7, [&](const std::string& text) {
    for (auto parse : {parseNumericField, parseNumber, parseNumericFieldUnchecked}) {
      const std::uint64_t got = bitsOf(parse(text));
      const std::uint64_t want = generalBitsOf(text, parse);
      if (got != want) {
        ADD_FAILURE() << show(text) << " gave 0x" << std::hex << got << ", the general parse 0x" << want
                      << (parse == parseNumber                  ? " (parseNumber)"
                          : parse == parseNumericFieldUnchecked ? " (parseNumericFieldUnchecked)"
                                                                : " (parseNumericField)");
        return false;
      }
    }
    ++compared;
    return true;
  });
  EXPECT_EQ(compared, 5380840);  // 9^0 + ... + 9^7: no length skipped
}

// The full-width field parse reads a text of its width as words; every text
// of up to 7 characters over the same alphabet, through the parse of each
// field width, gives the general parse's value: texts of the width that it
// reads, those it leaves (blanks, signs, commas, second points) and texts
// cut short.
double parseAtWidth(std::size_t width, std::string_view text) {
  bool plain = true;
  switch (width) {
    case 2: return parseFullWidthFieldUnchecked<2>(text, plain);
    case 4: return parseFullWidthFieldUnchecked<4>(text, plain);
    case 5: return parseFullWidthFieldUnchecked<5>(text, plain);
    case 6: return parseFullWidthFieldUnchecked<6>(text, plain);
    case 8: return parseFullWidthFieldUnchecked<8>(text, plain);
    case 9: return parseFullWidthFieldUnchecked<9>(text, plain);
    default: break;
  }
  ADD_FAILURE() << "no full-width parse for width " << width;
  return 0.0;
}
constexpr std::size_t kFieldWidths[] = {2, 4, 5, 6, 8, 9};

TEST(ParseFullWidthField, PlainDecimalsAgreeWithTheGeneralParse) {
  long compared = 0;
  forEachText(" 019.,-+5", 7, [&](const std::string& text) {
    const std::uint64_t want = generalBitsOf(text, parseNumericField);
    for (const std::size_t width : kFieldWidths) {
      if (text.size() > width || (width > 6 && text.size() + 2 < width)) continue;
      const std::uint64_t got = bitsOf(parseAtWidth(width, text));
      if (got != want) {
        ADD_FAILURE() << show(text) << " at width " << width << " gave 0x" << std::hex << got
                      << ", the general parse 0x" << want;
        return false;
      }
    }
    ++compared;
    return true;
  });
  EXPECT_EQ(compared, 5380840);
}

// Every text the word path reads, for the widths up to 6, and slices of
// those of widths 8 and 9 (tests/proofs/prove_full_width_fields.cpp runs
// them whole): the first and last texts of each place of the point and a
// random sample.
TEST(ParseFullWidthField, EveryDigitTextOfTheShortWidths) {
  using namespace support;
  const ProofTally tallies[] = {
      proveFullWidthField<2>(0, fullWidthTextCount<2>() - 1),
      proveFullWidthField<4>(0, fullWidthTextCount<4>() - 1),
      proveFullWidthField<5>(0, fullWidthTextCount<5>() - 1),
      proveFullWidthField<6>(0, fullWidthTextCount<6>() - 1),
  };
  for (const ProofTally& t : tallies) EXPECT_EQ(t.mismatches, 0u) << t.firstMismatch;
  EXPECT_EQ(tallies[3].inputs, 1600000u);  // 10^6 + 6 * 10^5
}

template <std::size_t width>
void proveSlicesOf() {
  using namespace support;
  std::int64_t shorter = 1;
  for (std::size_t i = 0; i + 1 < width; ++i) shorter *= 10;
  std::mt19937_64 rng(width);
  std::uint64_t inputs = 0;
  auto check = [&](std::int64_t first, std::int64_t last) {
    const ProofTally t = proveFullWidthField<width>(first, last);
    inputs += t.inputs;
    EXPECT_EQ(t.mismatches, 0u) << t.firstMismatch;
  };
  // Without a point, then each place of the point: the ends of each block.
  check(0, 20000);
  check(10 * shorter - 20000, 10 * shorter - 1);
  for (std::int64_t q = 0; q < static_cast<std::int64_t>(width); ++q) {
    const std::int64_t block = 10 * shorter + q * shorter;
    check(block, block + 20000);
    check(block + shorter - 20000, block + shorter - 1);
  }
  for (int i = 0; i < 300000; ++i) {
    const auto n = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(fullWidthTextCount<width>()));
    check(n, n);
  }
  EXPECT_GT(inputs, 600000u);
}

TEST(ParseFullWidthField, SlicesOfTheLongWidths) {
  proveSlicesOf<8>();
  proveSlicesOf<9>();
}

// Every byte value in every place of real field texts, and of texts with a
// point, a sign or a blank already in them: the word tests must leave every
// text that is not digits with at most one '.' to the field parse, which
// decides its value or its failure.
TEST(ParseFullWidthField, EveryByteInEveryPlace) {
  const std::string_view bases[] = {
      "15", "2022", "9.00", "12.5", "0.120", "-0.12", "3.3300", "99.999", "-9.999", "334.3272", "0.078636",
      "1234567.", ".1234567", "12345678", "2.7666190", "1234.5678", "123456789", "12345678.", "0.0000000",
  };
  long compared = 0;
  for (const std::string_view base : bases) {
    for (std::size_t place = 0; place < base.size(); ++place) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text(base);
        text[place] = static_cast<char>(byte);
        double want = 0.0;
        double got = 0.0;
        const auto wantFailure = failureOf([&] { want = parseNumericFieldUnchecked(text); });
        const auto gotFailure = failureOf([&] { got = parseAtWidth(text.size(), text); });
        ASSERT_EQ(gotFailure, wantFailure) << show(text);
        if (!wantFailure) {
          ASSERT_EQ(bitsOf(got), bitsOf(want)) << show(text);
        }
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 256 * 127);
}

TEST(ParseNumericField, LongPlainDecimalsAgreeWithTheGeneralParse) {
  std::mt19937_64 rng(6);
  for (int i = 0; i < 200000; ++i) {
    // 12 to 24 bytes: up to 18 take the plain parse, the rest the general one
    // (where the digits beyond the 18th are dropped).
    const std::size_t length = 12 + rng() % 13;
    std::string text;
    const std::size_t blanks = rng() % 3;
    text.append(blanks, ' ');
    if (rng() % 3 == 0) text += (rng() % 2 != 0) ? '-' : '+';
    const std::size_t zeros = rng() % 12;  // leading zeros, before or after the point
    const std::size_t point = rng() % (length + 1);
    while (text.size() < length) {
      if (text.size() == point) text += '.';
      else if (text.size() < blanks + zeros) text += '0';
      else text += static_cast<char>('0' + rng() % 10);
    }
    if (rng() % 4 == 0) text += ' ';
    EXPECT_EQ(bitsOf(parseNumericField(text)), generalBitsOf(text, parseNumericField)) << show(text);
    EXPECT_EQ(bitsOf(parseNumber(text)), generalBitsOf(text, parseNumber)) << show(text);
    EXPECT_EQ(bitsOf(parseNumericFieldUnchecked(text)), generalBitsOf(text, parseNumericField)) << show(text);
  }
}

// Texts that look plain up to one character must leave the plain parse and
// give what the general parse gives: the character decides.
TEST(ParseNumericField, NearlyPlainTextsTakeTheGeneralRules) {
  const ValueCase cases[] = {
      {"12,5", 12.5},        // the field's first comma is its point
      {"1,2,5", 1.2},        // a later comma ends the number
      {"1.2,5", 1.2},        // so does a comma after the point
      {"1,2.5", 1.2},        // and a point after the comma
      {"1.2.3", 1.2},        // a second point ends the number
      {"1-2", 1.0},          // a sign after a digit ends it
      {"--1", 0.0},          // a second sign: no digit follows the first
      {"\t2.5", 2.5},        // a tab is ignored like a blank
      {"2.5\t", 2.5},
      {"1 2\r3", 123.0},     // so is a carriage return, inside the number
      {"  7.5E1", 75.0},     // an exponent
      {"  7.5D1", 75.0},
      {"3!", 3.0},           // accepted suffixes
      {"1x", 1.0},           // any other character ends the number
      {"123456789012345678", 123456789012345678.0},   // 18 bytes: plain
      {"1234567890123456789", 1234567890123456789.0}, // 19 bytes: general
      {"-0.000", 0.0},       // no nonzero digit: +0 whatever the sign
      {"-", 0.0},
      {".", 0.0},
      {"", 0.0},
  };
  expectValues(std::begin(cases), std::end(cases), parseNumericField);
  EXPECT_EQ(failureOf(parseNumericField, "12%"), std::nullopt);
  EXPECT_EQ(failureOf(parseNumericField, "1.5%"), std::optional<FailureKind>(FailureKind::TypeMismatch));
}

// ---------------------------------------------------------------------------
// The report of what the parse used: where the number stands, how it ended,
// which character was its point, whether blanks stood inside it.

TEST(ParseNumericFieldWithReport, ReportTable) {
  constexpr std::size_t kNone = NumberReport::kNone;
  using E = NumberEnd;
  struct Case {
    std::string_view text;
    std::size_t start, end;
    E why;
    bool anyDigit, blankInside;
    std::size_t point;
  };
  const Case cases[] = {
      {"", 0, 0, E::EndOfText, false, false, kNone},
      {"    ", 4, 4, E::EndOfText, false, false, kNone},
      {"  2.5  ", 2, 5, E::EndOfText, true, false, 3},
      {"  2,5", 2, 5, E::EndOfText, true, false, 3},         // the first comma is the point
      {"0.5x2345", 0, 3, E::Character, true, false, 1},      // 'x' and all after it ignored
      {"ABCDEFGH", 0, 0, E::Character, false, false, kNone},  // no number at all
      {"  abc", 2, 2, E::Character, false, false, kNone},
      {"1,234,5", 0, 5, E::Character, true, false, 1},       // the second comma ends it
      {"1.234,5", 0, 5, E::Character, true, false, 1},
      {"1 2.5", 0, 5, E::EndOfText, true, true, 3},          // a blank inside, ignored
      {"- 5", 0, 3, E::EndOfText, true, true, kNone},
      {"--5", 0, 1, E::Character, false, false, kNone},      // the second sign ends it
      {"-1.5E2", 0, 6, E::EndOfText, true, false, 2},
      {"1E+", 0, 3, E::EndOfText, true, false, kNone},
      {"E5", 0, 2, E::EndOfText, false, false, kNone},       // an exponent, no mantissa digit
      {"12%", 0, 3, E::Suffix, true, false, kNone},
      {"1.5# x", 0, 4, E::Suffix, true, false, 1},           // text after a suffix is ignored too
      {"12 !", 0, 4, E::Suffix, true, true, kNone},
      {" &H1F", 1, 5, E::EndOfText, true, false, kNone},     // a radix number, from its '&'
      {"&H1F ", 0, 4, E::Character, true, false, kNone},     // nothing is ignored after '&': the blank ends it
      {"&HFFFF%", 0, 7, E::Suffix, true, false, kNone},
      {"&", 0, 1, E::EndOfText, false, false, kNone},
  };
  for (const auto& c : cases) {
    NumberReport r;
    const double value = parseNumericFieldWithReport(c.text, r);
    EXPECT_EQ(bitsOf(value), bitsOf(parseNumericField(c.text))) << show(c.text);
    EXPECT_EQ(r.start, c.start) << show(c.text);
    EXPECT_EQ(r.end, c.end) << show(c.text);
    EXPECT_EQ(r.why, c.why) << show(c.text);
    EXPECT_EQ(r.anyDigit, c.anyDigit) << show(c.text);
    EXPECT_EQ(r.blankInside, c.blankInside) << show(c.text);
    EXPECT_EQ(r.point, c.point) << show(c.text);
    EXPECT_EQ(r.radix, c.text.find('&') != std::string_view::npos) << show(c.text);
  }
}

// The value, or the failure, of the parse with a report and of the
// converter's parse: the same bits.
struct ParseOutcome {
  std::optional<std::uint64_t> bits;
  std::optional<FailureKind> failure;
  bool operator==(const ParseOutcome&) const = default;
};

template <class Parse>
ParseOutcome outcomeOf(Parse parse) {
  try {
    return {bitsOf(parse()), std::nullopt};
  } catch (const Failure& f) {
    return {std::nullopt, f.kind};
  }
}

bool reportAgrees(std::string_view text) {
  NumberReport report;
  return outcomeOf([&] { return parseNumericFieldWithReport(text, report); }) ==
         outcomeOf([&] { return parseNumericField(text); });
}

// Every text of up to 5 characters over an alphabet of the parse's
// characters of every kind: blanks, digits, points, commas, signs, an
// exponent letter, the radix letters, the suffixes, a letter that is none.
TEST(ParseNumericFieldWithReport, SameAsTheConvertersParseOnEveryShortText) {
  forEachText(" \t079.,-EH&%#x", 5, [](const std::string& text) {
    if (reportAgrees(text)) return true;
    ADD_FAILURE() << show(text);
    return false;
  });
}

// Every numeric field of the shipped list, and of its first lines with one
// character of a field replaced by another of every kind.
TEST(ParseNumericFieldWithReport, SameAsTheConvertersParseOnTheListAndItsMutations) {
  const auto lines = support::fixtureLines(7098);
  static constexpr char kReplacements[] = {' ', '\t', ',', '.', 'x', '-', 'E', '%', '&', '#', '9', '\0'};
  for (std::size_t n = 0; n < lines.size(); ++n) {
    for (const FieldColumns& columns : kAsteroidColumns) {
      if (columns.heldAs == HeldAs::Text) continue;
      const std::string_view text = fieldText(lines[n], columns);
      ASSERT_TRUE(reportAgrees(text)) << "line " << n + 1 << ": " << show(text);
      if (n >= 300) continue;
      std::string mutated(text);
      for (std::size_t i = 0; i < mutated.size(); ++i) {
        const char kept = mutated[i];
        for (const char c : kReplacements) {
          mutated[i] = c;
          ASSERT_TRUE(reportAgrees(mutated)) << "line " << n + 1 << ": " << show(mutated);
        }
        mutated[i] = kept;
      }
    }
  }
}

// The model reproduces the named results of the parse rules.
TEST(ExactModel, ReproducesNamedCases) {
  // 8.3E26: M = 83 * 10^16, E = 9.
  EXPECT_EQ(exact::modelScale(830000000000000000ULL, 9), std::optional<std::uint64_t>(0x4585747AB143E354ULL));
  // 2E308 overflows, 1.7976931E308 does not.
  EXPECT_EQ(exact::modelScale(200000000000000000ULL, 291), std::nullopt);
  EXPECT_NE(exact::modelScale(179769310000000000ULL, 291), std::nullopt);
}

}  // namespace
}  // namespace orbitrax
