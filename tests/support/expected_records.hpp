// The records a run must write, for the end-to-end tests.
//
// - expectedRecord(line): the 101 bytes of a line's record, from the
//   library's own convertLine and encodeRecord (so the binary is checked to
//   write exactly the record the conversion produces); raises the line's
//   failure when it has one.
// - expectRecordsFor(fileBytes, lines): the file is 101 x lines bytes long and
//   holds every line's record in order; besides, the fields the driver and
//   the record define alone are checked independently of the conversion:
//   name (bytes 2-29), kindCode (42) and referenceYear (91-92, D0 07).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orbitrax::support {

std::string expectedRecord(std::string_view line);

// GoogleTest expectations; a failure names the record (from 1).
void expectRecordsFor(std::string_view fileBytes, const std::vector<std::string>& lines);

}  // namespace orbitrax::support
