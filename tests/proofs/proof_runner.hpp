// Running a proof of the test support (support/whole_number_proofs.hpp,
// support/line_path_proofs.hpp, support/full_width_proof.hpp) over a long
// range on many threads, and printing its tally, for the proof tools of
// tests/proofs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/whole_number_proofs.hpp"

namespace orbitrax::support {

// The blocks a range is cut into (fewer for a range of fewer inputs): small
// enough that the threads stay busy to the end, large enough that a block
// costs far more than taking it.
inline constexpr std::int64_t kProofBlocks = 4096;

// Runs proof(from, to) over [first, last] cut into blocks, on `threads`
// threads, and adds up the tallies. With every = S > 1 only one block in S
// runs: blocks 0, S, 2S, ... and the last one, so that a proof at a
// fraction of its size still reaches both ends of its domain and samples
// the rest evenly. Requires first <= last and every >= 1.
inline ProofTally inPieces(std::int64_t first, std::int64_t last, unsigned threads,
                           const std::function<ProofTally(std::int64_t, std::int64_t)>& proof,
                           std::int64_t every = 1) {
  const std::int64_t size = last - first + 1;
  const std::int64_t blocks = std::min(size, kProofBlocks);
  std::vector<std::int64_t> chosen;
  for (std::int64_t b = 0; b < blocks; ++b)
    if (b % every == 0 || b == blocks - 1) chosen.push_back(b);
  std::mutex lock;
  ProofTally total;
  std::size_t next = 0;
  auto worker = [&] {
    for (;;) {
      std::int64_t block;
      {
        const std::lock_guard<std::mutex> hold(lock);
        if (next == chosen.size()) return;
        block = chosen[next++];
      }
      // Block b covers [first + size * b / blocks, first + size * (b + 1) / blocks);
      // size * blocks stays far below 2^63 for every range of the proofs.
      const std::int64_t from = first + size * block / blocks;
      const std::int64_t end = first + size * (block + 1) / blocks;
      const ProofTally t = proof(from, end - 1);
      const std::lock_guard<std::mutex> hold(lock);
      total.add(t);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  return total;
}

// The command line of a proof tool: --threads N (default: every
// processor), --every S (proof_runner's blocks; default 1, all of them),
// the tool's own options of one number each, and the names of the parts to
// run, in order (all of them, in the order given, when none is named).
struct ProofCommandLine {
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::int64_t every = 1;
  std::vector<std::string> parts;
};

// readProofCommandLine: the words of argv.
//
// Given:    partNames      the tool's parts
//           numbers        its options of one number each (at least 1), and
//                          where each one's value goes
// Returns:  true with out set; false, after printing usage to standard
//           error, for a word that is none of these or an option without
//           its number.
inline bool readProofCommandLine(int argc, char** argv, const char* usage,
                                 std::initializer_list<std::string_view> partNames, ProofCommandLine& out,
                                 std::initializer_list<std::pair<std::string_view, std::int64_t*>> numbers = {}) {
  auto number = [&](int& i) { return std::max<std::int64_t>(1, std::atoll(argv[++i])); };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasNumber = i + 1 < argc;
    bool known = false;
    if (arg == "--threads" && hasNumber) {
      out.threads = static_cast<unsigned>(number(i));
      known = true;
    } else if (arg == "--every" && hasNumber) {
      out.every = number(i);
      known = true;
    }
    for (const auto& [name, value] : numbers)
      if (!known && arg == name && hasNumber) {
        *value = number(i);
        known = true;
      }
    for (const std::string_view part : partNames)
      if (!known && arg == part) {
        out.parts.emplace_back(arg);
        known = true;
      }
    if (!known) {
      std::fprintf(stderr, "%s\n", usage);
      return false;
    }
  }
  if (out.parts.empty())
    for (const std::string_view part : partNames) out.parts.emplace_back(part);
  return true;
}

inline bool report(const char* part, const ProofTally& t, double seconds) {
  std::printf("%-6s %14llu inputs, %14llu on the path, %llu mismatches, %.1f s\n", part,
              static_cast<unsigned long long>(t.inputs), static_cast<unsigned long long>(t.inDomain),
              static_cast<unsigned long long>(t.mismatches), seconds);
  if (t.mismatches != 0) std::printf("       first: %s\n", t.firstMismatch.c_str());
  if (t.inDomain == 0) std::printf("       the path was never taken\n");
  std::fflush(stdout);
  return t.mismatches == 0 && t.inDomain != 0;
}

}  // namespace orbitrax::support
