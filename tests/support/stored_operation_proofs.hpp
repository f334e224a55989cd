// Proofs that the software backend's stored operations give the bits of
// the evaluations they stand for (extended.hpp), where they take a shorter
// way than those evaluations: every input of a range through both, the
// shorter way in soft::Extended, checked and unchecked, against the
// evaluation in the build's own backend (the x87 unit on x86-64, else the
// software backend's extended operations). tests/proofs/
// prove_stored_operations.cpp runs them over the whole of their domains;
// tests/conversion/test_double_operations.cpp runs slices in the suite.
#pragma once

#include <cstdint>

#include "support/whole_number_proofs.hpp"

namespace orbitrax::support {

// dayWithHours for the whole days -1 to 32 and every hours that its
// shorter way may take (extended_soft_stored.hpp: a multiple of 2^-28 in
// [0, 24]) among the singles whose bit patterns lie in [firstBits,
// endBits) (endBits up to 2^32; the other singles take the evaluation
// itself). Outcome: the result's bits, and an empty fault record after the
// unchecked call. inDomain counts the pairs the shorter way took.
ProofTally proveDayWithHours(std::uint64_t firstBits, std::uint64_t endBits);

}  // namespace orbitrax::support
