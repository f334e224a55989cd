// Running a proof of the test support (support/whole_number_proofs.hpp,
// support/line_path_proofs.hpp) over a long range on many threads, and
// printing its tally, for the proof tools of bench/.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "support/whole_number_proofs.hpp"

namespace orbitrax::support {

// Runs proof(first, last) over [first, last] cut into pieces, on `threads`
// threads, and adds up the tallies.
inline ProofTally inPieces(std::int64_t first, std::int64_t last, unsigned threads,
                           const std::function<ProofTally(std::int64_t, std::int64_t)>& proof) {
  const std::int64_t pieces = std::int64_t{threads} * 16;
  const std::int64_t span = (last - first + pieces) / pieces;
  std::mutex lock;
  ProofTally total;
  std::int64_t next = first;
  auto worker = [&] {
    for (;;) {
      std::int64_t from;
      {
        const std::lock_guard<std::mutex> hold(lock);
        if (next > last) return;
        from = next;
        next = std::min(last, from + span - 1) + 1;
      }
      const ProofTally t = proof(from, std::min(last, from + span - 1));
      const std::lock_guard<std::mutex> hold(lock);
      total.add(t);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  return total;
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
