// atrtool check: what orbitrax would do with a list, told before it runs.
//
// The list is read by the converter's own line rules (LineReader) and each
// line is checked as findings::LineChecker checks it
// (findings/list_findings.hpp: the errors, the warnings and their words);
// nothing is written. One line on standard output for each finding, in the
// order of the lines and, within a line, of the columns:
//
//   PATH:LINE:COLUMN: error: WHAT      a line orbitrax would stop at
//   PATH:LINE:COLUMN: warning: WHAT    what orbitrax accepts without a word
//                                      but is probably a mistake
//
// The check goes on after the first error. The bytes after the Ctrl-Z are
// not waited for, as orbitrax does not wait for them (findings::AfterCtrlZ:
// "the N" once the end of the file was found, "at least N" otherwise).
//
// A source that can be read twice is read first for the facts of the whole
// list that the decimal comma and the line end are compared with; one that
// cannot (a pipe, and standard input, "-") is read once, without those
// two. Then a summary:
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
