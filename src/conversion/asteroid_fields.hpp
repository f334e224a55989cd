// The eleven numeric fields of an asteroid line, read by the column table
// (asteroid_columns.hpp).
#pragma once

#include <string_view>

#include "conversion/line_values.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax {

// Reads the numeric fields of line in the order of the column table into the
// record buffer (eccentricity, copiedDouble1..3, copiedSingle1..2) and the
// working values, every one of them anew: a field the line does not reach
// reads as 0. values.step names each field while it is read. Raises Overflow
// or TypeMismatch; values.step then names the failing field, and the fields
// after it keep what they held. The repeating fields go through values.memo
// (field_memo.hpp), which gives what the parse gives.
void readAsteroidFields(std::string_view line, OrbitRecord& record, LineValues& values);

// readAsteroidFields for a line that runs through the unchecked operations
// of the arithmetic model (extended.hpp): each parse and holding as single
// records its arithmetic faults instead of raising them (a rejected type
// suffix and any failure of a text the checked general parse reads are
// still raised), sets no values.step, and takes values.memo as
// readAsteroidFields does, remembering what it gave even when a fault was
// recorded: whoever finds the record set must empty values.memo. Wherever
// nothing is recorded or raised, the fields and the memo are those of
// readAsteroidFields, bit for bit.
void readAsteroidFieldsUnchecked(std::string_view line, OrbitRecord& record, LineValues& values);

// Holding a parsed field as single: the nearest single, ties to even,
// subnormals kept, the sign kept on zero; Overflow from a magnitude of
// 2^128 - 2^103 on.
float holdAsSingle(double parsed);

}  // namespace orbitrax
