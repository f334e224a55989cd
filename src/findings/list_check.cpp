#include "findings/list_check.hpp"

namespace orbitrax::findings {

ListCheck::ListCheck(ByteSource& source, const ListFacts& facts, std::uint64_t recordLimit, bool readable)
    : bytes_(source),
      chunk_(LineReader::kDefaultChunkSize),
      kept_(kKeptForTheLook),
      reader_(bytes_, chunk_, kept_),
      checker_(facts, recordLimit),
      readable_(readable) {}

bool ListCheck::next(std::vector<Finding>& out) {
  if (ended_) return false;
  if (!begun_) {
    begun_ = true;
    reader_.sourceAtEnd();  // the first read tells
    if (bytes_.skipped()) {
      checker_.byteOrderMark(out);
      return true;
    }
  }
  if (reader_.sourceAtEnd()) {
    ended_ = true;
    end(out);
    return false;
  }
  const std::string_view line = reader_.readSourceLine();
  checker_.checkLine(line, reader_.lastLineLength(), reader_.lastLineEnd(), reader_.nulsDropped() - nuls_, out);
  nuls_ = reader_.nulsDropped();
  return true;
}

void ListCheck::end(std::vector<Finding>& out) {
  if (!reader_.endedAtCtrlZ()) return;
  const AfterCtrlZ after = bytesAfterCtrlZ(reader_, bytes_, readable_, chunk_);
  if (!after.data) return;
  // A 0x1A inside a line ends it there; one after a line end begins the
  // next line (the reader keeps the last line's length and end).
  const bool inside = checker_.lines() > 0 && reader_.lastLineEnd() == LineEnd::EndOfData;
  const std::uint64_t line = inside ? checker_.lines() : checker_.lines() + 1;
  checker_.ctrlZ(line, inside ? reader_.lastLineLength() + 1 : 1, after.count, after.all, out);
}

}  // namespace orbitrax::findings
