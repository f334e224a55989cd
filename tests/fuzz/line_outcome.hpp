// What converting one line gave, for the fuzz targets of the conversion:
// the record's 101 bytes, or the kind of the failure it raised with the words
// and the column the diagnostic gives it. A failure of a kind the conversion
// never raises, or one described at a column where no numeric field begins
// or in words that are not its kind's, ends the run as a finding; anything
// else thrown escapes and ends it as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/failure.hpp"
#include "common/text_builder.hpp"
#include "conversion/asteroid_columns.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_failure.hpp"
#include "conversion/line_values.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax::fuzzing {

[[noreturn]] inline void fail(const char* target, const char* what) {
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

struct LineOutcome {
  std::optional<EncodedRecord> bytes;
  std::optional<FailureKind> failure;
  std::string words;       // the failure's description
  std::size_t column = 0;  // and where it is put
  ConversionStep step = ConversionStep::none;  // the step a failure is put down to
  bool operator==(const LineOutcome&) const = default;
};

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

inline void checkDescription(const char* target, const LineOutcome& o) {
  bool atAField = false;
  for (const auto& columns : kAsteroidColumns)
    if (columns.heldAs != HeldAs::Text && columns.firstColumn == o.column) atAField = true;
  if (!atAField) fail(target, "a failure put at a column where no numeric field begins");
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
// reference convertLineChecked for a comparison).
inline LineOutcome convertLineOutcome(const char* target, std::string_view line, OrbitRecord& record,
                                      LineValues& values,
                                      void (*convert)(std::string_view, OrbitRecord&, LineValues&) = convertLine) {
  LineOutcome o;
  try {
    convert(line, record, values);
    EncodedRecord bytes;
    encodeRecord(record, bytes);
    o.bytes = bytes;
  } catch (const Failure& f) {
    if (!isConversionFailure(f.kind)) fail(target, "failure of a kind the conversion never raises");
    o.failure = f.kind;
    o.step = values.step;
    FixedText<512> words;
    o.column = describeLineFailure(line, values, record, f.kind, words.builder());
    o.words = words.view();
    checkDescription(target, o);
  }
  return o;
}

}  // namespace orbitrax::fuzzing
