// atrtool diff: two .atr files compared record by record, field by field.
//
// Output, one line per finding, in file order, then one summary line:
//
//   record N: FIELD: A != B               an int16 field (decimal values)
//   record N: FIELD: "A" != "B"           a text field; the bytes escaped as
//                                         in the table (\xHH), the double
//                                         quote too (\x22); the name
//                                         without its trailing blanks
//   record N: FIELD: A != B (K ulps)      a double or single field, values
//                                         in the shortest form; K the
//                                         distance of ulp_distance.hpp
//                                         ("(1 ulp)" for one)
//   record N: FIELD: A != B (NaN)         either value a NaN: no distance
//   record N: only in PATH                a record that the other file
//   records N-M: only in PATH             lacks (one line for the run)
//   trailing bytes: A: DESC; B: DESC      the bytes after the last whole
//                                         record differ; DESC is "none" or
//                                         "K at offset O", and ", different
//                                         bytes" is added when both have the
//                                         same count at the same offset
//
//   summary: identical, C records[ and T trailing bytes]
//   summary: D of C records differ[s][ in F field[s]][; R record[s] only in
//            PATH][; trailing bytes differ]
//
// PATH is the name as given, its control bytes written \xHH
// (text_escapes.hpp). C is the number of records both files have. Fields are compared on their
// bits, so the result is "identical" exactly when the two files hold the
// same bytes; -0 and +0 differ (1 ulp), and so do two NaNs of other bits.
//
// Status: 0 identical, 1 different, 2 when a file cannot be opened or read
// or standard output cannot be written (then "atrtool: " and the message on
// standard error, like the usage errors: trouble, not a difference).
#pragma once

#include <cstdint>
#include <string>

#include "atrtool/text_sink.hpp"
#include "common/file_api.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax::atrtool {

inline constexpr int kDiffTrouble = 2;

// Appends a line for each field in which the records differ; returns how
// many there are.
std::size_t appendRecordDifferences(std::string& out, std::uint64_t recordNumber, const OrbitRecord& a,
                                    const OrbitRecord& b);

int runDiff(FileApi& files, const std::string& pathA, const std::string& pathB, TextSink& out, TextSink& err);

}  // namespace orbitrax::atrtool
