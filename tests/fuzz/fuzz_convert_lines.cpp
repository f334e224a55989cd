// Fuzz target: lines converted one after another, as a run converts them,
// with one record and one set of working values carried from line to line.
// The working values carry the memo of the repeating fields' texts and of
// the epoch's Julian Day (conversion/field_memo.hpp); the memo must change
// nothing.
//
// The input is cut at each LF into lines; empty ones are dropped, as the
// driver converts no empty line, and the first 16 others are kept. Property
// checked on every input, besides those of line_outcome.hpp: converted in
// order, then in the reverse order, then each line twice in a row, all with
// the carried record and working values, every line gives the outcome it
// has on its own, with a fresh record and fresh working values: the same
// failure kind, or the same 101 bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "conversion/line_values.hpp"
#include "line_outcome.hpp"
#include "recordfile/orbit_record.hpp"

namespace {

using orbitrax::LineValues;
using orbitrax::OrbitRecord;

constexpr std::size_t kMostLines = 16;

constexpr const char* kTarget = "fuzz_convert_lines";

[[noreturn]] void fail(const char* what) { orbitrax::fuzzing::fail(kTarget, what); }

using Outcome = orbitrax::fuzzing::LineOutcome;

Outcome convert(std::string_view line, OrbitRecord& record, LineValues& values) {
  return orbitrax::fuzzing::convertLineOutcome(kTarget, line, record, values);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  for (std::string_view rest = input; !rest.empty() && lines.size() < kMostLines;) {
    const std::size_t lf = rest.find('\n');
    if (lf != 0) lines.push_back(rest.substr(0, lf));
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
  }

  std::vector<Outcome> alone;
  for (const std::string_view line : lines) {
    OrbitRecord record{};
    LineValues values{};
    alone.push_back(convert(line, record, values));
  }

  OrbitRecord record{};
  LineValues values{};
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (convert(lines[i], record, values) != alone[i]) fail("a line's outcome depends on the lines before it");
  for (std::size_t i = lines.size(); i-- > 0;)
    if (convert(lines[i], record, values) != alone[i]) fail("a line's outcome depends on the lines after it");
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (int twice = 0; twice < 2; ++twice)
      if (convert(lines[i], record, values) != alone[i]) fail("a line's outcome changes when it comes again");
  return 0;
}
