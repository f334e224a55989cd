// What a list holds that orbitrax would stop at, or would accept without a
// word although it is probably a mistake: the findings of atrtool check,
// line by line, in their words, for every front end that reports them.
//
// Each line that is not empty is converted as orbitrax converts it
// (convertLine); nothing is written. A finding is put at its line (counted
// as orbitrax counts them, empty ones included) and at a column of it:
//
//   error      a line orbitrax would stop at: the words of its line on
//              standard error (describeLineFailure), or a record beyond
//              the record limit
//   warning    what orbitrax accepts without a word but is probably a
//              mistake
//
// A line with an error has no warnings. The warnings (the field's text
// shown without the blanks around it, escaped as in the errors):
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
//   the list begins with a UTF-8 byte-order mark, which is skipped
//
// The two that compare a line with the rest of the list (the decimal comma,
// the line end) need the facts of a first reading of the whole list
// (gatherFacts); without them (a source that cannot be read twice) they are
// left out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lines/byte_source.hpp"
#include "lines/line_reader.hpp"

namespace orbitrax::findings {

enum class Severity : std::uint8_t { Error, Warning };

struct Finding {
  Severity severity = Severity::Error;
  std::uint64_t line = 0;    // from 1, empty lines counted
  std::uint64_t column = 0;  // from 1
  std::string words;         // what is found, after the severity
};

// The warning of a list that begins with a UTF-8 byte-order mark, which is
// skipped (ByteOrderMarkSkipper): put at line 1, column 1.
inline constexpr std::string_view kByteOrderMarkWarning =
    "the list begins with a UTF-8 byte-order mark, which is skipped";

// The bytes of a line a LineChecker looks at: past the last field, to see
// what stands there (the reader's kept buffer).
inline constexpr std::size_t kKeptForTheLook = 512;

// What a first reading of the whole list tells about its usual form.
struct ListFacts {
  bool known = false;
  std::array<std::uint64_t, 3> ends{};  // lines ended by CR, CR LF, LF
  std::uint64_t points = 0;             // numbers whose point is a '.'
  std::uint64_t commas = 0;             // and a ','

  void countLine(std::string_view line, std::uint64_t length, LineEnd end);
  // The line end of more lines than each other one.
  std::optional<LineEnd> usualEnd() const;
  bool pointsUsual() const { return known && points > commas; }
};

// gatherFacts: the facts of a whole list.
//
// Given:   source   the list from its first byte (a byte-order mark there
//                   is skipped, as the conversion and the check skip it)
//          chunk    the reader's buffer (its size the chunk size)
// Returned: the facts of every line to the end of the data, known.
// Raises:  the source's failures.
ListFacts gatherFacts(ByteSource& source, std::span<std::uint8_t> chunk);

// Where the warnings of a line go, one at a time: the column (from 1) and
// the words, which are valid during the call only.
class WarningSink {
 public:
  virtual void warn(std::uint64_t column, std::string_view words) = 0;

 protected:
  ~WarningSink() = default;
};

// ignoredTextWarnings: the warnings about text the parse ignores, those of
// the findings that orbitrax and the web module say as they convert.
//
// Given:   line   a line that converts, as read (its first 127 bytes)
// Returned: to sink, in the order of the columns, for each numeric field
//          the line reaches and that is not blank:
//            FIELD (columns A-B) holds no number: "TEXT" reads as 0
//            FIELD (columns A-B) is "TEXT": the blank inside the number is ignored, so it reads as V
//            FIELD (columns A-B) is "TEXT": "REST" after the number is ignored, so it reads as V
//          the same words LineChecker gives them in. Nothing for a line
//          whose fields are all plain numbers (LineValues::plainFields),
//          for which a caller need not ask.
// Allocates nothing; what the sink does aside.
void ignoredTextWarnings(std::string_view line, WarningSink& sink);

// The findings of a list, line by line, and their counts.
class LineChecker {
 public:
  // recordLimit: the records an .atr file holds; the line of the record
  // after them is an error.
  LineChecker(const ListFacts& facts, std::uint64_t recordLimit) : facts_(facts), recordLimit_(recordLimit) {}

  // checkLine: the findings of the list's next line.
  //
  // Given:   kept    the line's first bytes as the reader kept them (at
  //                  least its first kKeptForTheLook, where it has them)
  //          length  the line's full length, NULs not counted
  //          end     how it ended
  //          nuls    the NUL bytes dropped from it
  // Returned: its findings, appended to out in the order of their columns;
  //          the counts below.
  void checkLine(std::string_view kept, std::uint64_t length, LineEnd end, std::uint64_t nuls,
                 std::vector<Finding>& out);

  // byteOrderMark: the warning of a list that begins with a byte-order
  // mark, appended to out.
  void byteOrderMark(std::vector<Finding>& out);

  // ctrlZ: the warning of a 0x1A that ends the data at line:column with
  // `after` bytes seen behind it, some of which are no blank, CR, LF or NUL
  // (AfterCtrlZ); `all`: no more follow them. Appended to out.
  void ctrlZ(std::uint64_t line, std::uint64_t column, std::uint64_t after, bool all, std::vector<Finding>& out);

  std::uint64_t lines() const { return lines_; }
  std::uint64_t records() const { return records_; }  // the records orbitrax would write
  std::optional<std::uint64_t> stopLine() const { return stopLine_; }
  std::uint64_t errors() const { return errorCount_; }
  std::uint64_t warnings() const { return warningCount_; }

 private:
  void error(std::uint64_t column, std::string_view words, std::vector<Finding>& out);

  const ListFacts& facts_;
  const std::uint64_t recordLimit_;
  std::vector<Finding> warnings_;  // of the line being checked, as found
  std::uint64_t lines_ = 0;
  std::uint64_t accepted_ = 0;  // lines that are not empty
  std::uint64_t records_ = 0;
  std::optional<std::uint64_t> stopLine_;
  std::uint64_t errorCount_ = 0;
  std::uint64_t warningCount_ = 0;
};

// What is known of the source after the 0x1A that ended its data, learnt
// as orbitrax would go on: without waiting for more. The bytes the reader
// read and did not take, and, from a source that can be read again (a
// regular file, which never makes a read wait), one more chunk; a pipe or a
// FIFO is read no further.
struct AfterCtrlZ {
  std::uint64_t count = 0;  // bytes seen after the 0x1A
  bool data = false;        // any of them more than a blank, a line end or a NUL
  bool all = false;         // no byte follows those seen
};

// bytesAfterCtrlZ: what follows the 0x1A of a reader whose data ended at
// one (endedAtCtrlZ()), read from source (the reader's) into chunk when
// readable.
AfterCtrlZ bytesAfterCtrlZ(const LineReader& reader, ByteSource& source, bool readable, std::span<std::uint8_t> chunk);

}  // namespace orbitrax::findings
