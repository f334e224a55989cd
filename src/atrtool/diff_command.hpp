// atrtool diff: two .atr files compared record by record, field by field.
//
// Output, one line per finding, in file order, then one summary line:
//
//   record N "NAME": FIELD: A != B           an int16 field (decimal values)
//   record N "NAME": FIELD: "A" != "B"       a text field
//   record N "NAME": FIELD: A != B (K ulps)  a double or single field, values
//                                            in the shortest form; K the
//                                            distance of ulp_distance.hpp
//                                            ("(1 ulp)" for one)
//   record N "NAME": FIELD: A != B (NaN)     either value a NaN: no distance
//   record N: only in PATH                   a record that the other file
//   records N-M: only in PATH                lacks (one line for the run)
//   trailing bytes: A: DESC; B: DESC         the bytes after the last whole
//                                            record differ; DESC is "none"
//                                            or "K at offset O", and ",
//                                            different bytes" is added when
//                                            both have the same count at
//                                            the same offset
//
// NAME is the first file's name of the record, without its trailing blanks.
// Text (NAME and text fields) is shown as appendTableText shows UTF-8, the
// double quote escaped too: UTF-8 characters as they are, other bytes \xHH.
// The summary:
//
//   summary: identical, C records[ and T trailing bytes]
//   summary: identical within U ulps, C records[ and T trailing bytes]; K
//            field[s] differ[s] by at most M ulp[s]
//   summary: D of C records differ[s][ in F field[s]][; R record[s] only in
//            PATH][; trailing bytes differ][; K field[s] within U ulps]
//   summary: D of the first C records differ[s] in F field[s][; K field[s]
//            within U ulps]; the rest is not compared (--max-count D)
//
// PATH is the name as given (shownInputName). C is the number of records
// both files have (or, after --max-count, those compared). Fields are
// compared on their bits, so the result is "identical" exactly when the two
// files hold the same bytes; -0 and +0 differ (1 ulp), and so do two NaNs
// of other bits. With maxUlps U, a floating field whose values are at most
// U ulps apart counts as equal: no line, and only the summary counts it
// (two NaNs have no distance: they are equal only in their bits). With
// maxCount D, the comparison stops after the D-th record that differs.
//
// brief: nothing is written for equal files, and "Files A and B differ" for
// different ones, as soon as a difference is found.
//
// Each file whose records fail the plausibility test gets one warning on
// standard error, at its first such record compared (as dump's).
// Status: 0 identical (within U ulps), 1 different, 2 when a file cannot be
// opened or read, is standard output's own file, or standard output cannot
// be written (then "atrtool: " and the message on standard error, like the
// usage errors: trouble, not a difference).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "atrtool/tool_context.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax::atrtool {

inline constexpr int kDiffTrouble = 2;

struct DiffOptions {
  bool brief = false;
  std::uint64_t maxUlps = 0;
  std::optional<std::uint64_t> maxCount;  // at least 1
  bool color = false;                     // A's values red, B's green
};

// What appendRecordDifferences found in one record.
struct RecordDifferences {
  std::size_t fields = 0;         // that differ beyond maxUlps: one line each
  std::size_t withinUlps = 0;     // floating fields that differ by maxUlps or less
  std::uint64_t largestWithin = 0;  // the largest distance of those
};

// Appends a line for each field in which the records differ beyond
// options.maxUlps.
RecordDifferences appendRecordDifferences(std::string& out, std::uint64_t recordNumber, const OrbitRecord& a,
                                          const OrbitRecord& b, const DiffOptions& options = {});

int runDiff(const ToolContext& context, const std::string& pathA, const std::string& pathB,
            const DiffOptions& options = {});

}  // namespace orbitrax::atrtool
