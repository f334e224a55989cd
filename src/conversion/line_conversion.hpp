// One accepted source line to one record.
#pragma once

#include <string_view>

#include "conversion/line_values.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax {

// Fills every field of record from line (the line as read, without its line
// end; only its first 127 bytes matter). values receives the line's working
// values. Raises the failures of the field parse and the derivation, with
// values.step naming the field or step that failed (ConversionStep); record
// is then partly filled and must not be written.
//
// The line runs first through the unchecked operations of the arithmetic
// model (readAsteroidFieldsUnchecked, deriveOrbitUnchecked; extended.hpp
// says what they guarantee), and the fault record is asked once, at the
// end. When anything was recorded or raised, the fault record and the memo
// are emptied and the line runs again through convertLineChecked, which
// decides: the same record, or the failure with the kind and the step that
// the checked operations raise. So the result is convertLineChecked's in
// every case, bit for bit and failure for failure. values.plainFields is
// the unchecked reading's (readAsteroidFieldsUnchecked); a line that
// converts was read whole by it.
//
// docs/fast-paths.md maps every fast path a line can take on the way (the
// memo, the eight-byte loop, the word path, the plain decimal, the short and
// the guarded quotients, the Julian Day paths, the checked rerun): the
// reference each equals, its domain, and the proof part and the suite test
// that show it. The rerun itself is proven by the parts `fixture` and
// `lines` of tests/proofs/prove_unchecked_lines.cpp.
void convertLine(std::string_view line, OrbitRecord& record, LineValues& values);

// The line through the checked operations alone (readAsteroidFields,
// deriveOrbit): the reference that convertLine equals.
void convertLineChecked(std::string_view line, OrbitRecord& record, LineValues& values);

}  // namespace orbitrax
