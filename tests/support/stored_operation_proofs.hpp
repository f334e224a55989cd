// Proofs that the software backend's stored operations give the bits of
// the evaluations they stand for (extended.hpp), and its square root the
// bits of its integer path, where they take a shorter way on the machine's
// double unit: every input of a range through both, the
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

// The square root on the double unit (squareRootOnDoubleUnit) for the
// cases first to end - 1 of a fixed sequence of positive normal values:
// half of them roots next to a midpoint of their grid (within 2^-64 to
// 2^-24 of it: support::halfwayRootSignificand), half significands of the
// hard shapes (support::significand), each with an exponent of either
// parity. Where it decides, its root against the integer path's and the
// build's own backend's sqrt (the x87 unit on x86-64); sqrt of the
// software backend against both everywhere. inDomain counts the roots it
// decided.
ProofTally proveSquareRootOnDoubleUnit(std::uint64_t first, std::uint64_t end);

// threeHalvesPowers of the software backend for the cases first to end - 1
// of the differential cases of its operation (support::
// threeHalvesPowersOperands, seed 0x3A2F): where it decides, its pair
// against the evaluations in the build's own backend (the x87 unit on
// x86-64) and in the software backend's portable policy, and the unchecked
// twin's pair and empty record against it. inDomain counts the pairs it
// decided.
ProofTally proveThreeHalvesPowers(std::uint64_t first, std::uint64_t end);

}  // namespace orbitrax::support
