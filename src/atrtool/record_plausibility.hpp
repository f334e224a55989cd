// Whether a record is one orbitrax could have written, whatever its list:
// a test that tells an .atr file from a text file, an image or any other
// file given by mistake, whose bytes fail it almost surely at the first
// record.
//
// What every record of the converter holds, tested in this order:
//   kindCode        "T"
//   referenceYear   2000
//   perihelionMonth 1 to 12; -8 to 12 in a year before -4712, where the
//                   converter's date conversion of a passage before Julian
//                   Day -0.5 truncates toward zero (docs/format.md)
//   isElliptic      0 or 1
//   every double and single finite, in record order
// The name, perihelionDay's size and perihelionYear take any value.
#pragma once

#include <optional>
#include <string>

#include "recordfile/orbit_record.hpp"

namespace orbitrax::atrtool {

// Nothing for a plausible record; else what it has, in the words
// "FIELD VALUE, not WHAT": `kindCode "e", not "T"`, `referenceYear 8224,
// not 2000`, `copiedDouble2 nan(0x7ff8000000000000), not a finite number`
// (the text escaped and quoted as the diff shows it, numbers as the dump
// writes them).
std::optional<std::string> implausibility(const OrbitRecord& record);

}  // namespace orbitrax::atrtool
