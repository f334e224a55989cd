// What converting one line gave, for the fuzz targets of the conversion:
// the record's 101 bytes, or the kind of the failure it raised. A failure of
// a kind the conversion never raises ends the run as a finding; anything
// else thrown escapes and ends it as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "common/failure.hpp"
#include "conversion/line_conversion.hpp"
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

inline LineOutcome convertLineOutcome(const char* target, std::string_view line, OrbitRecord& record,
                                      LineValues& values) {
  LineOutcome o;
  try {
    convertLine(line, record, values);
    EncodedRecord bytes;
    encodeRecord(record, bytes);
    o.bytes = bytes;
  } catch (const Failure& f) {
    if (!isConversionFailure(f.kind)) fail(target, "failure of a kind the conversion never raises");
    o.failure = f.kind;
  }
  return o;
}

}  // namespace orbitrax::fuzzing
