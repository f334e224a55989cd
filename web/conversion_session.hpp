// ConversionSession: one list converted for a front end that has no files of
// its own to write, the browser page and the Node program over the
// WebAssembly module (module_exports.cpp).
//
// The list's bytes come from a ByteSource, in whatever pieces it gives them;
// the lines are read by the converter's line rules (LineReader) and each
// one that is not empty is converted as orbitrax converts it (convertLine).
// The records go into a buffer of the session's own that each step fills
// anew, so that memory stays flat however long the list: the caller takes
// them after every step, in order, and writes them where it likes. Record n
// of the list is the n-th record of all the steps' buffers together.
//
// A session ends in one of two ways, as a run of orbitrax does:
//   Finished  the list ended: every line is converted, the records are all
//             given;
//   Stopped   the conversion stopped where orbitrax would take its
//             read/write route: every record before that point has been
//             given, the record of the line being converted has not.
// stopCause() says why it stopped and stopWords() says it in the words of
// orbitrax's line on standard error, after its "orbitrax: NAME: " (or
// "NAME:LINE:COLUMN: ") prefix:
//   Line         a line that cannot be converted: describeLineFailure's
//                words; findings() holds it with its line and column
//   SourceRead   the ByteSource raised: "read failed after line N" ("read
//                failed" before any line), to which the caller adds the
//                reason it knows
//   RecordLimit  the line after the last record an .atr file holds:
//                "cannot write record N: an .atr file holds at most 42524429
//                records" (about the destination)
//   OutOfMemory  "memory exhausted"
//   Internal     "internal error", anything else raised
//
// Findings are what the session says about a line, with the line (counted
// as orbitrax counts them, empty lines included) and the column (from 1):
// a step's findings are those of the lines it read, in their order, and the
// next step replaces them, like the records. Two kinds:
//   Error    the line that stops the session (StopCause::Line)
//   Warning  what orbitrax warns of on standard error: a byte-order mark at
//            the start of the list (line 1, column 1; skipped, as orbitrax
//            skips it), and text the parse ignores in a line that converts
//            (findings::ignoredTextWarnings), in the words of orbitrax's
//            lines after their "warning: "
// A warning about a line names the record its line gave (recordsGiven()
// counts it), which orbitrax has written before it warns; 0 for the mark
// and the error, which follow no record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/line_values.hpp"
#include "findings/list_findings.hpp"
#include "lines/byte_order_mark.hpp"
#include "lines/byte_source.hpp"
#include "lines/line_reader.hpp"
#include "recordfile/orbit_record.hpp"
#include "recordfile/record_file.hpp"

namespace orbitrax::web {

enum class SessionState : std::uint8_t { Converting, Finished, Stopped };

enum class StopCause : std::uint8_t { None, Line, SourceRead, RecordLimit, OutOfMemory, Internal };

using Severity = findings::Severity;

struct Finding {
  Severity severity = Severity::Error;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::uint64_t record = 0;  // the record the line gave, from 1; 0 for none
  std::string words;
};

struct SessionLimits {
  // The records the destination holds (an .atr file's 32-bit offsets).
  std::uint64_t records = kMaxRecordCount;
  // The records one step gives at most (> 0).
  std::size_t recordsPerStep = 4096;
};

class ConversionSession {
 public:
  explicit ConversionSession(ByteSource& source, SessionLimits limits = {});
  ConversionSession(const ConversionSession&) = delete;
  ConversionSession& operator=(const ConversionSession&) = delete;

  // Converts lines until limits.recordsPerStep records are in the buffer,
  // the list ends or the conversion stops; returns the state after it. A
  // step of a session that has ended gives no record and no finding.
  SessionState step();

  SessionState state() const noexcept { return state_; }
  // This step's records, 101 bytes each (encodeRecord), in order.
  std::span<const std::uint8_t> records() const noexcept { return records_; }
  std::span<const Finding> findings() const noexcept { return findings_; }
  // All steps' records, and the lines read so far, empty ones included.
  std::uint64_t recordsGiven() const noexcept { return recordsGiven_; }
  std::uint64_t linesRead() const noexcept { return linesRead_; }

  StopCause stopCause() const noexcept { return cause_; }
  std::string_view stopWords() const noexcept { return stopWords_; }

 private:
  void stop(StopCause cause, std::string words);
  void warnAboutIgnoredText();

  ByteOrderMarkSkipper bytes_;
  LineReader reader_;
  SessionLimits limits_;
  OrbitRecord record_{};
  LineValues values_{};
  std::vector<std::uint8_t> records_;
  std::vector<Finding> findings_;
  std::string_view line_;  // the last line read, valid until the next read
  bool converting_ = false;  // in convertLine: what it raises is the line's
  bool begun_ = false;       // the first read has told whether a mark begins the list
  std::uint64_t recordsGiven_ = 0;
  std::uint64_t linesRead_ = 0;
  SessionState state_ = SessionState::Converting;
  StopCause cause_ = StopCause::None;
  std::string stopWords_;
};

}  // namespace orbitrax::web
