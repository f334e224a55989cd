// ListCheck: one list read for its findings, part by part, as atrtool check
// reads it and as the web front end's check reads it: the byte-order mark
// at its start, each line (LineChecker), then its end, where a Ctrl-Z
// (0x1A) that ends the data with more than blanks, line ends and NULs
// behind it is told of. The parts come one at a time, so that a front end
// may report each before the next is read (what a read failure leaves
// reported) and memory stays flat however long the list.
#pragma once

#include <cstdint>
#include <vector>

#include "findings/list_findings.hpp"
#include "lines/byte_order_mark.hpp"
#include "lines/byte_source.hpp"
#include "lines/line_reader.hpp"

namespace orbitrax::findings {

class ListCheck {
 public:
  // Given:   source       the list from its first byte, a byte-order mark
  //                       included (skipped here)
  //          facts        gatherFacts' of the same list, or unknown ones
  //                       (ListFacts{}); they must outlive the check
  //          recordLimit  the records an .atr file holds
  //          readable     whether the source may be read past the 0x1A
  //                       that ends the data without waiting (a regular
  //                       file): what follows it is then counted to its end
  //                       or one more chunk
  ListCheck(ByteSource& source, const ListFacts& facts, std::uint64_t recordLimit, bool readable);
  ListCheck(const ListCheck&) = delete;
  ListCheck& operator=(const ListCheck&) = delete;

  // next: the findings of the list's next part, appended to out.
  //
  // Returned: true after the mark (first, where the list begins with one)
  //          or a line; false at the end of the list, after the Ctrl-Z's
  //          warning where it has one, and on every call after that (with
  //          nothing appended).
  // Raises:  the source's failures; the parts before stay as they were
  //          given.
  bool next(std::vector<Finding>& out);

  // The counts of the parts given so far (lines, records, errors, ...).
  const LineChecker& counts() const noexcept { return checker_; }

 private:
  void end(std::vector<Finding>& out);

  ByteOrderMarkSkipper bytes_;
  std::vector<std::uint8_t> chunk_;
  std::vector<char> kept_;
  LineReader reader_;
  LineChecker checker_;
  const bool readable_;
  bool begun_ = false;  // the first read has told whether a mark begins the list
  bool ended_ = false;
  std::uint64_t nuls_ = 0;  // the reader's NULs dropped before the last line
};

}  // namespace orbitrax::findings
