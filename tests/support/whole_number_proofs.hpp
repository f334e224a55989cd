// Proofs that the whole-number paths of the Julian Day conversions, and the
// bit-pattern readings they rest on, give exactly what the stepwise paths
// give: every input of a range through both, outcome against outcome (bit
// patterns, failure kinds). tests/proofs/prove_whole_days.cpp runs them over
// the whole of each domain; tests/conversion/test_whole_number_paths.cpp
// runs slices of the same ranges in the suite.
//
// Each proof tallies its inputs, how many of them the fast path took (so a
// proof that never reached the path shows), and the mismatches with the
// first one described.
#pragma once

#include <cstdint>
#include <string>

namespace orbitrax::support {

struct ProofTally {
  std::uint64_t inputs = 0;
  std::uint64_t inDomain = 0;  // inputs the path under proof took
  std::uint64_t mismatches = 0;
  std::string firstMismatch;

  void add(const ProofTally& other);
};

// dateFromJulianDay and dateFromJulianDayUnchecked against
// dateFromJulianDayStepwise for every whole day number Z in [firstZ, lastZ]
// (|Z| <= 2^25): the Julian Days whose T is Z exactly, one step of T below
// and above it, Z + 0.375, Z - 0.375 and the last double before Z + 1.
// Outcome: the failure kind, or wholeDay, the hours' bits, month and year;
// the unchecked call must also leave the fault record empty where the
// stepwise one does not fail.
ProofTally proveDateFromJulianDay(std::int64_t firstZ, std::int64_t lastZ);

// julianDayFromDate against julianDayFromDateStepwise for every whole year in
// [firstYear, lastYear] and every whole month in [firstMonth, lastMonth], each
// with the days that matter: the largest single below 10000 and its negative
// (G is monotone in the day, so these two decide the calendar switch for
// every day between them), 10000 itself (outside the domain), +0, -0, the
// smallest subnormal, 1, 31.75 and -17.5. Outcome: the result's bits.
ProofTally proveJulianDayFromDate(std::int32_t firstYear, std::int32_t lastYear, std::int32_t firstMonth,
                                  std::int32_t lastMonth);

// wholeValueOf against Extended's trunc and comparisons for every single
// whose bit pattern lies in [firstBits, endBits) (endBits up to 2^32).
ProofTally proveWholeValueOf(std::uint64_t firstBits, std::uint64_t endBits);

// truncatedInteger, checked and unchecked, against Extended's trunc for
// doubles of both signs and of every exponent field in [firstExponent,
// lastExponent] (0..2047): the significands 0, 1, the top bit, all ones, and
// `samplesPerBinade` random ones (from `seed`, a fixed sequence), half of
// them whole or one unit off a whole number. Outcome: trunc(x) where
// |x| < 2^63, INT64_MIN for every other x. inDomain counts the x below
// 2^63 in magnitude.
ProofTally proveTruncatedInteger(unsigned firstExponent, unsigned lastExponent, unsigned samplesPerBinade,
                                 std::uint64_t seed);

}  // namespace orbitrax::support
