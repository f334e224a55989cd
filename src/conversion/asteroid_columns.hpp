// The columns of an asteroid line: where each field's text lies and how its
// value is held.
//
// Columns count characters from 1; a tab is one character and is not
// expanded. The table lists every field of the line, left to right; columns
// 29-47, the single columns between the numeric fields and every column from
// 128 on belong to no field and are never read. Every numeric field is
// parsed to a double (parseNumericField); one held as single is then rounded
// to single (holdAsSingle). The name is text, copied as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace orbitrax {

enum class AsteroidField : std::uint8_t {
  name,
  epochYear,
  epochMonth,
  epochDay,
  meanAnomaly,
  semiMajorAxis,
  eccentricity,
  copiedDouble1,
  copiedDouble2,
  copiedDouble3,
  copiedSingle1,
  copiedSingle2,
};

enum class HeldAs : std::uint8_t { Text, Single, Double };

struct FieldColumns {
  AsteroidField field;
  std::size_t firstColumn;
  std::size_t width;
  HeldAs heldAs;

  constexpr std::size_t lastColumn() const { return firstColumn + width - 1; }
};

inline constexpr FieldColumns kAsteroidColumns[] = {
    {AsteroidField::name, 1, 28, HeldAs::Text},
    {AsteroidField::epochYear, 48, 4, HeldAs::Single},
    {AsteroidField::epochMonth, 53, 2, HeldAs::Single},
    {AsteroidField::epochDay, 56, 4, HeldAs::Single},
    {AsteroidField::meanAnomaly, 61, 8, HeldAs::Double},
    {AsteroidField::semiMajorAxis, 70, 9, HeldAs::Double},
    {AsteroidField::eccentricity, 80, 8, HeldAs::Double},
    {AsteroidField::copiedDouble1, 89, 8, HeldAs::Double},
    {AsteroidField::copiedDouble2, 98, 8, HeldAs::Double},
    {AsteroidField::copiedDouble3, 107, 8, HeldAs::Double},
    {AsteroidField::copiedSingle1, 116, 6, HeldAs::Single},
    {AsteroidField::copiedSingle2, 123, 5, HeldAs::Single},
};

constexpr const FieldColumns& columnsOf(AsteroidField field) {
  return kAsteroidColumns[static_cast<std::size_t>(field)];
}

// Each field's name as messages give it, in the order of the enumeration.
inline constexpr std::string_view kAsteroidFieldNames[] = {
    "name",          "epochYear",     "epochMonth",    "epochDay",      "meanAnomaly",   "semiMajorAxis",
    "eccentricity",  "copiedDouble1", "copiedDouble2", "copiedDouble3", "copiedSingle1", "copiedSingle2",
};
static_assert(std::size(kAsteroidFieldNames) == std::size(kAsteroidColumns));

constexpr std::string_view fieldName(AsteroidField field) {
  return kAsteroidFieldNames[static_cast<std::size_t>(field)];
}

// The last column any field reads: nothing after it changes a record.
inline constexpr std::size_t kLastAsteroidColumn = std::rbegin(kAsteroidColumns)->lastColumn();

namespace detail {
// Each row at the index of its field, the fields left to right, none
// overlapping the next.
constexpr bool asteroidColumnsWellFormed() {
  for (std::size_t i = 0; i < std::size(kAsteroidColumns); ++i) {
    const FieldColumns& c = kAsteroidColumns[i];
    if (static_cast<std::size_t>(c.field) != i || c.width == 0) return false;
    if (i > 0 && c.firstColumn <= kAsteroidColumns[i - 1].lastColumn()) return false;
  }
  return kAsteroidColumns[0].firstColumn == 1;
}
}  // namespace detail
static_assert(detail::asteroidColumnsWellFormed());
static_assert(kLastAsteroidColumn == 127);

// The text of a field: empty when the line has fewer characters than the
// field's first column, otherwise its columns up to the field's last column
// or to the end of a line that ends inside the field. Nothing is trimmed.
constexpr std::string_view fieldText(std::string_view line, const FieldColumns& columns) {
  if (line.size() < columns.firstColumn) return {};
  return line.substr(columns.firstColumn - 1, columns.width);
}

// A field's text without the blanks (0x20) before and after it: what the
// messages show of a field, whose columns say where it stands. Tabs and
// other bytes stay.
constexpr std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace orbitrax
