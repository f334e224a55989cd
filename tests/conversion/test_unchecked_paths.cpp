// The conversion's unchecked paths against the checked paths: slices of the
// proofs that tests/proofs/prove_unchecked_lines.cpp runs at length
// (tests/support/line_path_proofs.hpp), and the fault record a line leaves
// behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.hpp"
#include "conversion/extended.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_values.hpp"
#include "conversion/numeric_text.hpp"
#include "conversion/numeric_text_unchecked.hpp"
#include "support/asteroid_lines.hpp"
#include "support/line_path_proofs.hpp"

namespace orbitrax {
namespace {

using support::ProofTally;

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5};

void expectProven(const ProofTally& t) {
  EXPECT_EQ(t.mismatches, 0u) << t.firstMismatch;
  EXPECT_GT(t.inDomain, 0u) << "the path under proof was never taken";
}

// A fixture line with one field's text replaced, right-aligned.
std::string withField(AsteroidField field, std::string_view text) {
  support::LineBuilder builder;
  builder.at(1, support::fixtureLines(1)[0]);
  std::string line = builder.line();
  const FieldColumns& columns = columnsOf(field);
  line.replace(columns.firstColumn - 1, columns.width, std::string(columns.width, ' '));
  return support::LineBuilder(line.size()).at(1, line).right(field, text).line();
}

// Lines that fail at fields and at the derivation's steps.
std::vector<std::string> failingLines() {
  return {
      withField(AsteroidField::epochYear, "9E99"),      withField(AsteroidField::copiedDouble1, "1E5000"),
      withField(AsteroidField::epochDay, "4E38"),       withField(AsteroidField::meanAnomaly, "1E400"),
      withField(AsteroidField::semiMajorAxis, "-1"),    withField(AsteroidField::semiMajorAxis, "0"),
      withField(AsteroidField::semiMajorAxis, "1E200"), withField(AsteroidField::copiedDouble2, "-2E308"),
      withField(AsteroidField::eccentricity, "1E999"),  withField(AsteroidField::copiedDouble3, "2E308"),
      withField(AsteroidField::copiedSingle1, "4E38"),  withField(AsteroidField::copiedSingle2, "5E38"),
      withField(AsteroidField::meanAnomaly, "1E300"),   withField(AsteroidField::epochYear, "1E30"),
      withField(AsteroidField::copiedDouble1, "1.8E308"),
  };
}

// Each failing line twice, then a line that converts, so that what a failing
// line leaves (the fault record, the memo of its texts) meets the same line
// and the next one.
std::vector<std::string> failingAndGoodLines() {
  const std::string good = support::fixtureLines(2)[1];
  std::vector<std::string> lines;
  for (const std::string& line : failingLines()) {
    lines.push_back(line);
    lines.push_back(line);
    lines.push_back(good);
  }
  return lines;
}

TEST(UncheckedLines, TheWholeFixtureListAsTheCheckedPathConvertsIt) {
  const std::vector<std::string> lines = support::allFixtureLines();
  const ProofTally t = support::proveLinePaths(lines);
  expectProven(t);
  EXPECT_EQ(t.inDomain, lines.size());
}

TEST(UncheckedLines, FailuresKeepTheirKindStepAndDescription) {
  for (const std::string& line : failingLines()) {
    OrbitRecord record{};
    LineValues values{};
    EXPECT_THROW(convertLineChecked(line, record, values), Failure) << line;
  }
  const std::vector<std::string> lines = failingAndGoodLines();
  const ProofTally t = support::proveLinePaths(lines);
  expectProven(t);
  EXPECT_EQ(t.inDomain, lines.size() / 3) << "the good lines convert, the others fail";
}

TEST(UncheckedLines, MutatedAndRandomLines) {
  const ProofTally t =
      support::proveLinePaths(support::mutatedLines(support::allFixtureLines(), 30000, 0x5EED14B0u));
  expectProven(t);
  EXPECT_LT(t.inDomain, t.inputs) << "some mutated lines must fail";
}

// The six-byte texts m / 10^k (m < 10^5, k = 1..5 decimals) whose values lie
// nearest to a midpoint between two singles, `count` of them: where rounding
// to single from anything but the parse's double would show.
std::vector<std::string> wordsNearSingleMidpoints(std::size_t count) {
  struct Near {
    double distance;  // from the midpoint, in units of the single's spacing
    std::uint32_t m;
    int k;
  };
  std::vector<Near> nearest;
  for (int k = 1; k <= 5; ++k) {
    for (std::uint32_t m = 1; m < 100'000; ++m) {
      const double q = m / kPowersOfTen[k];
      int exponent;
      std::frexp(q, &exponent);
      const double units = std::ldexp(q, 24 - exponent);  // the single's spacing is 1 here
      const double distance = std::fabs(units - std::floor(units) - 0.5);
      nearest.push_back({distance, m, k});
    }
  }
  std::partial_sort(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(count), nearest.end(),
                    [](const Near& a, const Near& b) { return a.distance < b.distance; });
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    std::string text = std::to_string(nearest[i].m);
    text.insert(0, 5 - text.size(), '0');  // five digits, leading zeros
    text.insert(5 - static_cast<std::size_t>(nearest[i].k), ".");
    texts.push_back(text);
  }
  return texts;
}

// copiedSingle1 as a plain word of six bytes goes from its double straight
// to single: texts at the ends of the word's range, with a point at every
// place and none, and the texts nearest to a single's rounding midpoint.
TEST(UncheckedLines, PlainWordsHeldAsSingle) {
  std::vector<std::string> lines;
  for (const char* text : {"999999", "000000", "000001", "0.0001", ".00001", "00001.", "123456", "1.2345", "16.777",
                           "3.3300", "99999.", ".99999", "0.1000", "33.333", "9.9999"})
    lines.push_back(withField(AsteroidField::copiedSingle1, text));
  for (const std::string& text : wordsNearSingleMidpoints(32))
    lines.push_back(withField(AsteroidField::copiedSingle1, text));
  const ProofTally t = support::proveLinePaths(lines);
  expectProven(t);
  EXPECT_EQ(t.inDomain, lines.size());
}

// A line that faults is converted again through the checked operations; the
// record must be empty afterwards, or every later line would run twice.
TEST(UncheckedLines, NoLineLeavesAFaultRecorded) {
  OrbitRecord record{};
  LineValues values{};
  for (const std::string& line : failingAndGoodLines()) {
    try {
      convertLine(line, record, values);
    } catch (const Failure&) {
    }
    EXPECT_EQ(recordedFaults(), 0u) << line;
  }
}

TEST(ShortDecimals, EveryMantissaOfASliceWithUpToFourDecimals) {
  for (int k = 0; k <= kShortDecimalMaxDecimals; ++k) {
    SCOPED_TRACE(k);
    expectProven(support::proveShortDecimals(0, 200000, k));
    expectProven(support::proveShortDecimals(kShortDecimalMantissaLimit - 50000, kShortDecimalMantissaLimit + 50000, k));
    for (std::uint64_t p = 10000; p < kShortDecimalMantissaLimit; p *= 10)
      expectProven(support::proveShortDecimals(p - 3000, p + 3000, k));
  }
}

TEST(GuardedQuotients, EveryMantissaOfASliceWithFiveToEightDecimals) {
  for (int k = kShortDecimalMaxDecimals + 1; k <= kGuardedQuotientMaxDecimals; ++k) {
    SCOPED_TRACE(k);
    expectProven(support::proveShortDecimals(0, 200000, k));
    expectProven(support::proveShortDecimals(kShortDecimalMantissaLimit - 50000, kShortDecimalMantissaLimit + 50000, k));
    for (std::uint64_t p = 10000; p < kShortDecimalMantissaLimit; p *= 10)
      expectProven(support::proveShortDecimals(p - 3000, p + 3000, k));
  }
}

// m's digits, `digits` of them with leading zeros, and a point before the
// last k of them: a full-width field text of digits + 1 bytes.
std::string decimalText(std::uint64_t m, int k, int digits) {
  std::string text(static_cast<std::size_t>(digits) + 1, '.');
  for (int i = digits; i-- > 0; m /= 10) text[static_cast<std::size_t>(i + (i >= digits - k ? 1 : 0))] = static_cast<char>('0' + m % 10);
  return text;
}

// Texts whose one-rounding quotient is not what the parse gives: the guard
// must send each of them to the scaling (on the plain path and the word
// path alike).
TEST(GuardedQuotients, TextsWhereTheQuotientDiffersAreScaled) {
  // Collect the first differing mantissas of each k, to keep the table
  // honest whichever way the model's roundings fall.
  for (int k = kShortDecimalMaxDecimals + 1; k <= kGuardedQuotientMaxDecimals; ++k) {
    int seen = 0;
    for (std::uint64_t m = 1; m < 2000000 && seen < 20; ++m) {
      const std::string text = decimalText(m, k, k < 8 ? 7 : 8);
      const double quotient = UncheckedExtended::decimalQuotient(m, k);
      const auto parsed = std::bit_cast<std::uint64_t>(parseNumericField(text));
      if (std::bit_cast<std::uint64_t>(quotient) == parsed) continue;
      ++seen;
      SCOPED_TRACE(text);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(parseNumericFieldUnchecked(text)), parsed);
      bool plain = true;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(k < 8 ? parseFullWidthFieldUnchecked<8>(text, plain)
                                                   : parseFullWidthFieldUnchecked<9>(text, plain)),
                parsed);
      EXPECT_TRUE(plain);
    }
    EXPECT_GT(seen, 0) << "k " << k << ": no text where the quotient differs";
  }
  const double known = parseNumericField("0.09656");
  EXPECT_NE(std::bit_cast<std::uint64_t>(UncheckedExtended::decimalQuotient(9656, 5)),
            std::bit_cast<std::uint64_t>(known));
  bool plain = true;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(parseFullWidthFieldUnchecked<8>("00.09656", plain)),
            std::bit_cast<std::uint64_t>(known));
}

}  // namespace
}  // namespace orbitrax
