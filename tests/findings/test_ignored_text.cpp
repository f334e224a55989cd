// The warnings about text the parse ignores: their words, the same as
// check's, and the plain mark (LineValues::plainFields) that tells on the
// way which lines may have them.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.hpp"
#include "conversion/asteroid_columns.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_values.hpp"
#include "findings/list_findings.hpp"
#include "recordfile/orbit_record.hpp"
#include "recordfile/record_file.hpp"
#include "support/asteroid_lines.hpp"

namespace orbitrax {
namespace {

using findings::Finding;

struct Warned {
  std::uint64_t column;
  std::string words;
  bool operator==(const Warned&) const = default;
  friend void PrintTo(const Warned& w, std::ostream* out) { *out << w.column << ": " << w.words; }
};

std::vector<Warned> ignoredText(std::string_view line) {
  struct Collect final : findings::WarningSink {
    std::vector<Warned> got;
    void warn(std::uint64_t column, std::string_view words) override { got.push_back({column, std::string(words)}); }
  } collect;
  findings::ignoredTextWarnings(line, collect);
  return collect.got;
}

// The line with a field's columns replaced by text, right-aligned in them.
std::string withField(std::string line, AsteroidField field, std::string_view text) {
  const FieldColumns& columns = columnsOf(field);
  line.replace(columns.firstColumn - 1, columns.width, std::string(columns.width - text.size(), ' ') + std::string(text));
  return line;
}

TEST(IgnoredText, WordsAndColumns) {
  const std::string l = support::fixtureLines(1)[0];
  using F = AsteroidField;
  struct Case {
    std::string line;
    std::vector<Warned> warnings;
  };
  const Case cases[] = {
      {l, {}},
      {withField(l, F::semiMajorAxis, "2.O704222"),
       {{72, "semiMajorAxis (columns 70-78) is \"2.O704222\": \"O704222\" after the number is ignored, so it reads as 2"}}},
      {withField(l, F::eccentricity, "0.2x4567"),
       {{83, "eccentricity (columns 80-87) is \"0.2x4567\": \"x4567\" after the number is ignored, so it reads as 0.2"}}},
      {withField(l, F::semiMajorAxis, "2.7 66"),
       {{76, "semiMajorAxis (columns 70-78) is \"2.7 66\": the blank inside the number is ignored, so it reads as 2.766"}}},
      {withField(l, F::meanAnomaly, "x.5"), {{66, "meanAnomaly (columns 61-68) holds no number: \"x.5\" reads as 0"}}},
      {withField(l, F::copiedDouble2, "-"), {{105, "copiedDouble2 (columns 98-105) holds no number: \"-\" reads as 0"}}},
      // Both in one field, in the order of their columns; a value held as
      // single shown as the single.
      {withField(l, F::copiedSingle1, "1 2x"),
       {{119, "copiedSingle1 (columns 116-121) is \"1 2x\": the blank inside the number is ignored, so it reads as 12"},
        {121, "copiedSingle1 (columns 116-121) is \"1 2x\": \"x\" after the number is ignored, so it reads as 12"}}},
      // What is not ignored text: a blank field, a tab (check's own
      // warning), an exponent, a decimal comma, a line that ends early.
      {withField(l, F::copiedDouble1, ""), {}},
      {withField(l, F::copiedDouble1, "\t73.5316"), {}},
      {withField(l, F::copiedDouble3, "1.5E1"), {}},
      {withField(l, F::eccentricity, "0,078636"), {}},
      {l.substr(0, 100), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ignoredText(c.line), c.warnings);
  }
}

// The same words as check's: on a list that holds every finding check
// knows, each line's warnings of these kinds are those of the line alone.
TEST(IgnoredText, CheckSaysTheSame) {
  const auto l = support::fixtureLines(8);
  const std::vector<std::string> lines = {
      l[0], withField(l[1], AsteroidField::eccentricity, "0.5x2345"), withField(l[2], AsteroidField::meanAnomaly, "ABCDEFGH"),
      withField(withField(l[3], AsteroidField::semiMajorAxis, "2.7 66"), AsteroidField::copiedDouble1, "\t7 3"),
      withField(l[4], AsteroidField::epochMonth, "1x"), withField(l[5], AsteroidField::copiedSingle2, " .  "),
      withField(l[6], AsteroidField::copiedDouble3, "1.5E1z"), l[7].substr(0, 90) + "  x",
  };
  const findings::ListFacts facts;
  findings::LineChecker checker(facts, kMaxRecordCount);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    std::vector<Finding> found;
    checker.checkLine(line, line.size(), LineEnd::CrLf, 0, found);
    std::vector<Warned> ofTheseKinds;
    for (const Finding& f : found) {
      ASSERT_EQ(f.severity, findings::Severity::Warning);
      if (f.words.find(" after the number is ignored, ") != std::string::npos ||
          f.words.find(": the blank inside the number is ignored, ") != std::string::npos ||
          f.words.find(" holds no number: ") != std::string::npos)
        ofTheseKinds.push_back({f.column, f.words});
    }
    EXPECT_EQ(ignoredText(line), ofTheseKinds);
  }
}

// A plain number, by its definition (numeric_text_unchecked.hpp): blanks
// around one run of an optional sign and digits with at most one point or
// comma, a digit among them; or blanks alone.
bool isPlainNumber(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return true;
  const std::string_view number = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  std::size_t i = number[0] == '+' || number[0] == '-' ? 1 : 0;
  bool digit = false;
  int points = 0;
  for (; i < number.size(); ++i) {
    const char c = number[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if ((c == '.' || c == ',') && points++ == 0) {
    } else {
      return false;
    }
  }
  return digit;
}

// The plain mark of the field reading is exactly that definition, for every
// text of up to 6 bytes of the parse's alphabet in a field of each path
// (the eight-byte loop, the single fields through the memo, read twice so
// that the second reading is the memo's), and where it says plain there is
// no warning: the look that orbitrax and the web module leave out for such
// a line would have found nothing.
TEST(IgnoredText, EveryTextThatIsNoPlainNumberIsMarked) {
  const std::string l = support::fixtureLines(1)[0];
  constexpr std::string_view kAlphabet = " 07.,-x\tE";
  struct Field {
    AsteroidField field;
    std::size_t longest;
  };
  const Field fields[] = {{AsteroidField::copiedDouble1, 6}, {AsteroidField::copiedSingle2, 5},
                          {AsteroidField::copiedSingle1, 4}};
  std::uint64_t plain = 0;
  std::uint64_t marked = 0;
  for (const Field& f : fields) {
    std::string text;
    std::vector<std::size_t> digits;  // text as a number in base 9, little end first
    for (;;) {
      const std::string line = withField(l, f.field, text);
      LineValues values;
      OrbitRecord record;
      for (int reading = 0; reading < 2; ++reading) {
        bool converted = true;
        try {
          convertLine(line, record, values);
        } catch (const Failure&) {
          converted = false;
        }
        if (!converted) break;
        const bool expected = isPlainNumber(text);
        ASSERT_EQ(values.plainFields, expected) << '"' << text << "\" in " << fieldName(f.field) << ", reading " << reading;
        if (expected) {
          ASSERT_EQ(ignoredText(line), std::vector<Warned>{}) << '"' << text << '"';
          ++plain;
        } else {
          ++marked;
        }
      }
      // The next text: count up in base 9, one byte longer after the last.
      std::size_t i = 0;
      while (i < digits.size() && ++digits[i] == kAlphabet.size()) digits[i++] = 0;
      if (i == digits.size()) {
        if (digits.size() == f.longest) break;
        digits.push_back(0);
      }
      text.assign(digits.size(), ' ');
      for (std::size_t k = 0; k < digits.size(); ++k) text[digits.size() - 1 - k] = kAlphabet[digits[k]];
    }
  }
  // Both kinds in numbers (the texts that convert, twice each).
  EXPECT_GT(plain, 5000u);
  EXPECT_GT(marked, 100000u);
}

}  // namespace
}  // namespace orbitrax
