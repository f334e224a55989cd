// atrtool check: what orbitrax would do with a list, told before it runs.
//
// The list is read by the converter's own line rules (LineReader) and each
// line that is not empty is converted as orbitrax converts it
// (convertLine); nothing is written. One line on standard output for each
// finding, in the order of the lines and, within a line, of the columns:
//
//   PATH:LINE:COLUMN: error: WHAT      a line orbitrax would stop at: the
//                                      words of its line on standard error
//                                      (describeLineFailure), or a record
//                                      beyond the 32-bit record limit
//   PATH:LINE:COLUMN: warning: WHAT    what orbitrax accepts without a word
//                                      but is probably a mistake
//
// Lines are counted as orbitrax counts them, empty ones included. The
// check goes on after the first error; a line with an error has no
// warnings. The warnings (the field's text shown without the blanks around
// it, escaped as in the errors):
//
//   FIELD (columns A-B) is blank and reads as 0
//   FIELD (columns A-B) holds no number: "TEXT" reads as 0
//   FIELD (columns A-B) is "TEXT": "REST" after the number is ignored, so it reads as V
//   FIELD (columns A-B) is "TEXT": the blank inside the number is ignored, so it reads as V
//   FIELD (columns A-B) holds a tab, which counts as one column
//   FIELD (columns A-B) is "TEXT": a decimal comma, where the rest of the list uses points
//   epochMonth (columns 53-54) is "TEXT": not a month from 1 to 12
//   epochDay (columns 56-59) is "TEXT": not a day from 1 to 31
//   eccentricity (columns 80-87) is "TEXT": 1 or more, not an ellipse
//   eccentricity (columns 80-87) is "TEXT": below 0
//   the line ends after column N, before FIELD (columns A-B)[ and the fields after it], which read[s] as 0
//   the line ends inside FIELD (columns A-B), after column N[; the fields after it read as 0]
//   column N holds "C", between FIELD (columns A-B) and FIELD (columns A-B); no field reads it
//   text after column 127, which no field reads: "TEXT"
//   the line holds N NUL bytes, which are dropped before the columns are counted
//   the line ends in LF, where the list's lines end in CR LF
//   a Ctrl-Z (0x1A) ends the list here; the N bytes after it are not read
//   a Ctrl-Z (0x1A) ends the list here; at least N bytes after it are not read
//
// The bytes after the Ctrl-Z are not waited for, as orbitrax does not wait
// for them: they are what the reading has brought already and, from a
// regular file, one more chunk ("the N" once that found the end of the
// file, "at least N" otherwise); a pipe or a FIFO is read no further.
//
// The two that compare a line with the rest of the list (the decimal comma,
// the line end) need a first reading of the whole list; a source that
// cannot be read twice (a pipe, and standard input, "-") is read once,
// without them. Then a summary:
//
//   summary: L lines; orbitrax would write R records[ and stop at line S]; E errors, W warnings
//
// PATH is the list's name as shownInputName names it. The lists are
// checked one after another, each with its findings and its summary; with
// more than one, each summary names its list after "summary: ", and a
// total ends the report:
//
//   total: N files, L lines; orbitrax would stop in S file[s] | would convert them all; E errors, W warnings[; U file[s] could not be read]
//
// A list that cannot be opened or read ("atrtool: PATH: cannot open:
// REASON" on standard error, its findings so far kept), or that is
// standard output's own file (refuseInputThatIsOutput), is told of and the
// next one checked; standard output that cannot be written ends the
// report. With color, the words "error" and "warning" are in colour.
//
// Status: 1 when orbitrax would stop at a line of any list (or, with
// strict, when there is any warning), a list that cannot be checked, or
// standard output that cannot be written; 0 otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "atrtool/tool_context.hpp"
#include "recordfile/record_file.hpp"

namespace orbitrax::atrtool {

struct CheckOptions {
  bool strict = false;                          // warnings count as findings
  std::uint64_t recordLimit = kMaxRecordCount;  // the records a file holds
  bool color = false;                           // "error" and "warning" in colour
};

int runCheck(const ToolContext& context, const std::vector<std::string>& paths, const CheckOptions& options);

}  // namespace orbitrax::atrtool
