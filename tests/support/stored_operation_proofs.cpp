#include "support/stored_operation_proofs.hpp"

#include <bit>
#include <cstdint>
#include <sstream>

#include "conversion/extended.hpp"
#include "conversion/extended_soft.hpp"

namespace orbitrax::support {

ProofTally proveDayWithHours(std::uint64_t firstBits, std::uint64_t endBits) {
  ProofTally tally;
  soft::clearFaultRecord();
  clearFaultRecord();
  for (std::uint64_t bits = firstBits; bits < endBits; ++bits) {
    const auto hours = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (!soft::detail::isDayWithHoursOfRecentDay(0, hours)) continue;
    for (int day = -1; day <= 32; ++day) {
      const auto wholeDay = static_cast<std::int16_t>(day);
      ++tally.inputs;
      if (soft::detail::isDayWithHoursOfRecentDay(wholeDay, hours)) ++tally.inDomain;
      const auto expected = std::bit_cast<std::uint64_t>(
          (Extended(wholeDay) + Extended(hours) / Extended(24.0)).toDouble());
      const auto checked = std::bit_cast<std::uint64_t>(soft::Extended::dayWithHours(wholeDay, hours));
      const auto unchecked = std::bit_cast<std::uint64_t>(soft::UncheckedExtended::dayWithHours(wholeDay, hours));
      if (checked == expected && unchecked == expected && soft::recordedFaults() == 0) continue;
      std::ostringstream what;
      what << "day " << day << ", hours bits 0x" << std::hex << bits << ": 0x" << checked << " and 0x" << unchecked
           << " (record " << static_cast<int>(soft::recordedFaults()) << "), expected 0x" << expected;
      if (tally.mismatches++ == 0) tally.firstMismatch = what.str();
      soft::clearFaultRecord();
    }
  }
  return tally;
}

}  // namespace orbitrax::support
