// The eleven numeric fields of an asteroid line, read by the column table
// (asteroid_columns.hpp).
#pragma once

#include <string_view>

#include "conversion/line_values.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax {

// readAsteroidFields: the eleven numeric fields of a line.
//
// Given:    line    the line as read (only its first 127 bytes matter)
// Returns:  every numeric field anew, parsed by parseNumericField (and held
//           as single where the column table says so), in the order of the
//           column table: eccentricity, copiedDouble1..3 and
//           copiedSingle1..2 into record, the epoch, meanAnomaly and
//           semiMajorAxis into values. A field the line does not reach
//           reads as 0. values.step names each field while it is read. The
//           repeating fields go through values.memo (field_memo.hpp), which
//           gives what the parse gives.
// Raises:   Overflow or TypeMismatch; values.step then names the failing
//           field, and the fields after it keep what they held.
void readAsteroidFields(std::string_view line, OrbitRecord& record, LineValues& values);

// readAsteroidFieldsUnchecked: readAsteroidFields for a line that runs
// through the unchecked operations of the arithmetic model (extended.hpp).
//
// Returns:  wherever nothing is recorded or raised, the fields and the memo
//           of readAsteroidFields, bit for bit. Each parse and holding as
//           single records its arithmetic faults instead of raising them;
//           values.step is not set. values.plainFields: whether every field
//           held a plain number (numeric_text_unchecked.hpp), told on the
//           way by the fast paths. The memo remembers what it gave even
//           when a fault was recorded: whoever finds the record set must
//           empty values.memo. It remembers plain texts alone.
// Raises:   a rejected type suffix, and any failure of a text the checked
//           general parse reads.
// The paths a field takes here, and their proofs: docs/fast-paths.md.
void readAsteroidFieldsUnchecked(std::string_view line, OrbitRecord& record, LineValues& values);

// holdAsSingle: a parsed field held as single.
//
// Returns:  the nearest single, ties to even, subnormals kept, the sign
//           kept on zero.
// Raises:   Overflow from a magnitude of 2^128 - 2^103 on.
float holdAsSingle(double parsed);

}  // namespace orbitrax
