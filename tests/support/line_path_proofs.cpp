#include "support/line_path_proofs.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>

#include "conversion/asteroid_columns.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_values.hpp"
#include "conversion/numeric_text.hpp"
#include "conversion/numeric_text_unchecked.hpp"
#include "recordfile/orbit_record.hpp"
#include "support/line_outcome.hpp"

namespace orbitrax::support {
namespace {

LineOutcome outcomeOf(ConvertLine convert, std::string_view line, OrbitRecord& record, LineValues& values) {
  return lineOutcome(convert, line, record, values);
}

std::string described(const LineOutcome& o) {
  std::ostringstream os;
  if (o.bytes) {
    os << "record";
    for (const std::uint8_t b : *o.bytes) os << ' ' << std::hex << static_cast<int>(b) << std::dec;
  } else {
    os << "failure " << static_cast<int>(*o.failure) << " at step " << static_cast<int>(o.step) << ", column " << o.column << ": " << o.words;
  }
  return os.str();
}

// Texts for a numeric field that fault, or sit next to a boundary of the
// arithmetic or of the whole-number paths.
constexpr std::string_view kFieldTexts[] = {
    "0",        "-0",        "0.0",      "-0.000",   "1",         "-1",        "0.5",       "-0.5",
    "1E308",    "1.8E308",   "1.79E308", "-1E309",   "1E-308",    "1E-320",    "1E-400",    "9E999",
    "3.4E38",   "3.41E38",   "3.5E38",   "-3.5E38",  "1E-45",     "1E-46",     "1E39",      "1E4932",
    "1E4933",   "1E-4951",   "2E-4951",  "180",      "180.0001",  "179.9999",  "359.99999", "-180",
    "1.5",      "0.9999999", "1.0000001", "13",      "99",        "100",       "-99",       "12.5",
    "1582",     "1583",      "-4713",    "-4712",    "65536",     "65537",     "99999",     "32767",
    "32768",    "-32768",    "1E6",      "1E10",     "1E100",     "1E150",     "1E154",     "1E155",
    "1E200",    "1E205",     "1E206",    "4E-150",   "1E-200",    "31.99999",  "0.00001",   "9999",
    "1D5",      "1,5",       "1.2.3",    "+-1",      "1E",        "E5",        "1e99999",   "123456789",
    "1234567890", "0.00012", "12345.6789", "99999999999999999999", "1.0000000000000000001", "7E-1",
};

constexpr std::string_view kRandomAlphabet = "0123456789 .,+-eEdD#!%&";

class Mutator {
 public:
  Mutator(const std::vector<std::string>& fixture, std::uint64_t seed) : fixture_(fixture), rng_(seed) {}

  std::string next() {
    std::string line = fixture_[below(fixture_.size())];
    switch (below(8)) {
      case 0:
      case 1:
        changeBytes(line);
        break;
      case 2:
      case 3:
      case 4:
        replaceField(line);
        if (below(3) == 0) replaceField(line);
        break;
      case 5:
        replaceField(line);
        changeBytes(line);
        break;
      case 6:
        line.resize(below(line.size() + 1));
        if (below(2) == 0) changeBytes(line);
        break;
      default:
        line = randomLine();
        break;
    }
    return line;
  }

 private:
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng_() % n); }

  char someByte() {
    if (below(8) == 0) return static_cast<char>(below(256));
    return kRandomAlphabet[below(kRandomAlphabet.size())];
  }

  void changeBytes(std::string& line) {
    if (line.empty()) return;
    for (std::size_t n = 1 + below(3); n > 0; --n) line[below(line.size())] = someByte();
  }

  // A random numeric field gets a text of the table or a random short
  // number, placed at its right edge, at its left edge, or running past it.
  void replaceField(std::string& line) {
    if (line.size() < kLastAsteroidColumn) line.resize(kLastAsteroidColumn, ' ');
    const std::size_t index = 1 + below(std::size(kAsteroidColumns) - 1);
    const FieldColumns& columns = kAsteroidColumns[index];
    std::string text;
    if (below(3) == 0) {
      text = std::to_string(below(100000));
      if (below(2) == 0) text.insert(below(text.size() + 1), ".");
      if (below(3) == 0) text.insert(0, "-");
    } else {
      text = std::string(kFieldTexts[below(std::size(kFieldTexts))]);
    }
    std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(columns.firstColumn - 1), columns.width, ' ');
    std::size_t at = columns.firstColumn - 1;
    if (text.size() <= columns.width && below(3) != 0) at += columns.width - text.size();
    if (at + text.size() > line.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
  }

  std::string randomLine() {
    std::string line(below(141), ' ');
    for (char& c : line)
      if (below(2) == 0) c = someByte();
    return line;
  }

  const std::vector<std::string>& fixture_;
  std::mt19937_64 rng_;
};

}  // namespace

ProofTally proveLinePaths(const std::vector<std::string>& lines) {
  ProofTally t;
  OrbitRecord fastRecord{};
  LineValues fastValues{};
  OrbitRecord checkedRecord{};
  LineValues checkedValues{};
  for (const std::string& line : lines) {
    ++t.inputs;
    const LineOutcome fast = outcomeOf(convertLine, line, fastRecord, fastValues);
    const LineOutcome checked = outcomeOf(convertLineChecked, line, checkedRecord, checkedValues);
    if (fast.bytes) ++t.inDomain;
    if (fast != checked && t.mismatches++ == 0)
      t.firstMismatch = "line \"" + line + "\": " + described(fast) + " against the checked " + described(checked);
  }
  return t;
}

std::vector<std::string> mutatedLines(const std::vector<std::string>& fixture, std::size_t count,
                                      std::uint64_t seed) {
  Mutator mutator(fixture, seed);
  std::vector<std::string> lines;
  lines.reserve(count);
  while (lines.size() < count) lines.push_back(mutator.next());
  return lines;
}

ProofTally proveShortDecimals(std::uint64_t firstM, std::uint64_t lastM, int k) {
  ProofTally t;
  char text[32];
  for (std::uint64_t m = firstM; m <= lastM; ++m) {
    // The digits of m, at least k + 1 of them, from the right.
    char digits[24];
    int n = 0;
    for (std::uint64_t rest = m; rest != 0 || n <= k; rest /= 10) digits[n++] = static_cast<char>('0' + rest % 10);
    std::size_t length = 0;
    if (m & 1) text[length++] = '-';
    for (int i = n; i-- > 0;) {
      text[length++] = digits[i];
      if (i == k && k > 0) text[length++] = '.';
    }
    const std::string_view view(text, length);
    ++t.inputs;
    if (k <= kGuardedQuotientMaxDecimals && m < kShortDecimalMantissaLimit) ++t.inDomain;
    const std::uint64_t fast = std::bit_cast<std::uint64_t>(parseNumericFieldUnchecked(view));
    const std::uint64_t checked = std::bit_cast<std::uint64_t>(parseNumericField(view));
    if (fast != checked && t.mismatches++ == 0) {
      std::ostringstream os;
      os << '"' << view << "\": " << std::hex << fast << " against the checked " << checked;
      t.firstMismatch = os.str();
    }
  }
  return t;
}

}  // namespace orbitrax::support
