// Why the conversion of a line failed, in words: the text of the diagnostic
// that names the failing field or derivation step, for the line on standard
// error and for the report of atrtool check alike.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/failure.hpp"
#include "common/text_builder.hpp"
#include "conversion/asteroid_columns.hpp"
#include "conversion/line_values.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax {

// describeLineFailure: the failure of convertLine(line, record, values).
//
// Given:   line, values, record  as convertLine left them (values.step
//                                names the part that failed)
//          kind                  the kind of the failure it raised
// Returned: the column the failure is put at: the first column of the
//          failing field, or of the field whose value caused the fault of
//          a derivation step (past the end of a line that ends before
//          it). The words go to out, in one of two forms:
//
//   a field:   FAILURE: FIELD (columns A-B) is "TEXT"
//              overflow: semiMajorAxis (columns 70-78) is "1E999"
//     FAILURE is "overflow" (the parse), "single-precision overflow" (a
//     field held as single whose value is beyond the single range) or
//     "type mismatch" (a refused type suffix); TEXT is the field's text as
//     the line holds it, without the blanks (0x20) before and after it,
//     escaped (TextBuilder::appendEscaped).
//
//   a step:    FAILURE in the orbit derivation: [WHAT: ]NAME is VALUE, ...
//              square root of a negative number in the orbit derivation:
//                semiMajorAxis is -2.5
//              overflow in the orbit derivation: periodYears (sqrt(a^3))
//                exceeds the double range: semiMajorAxis is 4e+205
//     A passage whose date has no 16-bit year names its Julian Day and the
//     year it falls in (yearOfJulianDay). The values are the inputs of the
//     step, in their shortest form; the field that caused the fault comes
//     first and gives the column: eccentricity for perihelionDistance;
//     epochYear for a passage date when the epoch's own year is beyond 16
//     bits; otherwise meanAnomaly when it is more than 360 degrees away
//     from 0 (for the steps that use it), and semiMajorAxis.
//     A cause that is zero (or -0) is told by the text that gave it, since
//     a header line, a typo before the first digit and a line cut short
//     all read as 0:
//              division by zero in the orbit derivation: semiMajorAxis
//                (columns 70-78) is "x.5775402", which reads as 0
//              ...: semiMajorAxis (columns 70-78) is blank, which reads as 0
//              ...: the line ends at column 52, before semiMajorAxis
//     the last one at the column after the line's end.
//
// Allocates nothing.
std::size_t describeLineFailure(std::string_view line, const LineValues& values, const OrbitRecord& record,
                                FailureKind kind, TextBuilder& out) noexcept;

// "FIELD (columns A-B)": the field as every line about it names it (the
// failure's, the warnings', atrtool check's).
TextBuilder& appendFieldColumns(TextBuilder& out, const FieldColumns& columns) noexcept;

// The year (astronomical numbering, Julian calendar before Julian Day
// 2299160.5, Gregorian from then on) that a Julian Day falls in, for any
// finite day: dateFromJulianDay's on the day moved by whole calendar cycles
// (146097 days are 400 Gregorian years, 1461 days 4 Julian years) into the
// range it converts, moved back. Exact for days below 2^52 in magnitude; a
// mean year of 365.2425 days beyond.
double yearOfJulianDay(double julianDay) noexcept;

}  // namespace orbitrax
