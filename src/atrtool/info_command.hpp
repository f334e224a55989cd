// atrtool info: what a file is, told in two lines on standard output:
//
//   PATH: R record[s], S byte[s], no trailing bytes
//   PATH: R record[s], S byte[s], and T trailing byte[s] at offset O (not a whole record)
//
// then the plausibility test of its records (record_plausibility.hpp),
// every record read and the first that fails named:
//
//   PATH: every record plausible (kindCode "T", referenceYear 2000, a month, isElliptic 0 or 1, finite numbers)
//   PATH: not an .atr file: record N has kindCode "e", not "T"
//   PATH: not an .atr file: S byte[s], less than one record
//   PATH: no records to test
//
// (the last for an empty file, which is what orbitrax writes for an empty
// list). PATH as shownInputName names it.
//
// Status: 0 for a file of whole records that are all plausible (an empty
// one too); 1 for trailing bytes, for a file that is not an .atr file, and
// when the file cannot be opened or read or is standard output's own file
// (then "atrtool: " and the message on standard error).
#pragma once

#include <string>

#include "atrtool/tool_context.hpp"

namespace orbitrax::atrtool {

int runInfo(const ToolContext& context, const std::string& path);

}  // namespace orbitrax::atrtool
