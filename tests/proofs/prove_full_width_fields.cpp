// The full-width field parse proven to give what the field parse, unchecked
// and checked, gives on every text it reads as words
// (tests/support/full_width_proof.hpp), for the field widths 8 and 9:
// all 180,000,000 and 1,900,000,000 such texts.
// (The suite runs the widths 2 to 6 whole and slices of these two.)
//
//   orbitrax_prove_full_width_fields [--threads N] [--every S] [8] [9]
//
// With no width, both. --every S runs one block in S of the texts (the
// first and last blocks always; proof_runner.hpp). Prints each width's tally and time; exits with 1 when
// any text gave other bits (the first one is shown).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "proof_runner.hpp"
#include "support/full_width_proof.hpp"

namespace {

using orbitrax::support::fullWidthTextCount;
using orbitrax::support::inPieces;
using orbitrax::support::proveFullWidthField;
using orbitrax::support::ProofTally;

template <std::size_t width>
ProofTally proveWidth(unsigned threads, std::int64_t every) {
  return inPieces(
      0, fullWidthTextCount<width>() - 1, threads,
      [](std::int64_t from, std::int64_t to) { return proveFullWidthField<width>(from, to); }, every);
}

}  // namespace

int main(int argc, char** argv) {
  orbitrax::support::ProofCommandLine command;
  if (!orbitrax::support::readProofCommandLine(
          argc, argv, "usage: orbitrax_prove_full_width_fields [--threads N] [--every S] [8] [9]", {"8", "9"}, command))
    return 2;
  const unsigned threads = command.threads;
  const std::int64_t every = command.every;
  bool ok = true;
  for (const std::string& part : command.parts) {
    const int width = part == "8" ? 8 : 9;
    const auto start = std::chrono::steady_clock::now();
    const ProofTally t = width == 8 ? proveWidth<8>(threads, every) : proveWidth<9>(threads, every);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    ok = orbitrax::support::report(width == 8 ? "width8" : "width9", t, seconds.count()) && ok;
  }
  return ok ? 0 : 1;
}
