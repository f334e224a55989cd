// CheckSession: one list checked for the browser page, as atrtool check
// checks it (findings::ListCheck), without converting: no record is kept
// and nothing is written.
//
// The list's bytes come from a ByteSource, from its first byte. The facts
// of the whole list that the decimal comma and the line end are compared
// with come from a first reading of it (findings::gatherFacts, which the
// caller makes and keeps while the session lasts), or are unknown (then
// those two are not told). The source is taken to be a file that can be
// read past a Ctrl-Z without waiting, as atrtool check reads a regular
// file.
//
// Each step reads a few thousand lines; its findings replace the last
// step's, in the order atrtool check lists them (lines, then columns), each
// with record 0. A session ends in one of two ways:
//   Finished  the list ended; counts() holds the summary's figures
//   Stopped   the source raised (StopCause::SourceRead): stopWords() is
//             "read failed after line N" ("read failed" before any line),
//             to which the caller adds the reason it knows; the findings
//             of the lines before stay given. Or memory ran out
//             (OutOfMemory, "memory exhausted"), or anything else raised
//             (Internal, "internal error").
// A line orbitrax would stop at is an error finding, and the check goes on
// after it, as check's does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "findings/list_check.hpp"
#include "findings/list_findings.hpp"
#include "lines/byte_source.hpp"
#include "recordfile/record_file.hpp"
#include "web/conversion_session.hpp"

namespace orbitrax::web {

struct CheckLimits {
  // The records an .atr file holds: the line of the record after them is
  // an error.
  std::uint64_t records = kMaxRecordCount;
  // The parts (a line, the mark) one step reads at most (> 0).
  std::size_t partsPerStep = 4096;
};

class CheckSession {
 public:
  CheckSession(ByteSource& source, const findings::ListFacts& facts, CheckLimits limits = {});
  CheckSession(const CheckSession&) = delete;
  CheckSession& operator=(const CheckSession&) = delete;

  // Checks up to limits.partsPerStep parts of the list; returns the state
  // after it. A step of a session that has ended finds nothing.
  SessionState step();

  SessionState state() const noexcept { return state_; }
  std::span<const Finding> findings() const noexcept { return findings_; }
  // The figures of check's summary so far: lines, records orbitrax would
  // write, the line it would stop at, errors and warnings.
  const findings::LineChecker& counts() const noexcept { return list_.counts(); }

  StopCause stopCause() const noexcept { return cause_; }
  std::string_view stopWords() const noexcept { return stopWords_; }

 private:
  void stop(StopCause cause, std::string words);

  findings::ListCheck list_;
  CheckLimits limits_;
  std::vector<findings::Finding> found_;  // of the part being read
  std::vector<Finding> findings_;
  SessionState state_ = SessionState::Converting;
  StopCause cause_ = StopCause::None;
  std::string stopWords_;
};

}  // namespace orbitrax::web
