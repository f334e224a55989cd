// Proofs that the conversion's unchecked paths give exactly what the checked
// paths give. Each runs inputs through both and compares outcomes in full;
// tests/proofs/prove_unchecked_lines.cpp runs them at length, the suite runs
// slices (tests/conversion/test_unchecked_paths.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/whole_number_proofs.hpp"

namespace orbitrax::support {

// convertLine against convertLineChecked on `lines`, in order, each path with
// its own record and working values carried from line to line (as a run
// carries them, memo included). Outcome compared: the 101 encoded bytes of a
// converted line; for a failing one its kind, values.step, and the column
// and words of describeLineFailure. inDomain counts the lines that
// converted.
ProofTally proveLinePaths(const std::vector<std::string>& lines);

// `count` lines from `seed` (a fixed sequence): fixture lines with a few
// bytes changed, with a numeric field replaced by a text chosen to fault or
// to sit at a boundary (huge and tiny exponents, the single and double
// ranges, zero, negative values, months and years outside the calendar's
// usual range), cut short, or made of random bytes. Most of them still
// convert, many fail, at every field and derivation step.
std::vector<std::string> mutatedLines(const std::vector<std::string>& fixture, std::size_t count,
                                      std::uint64_t seed);

// parseNumericFieldUnchecked against parseNumericField for every m in
// [firstM, lastM] with k digits after the point (0 <= k <= 9), as the text
// of m's digits with the point before the last k of them ("0.0012" for m 12,
// k 4; no point for k 0), and, for odd m, with a leading minus sign.
// Outcome: the value's bits. inDomain counts the texts that the short or
// the guarded decimal quotient reads (numeric_text.hpp; the guarded one
// leaves a few of them to the scaling).
ProofTally proveShortDecimals(std::uint64_t firstM, std::uint64_t lastM, int k);

}  // namespace orbitrax::support
