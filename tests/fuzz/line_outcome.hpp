// What converting one line gave (support/line_outcome.hpp), for the fuzz
// targets of the conversion, with the checks of a failure. A failure of a
// kind the conversion never raises, or one described at a column where no
// numeric field begins (but for the column after the end of a line that
// ends before the field that failed a step) or in words that are not its
// kind's, ends the run as a finding; anything else thrown escapes and ends
// it as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/failure.hpp"
#include "conversion/asteroid_columns.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_values.hpp"
#include "recordfile/orbit_record.hpp"
#include "support/line_outcome.hpp"

namespace orbitrax::fuzzing {

[[noreturn]] inline void fail(const char* target, const char* what) {
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

using support::LineOutcome;

inline bool isConversionFailure(FailureKind kind) {
  switch (kind) {
    case FailureKind::Overflow:
    case FailureKind::TypeMismatch:
    case FailureKind::DivisionByZero:
    case FailureKind::IllegalFunctionCall:
      return true;
    default:
      return false;
  }
}

inline void checkDescription(const char* target, std::string_view line, const LineOutcome& o) {
  const std::size_t length = line.substr(0, kLastAsteroidColumn).size();
  bool atAField = false;
  for (const auto& columns : kAsteroidColumns)
    if (columns.heldAs != HeldAs::Text && columns.firstColumn == o.column) atAField = true;
  const bool pastTheEnd = o.column == length + 1 && o.words.find(", before ") != std::string::npos;
  if (!atAField && !pastTheEnd) fail(target, "a failure put at a column where no numeric field begins");
  const char* words = nullptr;
  switch (*o.failure) {
    case FailureKind::Overflow: words = o.words.starts_with("single") ? "single-precision overflow" : "overflow"; break;
    case FailureKind::TypeMismatch: words = "type mismatch"; break;
    case FailureKind::DivisionByZero: words = "division by zero"; break;
    default: words = "square root of a negative number"; break;
  }
  if (!o.words.starts_with(words)) fail(target, "a description that does not begin with its failure's words");
}

// The outcome of convert (convertLine unless told otherwise; the checked
// reference convertLineChecked for a comparison), its failure checked.
inline LineOutcome convertLineOutcome(const char* target, std::string_view line, OrbitRecord& record,
                                      LineValues& values, support::ConvertLine convert = convertLine) {
  const LineOutcome o = support::lineOutcome(convert, line, record, values);
  if (o.failure) {
    if (!isConversionFailure(*o.failure)) fail(target, "failure of a kind the conversion never raises");
    checkDescription(target, line, o);
  }
  return o;
}

}  // namespace orbitrax::fuzzing
