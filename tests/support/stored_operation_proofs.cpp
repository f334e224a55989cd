#include "support/stored_operation_proofs.hpp"

#include <bit>
#include <cstdint>
#include <sstream>

#include "conversion/extended.hpp"
#include "conversion/extended_soft.hpp"
#include "support/bits.hpp"
#include "support/extended_cases.hpp"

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

ProofTally proveSquareRootOnDoubleUnit(std::uint64_t first, std::uint64_t end) {
  ProofTally tally;
  for (std::uint64_t i = first; i < end; ++i) {
    Rng rng(i * 0x9E3779B97F4A7C15ull + 0x5EED);
    const int biased = rng.between(1, kExtendedMaxExponent);
    std::uint64_t sig = 0;
    if (rng.coin()) {
      const int k = rng.between(1, 40);
      const auto magnitude = static_cast<std::int64_t>((rng.next() >> (64 - k)) & ~std::uint64_t{1});
      const std::int64_t c = rng.coin() ? -magnitude : magnitude;
      sig = halfwayRootSignificand(((biased - kExtendedBias) & 1) != 0, c);
    }
    if (sig == 0) sig = significand(rng);
    const ExtendedBits a{false, static_cast<std::uint16_t>(biased), sig};
    ++tally.inputs;
    const ExtendedBits integer = soft::detail::squareRootOnIntegers<soft::wide::Default>(a);
    const ExtendedBits own = sqrt(Extended::fromBits(a)).bits();
    const ExtendedBits machine = soft::detail::squareRootOnDoubleUnit(a);
    const ExtendedBits soft = sqrt(soft::Extended::fromBits(a)).bits();
    const bool decided = machine.significand != 0;
    if (decided) ++tally.inDomain;
    if (integer == own && soft == own && (!decided || machine == own)) continue;
    std::ostringstream what;
    what << "case " << std::dec << i << ": " << describe(a) << ": double unit " << describe(machine) << ", sqrt "
         << describe(soft) << ", integer path " << describe(integer) << ", the build's backend " << describe(own);
    if (tally.mismatches++ == 0) tally.firstMismatch = what.str();
  }
  return tally;
}

ProofTally proveThreeHalvesPowers(std::uint64_t first, std::uint64_t end) {
  ProofTally tally;
  soft::clearFaultRecord();
  for (std::uint64_t i = first; i < end; ++i) {
    Rng rng(i * 0x9E3779B97F4A7C15ull + 0x3A2F);
    const Operands in = threeHalvesPowersOperands(rng);
    const double a = std::bit_cast<double>(in.a.significand), k = std::bit_cast<double>(in.b.significand);
    ++tally.inputs;
    const ThreeHalvesPowers decided = soft::Extended::threeHalvesPowers(a, k);
    if (!decided.decided) continue;
    ++tally.inDomain;
    const ThreeHalvesPowers unchecked = soft::UncheckedExtended::threeHalvesPowers(a, k);
    // A decided pair whose evaluations fault breaks the contract: a
    // mismatch, the evaluations shown as zeros.
    ThreeHalvesPowers own{}, portable{};
    try {
      own = threeHalvesEvaluations<Extended>(a, k);
      portable = threeHalvesEvaluations<soft::BasicExtended<soft::wide::Portable>>(a, k);
    } catch (const Failure&) {
      own = ThreeHalvesPowers{};
    }
    const auto same = [](const ThreeHalvesPowers& x, const ThreeHalvesPowers& y) {
      return x.decided && y.decided && bitsOf(x.power) == bitsOf(y.power) && bitsOf(x.quotient) == bitsOf(y.quotient);
    };
    if (same(decided, own) && same(portable, own) && same(unchecked, own) && soft::recordedFaults() == 0) continue;
    std::ostringstream what;
    what << "case " << i << std::hexfloat << ": a " << a << ", k " << k << ": decided " << decided.power << ", "
         << decided.quotient << "; the build's backend " << own.power << ", " << own.quotient << "; portable "
         << portable.power << ", " << portable.quotient << "; record " << static_cast<int>(soft::recordedFaults());
    if (tally.mismatches++ == 0) tally.firstMismatch = what.str();
    soft::clearFaultRecord();
  }
  return tally;
}

}  // namespace orbitrax::support
