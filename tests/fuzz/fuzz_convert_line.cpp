// Fuzz target: the whole per-line conversion on arbitrary lines.
//
// Properties checked on every input:
// - convertLine either fills the record or raises one of the failures of the
//   numeric parse and the arithmetic (Overflow, TypeMismatch,
//   DivisionByZero, IllegalFunctionCall), nothing else;
// - it is a function of the line's first 127 bytes: a run on a fresh record
//   and a run on a record and working values left dirty by another line give
//   the same outcome and, on success, the same 101 bytes; so does a run on
//   the line cut to 127 bytes;
// - a filled record holds what every record holds: isElliptic 0 or 1, the
//   name (first 28 bytes, blank-filled), "T" at byte 42, D0 07 at 91-92, and
//   no infinity or NaN in any floating-point field;
// - a failure's description (describeLineFailure) is put at the first
//   column of a numeric field (or after the end of a line that ends before
//   the field a step failed by), begins with the words of its kind, and is,
//   like the rest of the outcome, the same for every run of the line;
// - the outcome is convertLineChecked's (the line through the checked
//   operations alone): the same bytes, or the same failure kind, step,
//   column and words.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/line_values.hpp"
#include "line_outcome.hpp"
#include "recordfile/orbit_record.hpp"

namespace {

using orbitrax::LineValues;
using orbitrax::OrbitRecord;

constexpr const char* kTarget = "fuzz_convert_line";

[[noreturn]] void fail(const char* what) { orbitrax::fuzzing::fail(kTarget, what); }

using Outcome = orbitrax::fuzzing::LineOutcome;

Outcome convert(std::string_view line, OrbitRecord& record, LineValues& values) {
  return orbitrax::fuzzing::convertLineOutcome(kTarget, line, record, values);
}

// A record and working values that no line gives: all bits set in every
// field (NaNs in the floating-point ones).
void dirty(OrbitRecord& record, LineValues& values) {
  std::memset(static_cast<void*>(&record), 0xFF, sizeof record);
  std::memset(static_cast<void*>(&values), 0xFF, sizeof values);
}

void checkRecord(const OrbitRecord& r, std::string_view line) {
  if (r.isElliptic != 0 && r.isElliptic != 1) fail("isElliptic is neither 0 nor 1");
  std::string name(line.substr(0, 28));
  name.resize(28, ' ');
  if (std::memcmp(r.name.data(), name.data(), 28) != 0) fail("name is not the line's first 28 bytes");
  if (r.kindCode[0] != 'T') fail("kindCode is not T");
  if (r.referenceYear != 2000) fail("referenceYear is not 2000");
  for (const double d : {r.perihelionDay, r.copiedDouble1, r.copiedDouble2, r.copiedDouble3,
                         r.perihelionDistance, r.eccentricity, r.periodYears})
    if (!std::isfinite(d)) fail("a double field is not finite");
  for (const float f : {r.copiedSingle1, r.copiedSingle2})
    if (!std::isfinite(f)) fail("a single field is not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The fuzzer's buffer is a heap block of exactly `size` bytes, so that
  // AddressSanitizer catches a read past the end of the line.
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  OrbitRecord record{};
  LineValues values{};
  const Outcome first = convert(line, record, values);
  if (first.bytes) checkRecord(record, line);

  OrbitRecord checkedRecord{};
  LineValues checkedValues{};
  if (orbitrax::fuzzing::convertLineOutcome(kTarget, line, checkedRecord, checkedValues,
                                            orbitrax::convertLineChecked) != first)
    fail("the outcome differs from the checked conversion's");

  OrbitRecord dirtyRecord;
  LineValues dirtyValues;
  dirty(dirtyRecord, dirtyValues);
  if (convert(line, dirtyRecord, dirtyValues) != first) fail("second run differs from the first");

  if (line.size() > 127) {
    const std::string_view cut = line.substr(0, 127);
    OrbitRecord cutRecord{};
    LineValues cutValues{};
    if (convert(cut, cutRecord, cutValues) != first) fail("bytes beyond column 127 change the outcome");
  }
  return 0;
}
