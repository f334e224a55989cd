/*
 * Supplies input and expected values for tests on asteroid lines: it slices the fixture file into
 * lines, places texts at chosen columns of a blank line, and turns field values into comparable
 * bit patterns. Columns and widths come from columnsOf. storedBits and bitsAsHeld belong together,
 * giving the actual and the expected bits of one field.
 */
#include "support/asteroid_lines.hpp"

#include <stdexcept>

#include "support/bits.hpp"
#include "support/files.hpp"

namespace orbitrax::support {

std::vector<std::string> fixtureLines(std::size_t count) {
  // Read on the first call and kept, so later calls only slice the same text.
  static const std::string text = readFileBytes(fixturePath("asteroids.txt"));
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (lines.size() < count) {
    const auto end = text.find("\r\n", pos);
    // A line counts only if CR LF ends it; a last piece without one is treated as missing.
    if (end == std::string::npos) throw std::runtime_error("asteroids.txt has too few lines");
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

std::vector<std::string> allFixtureLines() {
  const std::string text = readFileBytes(fixturePath("asteroids.txt"));
  std::size_t count = 0;
  for (std::size_t pos = text.find("\r\n"); pos != std::string::npos; pos = text.find("\r\n", pos + 2)) ++count;
  return fixtureLines(count);
}

std::string joinedLines(const std::vector<std::string>& lines, std::string_view lineEnd) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += lineEnd;
  }
  return text;
}

// n must not exceed lines.size(), as the end iterator is not checked.
std::vector<std::string> firstOf(const std::vector<std::string>& lines, std::size_t n) {
  return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n)};
}

LineBuilder& LineBuilder::at(std::size_t column, std::string_view text) {
  // Columns count from 1. On a line of 10, at(9, "ABCD") needs 8 + 4 = 12 characters, so two
  // blanks are added before the text overwrites columns 9 to 12.
  if (line_.size() < column - 1 + text.size()) line_.resize(column - 1 + text.size(), ' ');
  line_.replace(column - 1, text.size(), text);
  return *this;
}

LineBuilder& LineBuilder::left(AsteroidField field, std::string_view text) {
  return at(columnsOf(field).firstColumn, text);
}

LineBuilder& LineBuilder::right(AsteroidField field, std::string_view text) {
  const FieldColumns& c = columnsOf(field);
  // A wider text would start before the field and overwrite its neighbour.
  if (text.size() > c.width) throw std::invalid_argument("text wider than its field");
  // A text of 3 in a field ending at column 20 starts at 20 + 1 - 3 = 18.
  return at(c.lastColumn() + 1 - text.size(), text);
}

// A single's 32 bits widen with zeros above, so they compare equal to what bitsAsHeld returns.
std::uint64_t storedBits(const OrbitRecord& record, const LineValues& values, AsteroidField field) {
  switch (field) {
    case AsteroidField::epochYear: return bitsOf(values.epochYear);
    case AsteroidField::epochMonth: return bitsOf(values.epochMonth);
    case AsteroidField::epochDay: return bitsOf(values.epochDay);
    case AsteroidField::meanAnomaly: return bitsOf(values.meanAnomaly);
    case AsteroidField::semiMajorAxis: return bitsOf(values.semiMajorAxis);
    case AsteroidField::eccentricity: return bitsOf(record.eccentricity);
    case AsteroidField::copiedDouble1: return bitsOf(record.copiedDouble1);
    case AsteroidField::copiedDouble2: return bitsOf(record.copiedDouble2);
    case AsteroidField::copiedDouble3: return bitsOf(record.copiedDouble3);
    case AsteroidField::copiedSingle1: return bitsOf(record.copiedSingle1);
    case AsteroidField::copiedSingle2: return bitsOf(record.copiedSingle2);
    case AsteroidField::name: break;
  }
  throw std::invalid_argument("the name is no numeric field");
}

std::uint64_t bitsAsHeld(AsteroidField field, double value) {
  switch (columnsOf(field).heldAs) {
    // Rounds to float before taking the bits: 0.1 gives 0x3DCCCCCD here, but 0x3FB999999999999A as
    // a double.
    case HeldAs::Single: return bitsOf(static_cast<float>(value));
    case HeldAs::Double: return bitsOf(value);
    case HeldAs::Text: break;
  }
  throw std::invalid_argument("the name is no numeric field");
}

}  // namespace orbitrax::support
