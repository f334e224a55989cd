// The conversion's unchecked paths proven to give what the checked paths
// give (tests/support/line_path_proofs.hpp says what each proof compares):
//
//   fixture  convertLine against convertLineChecked on every line of the
//            fixture list, in order
//   lines    the same on mutated and random lines (--lines N, 10,000,000 by
//            default), in runs of 100,000 carried lines, each run from a
//            seed of its own
//   short    the short decimal quotient against the parse it replaces: every
//            m below 10^9 + 10^6 (the last 10^6 outside its domain) with each
//            k from 0 to 4 digits after the point
//   guarded  the guarded decimal quotient, the same way, with each k from 5
//            to 8
//
//   orbitrax_prove_unchecked_lines [--threads N] [--lines N] [--every S] [PART...]
//
// With no PART, all four. --every S runs one block in S of the runs of
// lines and of the mantissas (their first and last blocks always;
// proof_runner.hpp). Prints each part's tally and time; exits with 1
// when any input gave a different outcome (the first one is shown) or a part
// never reached the path it proves.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/numeric_text_unchecked.hpp"
#include "proof_runner.hpp"
#include "support/asteroid_lines.hpp"
#include "support/line_path_proofs.hpp"

namespace {

using orbitrax::support::inPieces;
using orbitrax::support::ProofTally;
using orbitrax::support::report;

constexpr std::int64_t kLinesPerRun = 100000;

}  // namespace

int main(int argc, char** argv) {
  std::int64_t lineCount = 10'000'000;
  orbitrax::support::ProofCommandLine command;
  if (!orbitrax::support::readProofCommandLine(
          argc, argv,
          "usage: orbitrax_prove_unchecked_lines [--threads N] [--lines N] [--every S] [fixture] [lines] [short] "
          "[guarded]",
          {"fixture", "lines", "short", "guarded"}, command, {{"--lines", &lineCount}}))
    return 2;
  const unsigned threads = command.threads;
  const std::int64_t every = command.every;
  const std::vector<std::string>& parts = command.parts;

  const std::vector<std::string> fixture = orbitrax::support::allFixtureLines();
  bool ok = true;
  for (const std::string& part : parts) {
    const auto start = std::chrono::steady_clock::now();
    ProofTally t;
    if (part == "fixture") {
      t = orbitrax::support::proveLinePaths(fixture);
    } else if (part == "lines") {
      const std::int64_t runs = (lineCount + kLinesPerRun - 1) / kLinesPerRun;
      t = inPieces(0, runs - 1, threads, [&](std::int64_t from, std::int64_t to) {
        ProofTally pieces;
        for (std::int64_t run = from; run <= to; ++run)
          pieces.add(orbitrax::support::proveLinePaths(orbitrax::support::mutatedLines(
              fixture, kLinesPerRun, 0x11AE0000u + static_cast<std::uint64_t>(run))));
        return pieces;
      }, every);
    } else {
      const bool shortPart = part == "short";
      const int firstK = shortPart ? 0 : orbitrax::kShortDecimalMaxDecimals + 1;
      const int lastK = shortPart ? orbitrax::kShortDecimalMaxDecimals : orbitrax::kGuardedQuotientMaxDecimals;
      for (int k = firstK; k <= lastK; ++k)
        t.add(inPieces(0, 1'000'000'000 + 1'000'000 - 1, threads, [k](std::int64_t from, std::int64_t to) {
          return orbitrax::support::proveShortDecimals(static_cast<std::uint64_t>(from),
                                                       static_cast<std::uint64_t>(to), k);
        }, every));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ok = report(part.c_str(), t, seconds) && ok;
  }
  return ok ? 0 : 1;
}
