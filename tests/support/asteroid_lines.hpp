// Asteroid lines for the tests: the real list of the fixtures, and lines
// built field by field through the column table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/asteroid_columns.hpp"
#include "conversion/line_values.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax::support {

// The first `count` lines of tests/fixtures/asteroids.txt (127 bytes each,
// without their CR LF); examples/sample.txt holds the first 20 of them.
std::vector<std::string> fixtureLines(std::size_t count);

// Every line of tests/fixtures/asteroids.txt.
std::vector<std::string> allFixtureLines();

// The lines, each followed by `lineEnd`.
std::string joinedLines(const std::vector<std::string>& lines, std::string_view lineEnd = "\r\n");

// The first n of the lines.
std::vector<std::string> firstOf(const std::vector<std::string>& lines, std::size_t n);

// A line of blanks with texts placed in it; it grows as far as a text
// reaches.
class LineBuilder {
 public:
  explicit LineBuilder(std::size_t length = kLastAsteroidColumn) : line_(length, ' ') {}
  // text from `column` on (columns from 1).
  LineBuilder& at(std::size_t column, std::string_view text);
  // text from the field's first column on (it may run past the field).
  LineBuilder& left(AsteroidField field, std::string_view text);
  // text ending at the field's last column (no longer than the field).
  LineBuilder& right(AsteroidField field, std::string_view text);
  const std::string& line() const { return line_; }

 private:
  std::string line_;
};

// Where readAsteroidFields stores a field (a working value or a record
// field), as its bit pattern: 32 bits for a field held as single, 64 for a
// double. Not for the name.
std::uint64_t storedBits(const OrbitRecord& record, const LineValues& values, AsteroidField field);

// The field's value as its stored type would hold it, as that bit pattern:
// what storedBits gives for a field that read `value`.
std::uint64_t bitsAsHeld(AsteroidField field, double value);

// The field's name as the record and the working values spell it
// ("semiMajorAxis"), for test messages: the column table's.
using orbitrax::fieldName;

}  // namespace orbitrax::support
