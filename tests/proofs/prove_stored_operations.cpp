// The software backend's stored operations proven to give the bits of the
// evaluations they stand for, over the whole of the domains where they take
// a shorter way, and its square root on the double unit over a long run
// (tests/support/stored_operation_proofs.hpp says what each proof
// compares):
//
//   dayWithHours  every single from +0 to just above 24 that is a multiple
//                 of 2^-28, with every whole day from -1 to 32
//   squareRoot    10^9 positive normal values, half of them next to a
//                 midpoint of the root's grid
//   threeHalvesPowers
//                 10^9 pairs of a semi-major axis (anywhere in the
//                 domain, most of them of real orbits) and a constant
//
//   orbitrax_prove_stored_operations [--threads N] [--every S] [PART...]
//
// With no PART, every part. --every S runs one block in S (its first and
// last blocks always; proof_runner.hpp). Prints each part's tally and time;
// exits with 1 when any input gave a different outcome (the first one is
// shown) or a part never reached the shorter way it proves.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "proof_runner.hpp"
#include "support/stored_operation_proofs.hpp"

int main(int argc, char** argv) {
  orbitrax::support::ProofCommandLine command;
  if (!orbitrax::support::readProofCommandLine(
          argc, argv, "usage: orbitrax_prove_stored_operations [--threads N] [--every S] [dayWithHours] [squareRoot] "
          "[threeHalvesPowers]",
          {"dayWithHours", "squareRoot", "threeHalvesPowers"}, command))
    return 2;
  bool ok = true;
  for (const std::string& part : command.parts) {
    const auto start = std::chrono::steady_clock::now();
    const orbitrax::support::ProofTally t =
        part == "dayWithHours"
            // The singles from +0 to 16 patterns above 24.0f (0x41C00000).
            ? orbitrax::support::inPieces(
                  0, 0x41C00000 + 16, command.threads,
                  [](std::int64_t from, std::int64_t to) {
                    return orbitrax::support::proveDayWithHours(static_cast<std::uint64_t>(from),
                                                                static_cast<std::uint64_t>(to) + 1);
                  },
                  command.every)
        : part == "squareRoot"
            ? orbitrax::support::inPieces(
                  0, 1000000000 - 1, command.threads,
                  [](std::int64_t from, std::int64_t to) {
                    return orbitrax::support::proveSquareRootOnDoubleUnit(static_cast<std::uint64_t>(from),
                                                                          static_cast<std::uint64_t>(to) + 1);
                  },
                  command.every)
            : orbitrax::support::inPieces(
                  0, 1000000000 - 1, command.threads,
                  [](std::int64_t from, std::int64_t to) {
                    return orbitrax::support::proveThreeHalvesPowers(static_cast<std::uint64_t>(from),
                                                                     static_cast<std::uint64_t>(to) + 1);
                  },
                  command.every);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ok = orbitrax::support::report(part.c_str(), t, seconds) && ok;
  }
  return ok ? 0 : 1;
}
