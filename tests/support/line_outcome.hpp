// What converting one line gave: the record's 101 bytes, or the kind of the
// failure it raised with the step it is put down to and the column and
// words the diagnostic gives it. For the fuzz targets of the conversion and
// the proofs of its unchecked paths (line_path_proofs.hpp); headers only,
// over the conversion library.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/failure.hpp"
#include "common/text_builder.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_failure.hpp"
#include "conversion/line_values.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax::support {

struct LineOutcome {
  std::optional<EncodedRecord> bytes;
  std::optional<FailureKind> failure;
  ConversionStep step = ConversionStep::none;  // the step a failure is put down to
  std::size_t column = 0;                      // where the diagnostic puts it
  std::string words;                           // and its description
  bool operator==(const LineOutcome&) const = default;
};

using ConvertLine = void (*)(std::string_view, OrbitRecord&, LineValues&);

// The outcome of convert (convertLine, or its checked reference
// convertLineChecked) on line, with record and values as the caller holds
// them. Only a Failure is caught.
inline LineOutcome lineOutcome(ConvertLine convert, std::string_view line, OrbitRecord& record,
                               LineValues& values) {
  LineOutcome o;
  try {
    convert(line, record, values);
    EncodedRecord bytes;
    encodeRecord(record, bytes);
    o.bytes = bytes;
  } catch (const Failure& f) {
    o.failure = f.kind;
    o.step = values.step;
    FixedText<512> words;
    o.column = describeLineFailure(line, values, record, f.kind, words.builder());
    o.words = std::string(words.view());
  }
  return o;
}

}  // namespace orbitrax::support
