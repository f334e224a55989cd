// The whole-number paths of the Julian Day conversions proven identical to
// the checked paths over the whole of their domains, by brute force
// (tests/support/whole_number_proofs.hpp says what each proof runs):
//
//   days    every whole day number Z with |Z| <= 2^24 + 16 (the domain
//           |julianDay| < 2^24 and a margin outside), six Julian Days each
//   dates   every whole year with |year| <= 65536 + 16 and every whole month
//           with |month| <= 99 + 2, nine days each
//   whole   wholeValueOf on every one of the 2^32 singles
//   trunc   truncatedInteger (the Julian Day paths' trunc of a double) on
//           every exponent of both signs, 100,000 significands each
//
//   orbitrax_prove_whole_days [--threads N] [--every S] [PART...]
//
// With no PART, all four. --every S runs one block in S of each domain (its
// first and last blocks always; proof_runner.hpp), for a shorter run that
// still reaches both ends: the suite's proofs test preset runs it so. Prints
// each part's tally and time; exits with 1 when any input gave a different
// outcome (the first one is shown) or a part never reached the path it
// proves.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "proof_runner.hpp"
#include "support/whole_number_proofs.hpp"

namespace {

using orbitrax::support::ProofTally;
using orbitrax::support::inPieces;
using orbitrax::support::report;

}  // namespace

int main(int argc, char** argv) {
  orbitrax::support::ProofCommandLine command;
  if (!orbitrax::support::readProofCommandLine(
          argc, argv, "usage: orbitrax_prove_whole_days [--threads N] [--every S] [days] [dates] [whole] [trunc]",
          {"days", "dates", "whole", "trunc"}, command))
    return 2;
  const unsigned threads = command.threads;
  const std::int64_t every = command.every;
  const std::vector<std::string>& parts = command.parts;

  bool ok = true;
  for (const std::string& part : parts) {
    const auto start = std::chrono::steady_clock::now();
    ProofTally t;
    if (part == "days") {
      constexpr std::int64_t kEdge = (std::int64_t{1} << 24) + 16;
      t = inPieces(-kEdge, kEdge, threads, orbitrax::support::proveDateFromJulianDay, every);
    } else if (part == "dates") {
      t = inPieces(-65536 - 16, 65536 + 16, threads, [](std::int64_t from, std::int64_t to) {
        return orbitrax::support::proveJulianDayFromDate(static_cast<std::int32_t>(from),
                                                         static_cast<std::int32_t>(to), -101, 101);
      }, every);
    } else if (part == "whole") {
      t = inPieces(0, 0xFFFF'FFFF, threads, [](std::int64_t from, std::int64_t to) {
        return orbitrax::support::proveWholeValueOf(static_cast<std::uint64_t>(from),
                                                    static_cast<std::uint64_t>(to) + 1);
      }, every);
    } else {
      t = inPieces(0, 2047, threads, [](std::int64_t from, std::int64_t to) {
        return orbitrax::support::proveTruncatedInteger(static_cast<unsigned>(from), static_cast<unsigned>(to),
                                                        100000, 0x5EED0000u + static_cast<std::uint64_t>(from));
      }, every);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ok = report(part.c_str(), t, seconds) && ok;
  }
  return ok ? 0 : 1;
}
