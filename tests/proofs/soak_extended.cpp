// Long run of the differential check of the software backend against the
// x87 unit: COUNT cases of every operation (the cases of the differential
// test, tests/support/extended_cases.hpp, from index 0 on), spread over
// threads. Prints, per operation, the cases run, how many raised a fault
// (on both sides alike; for an unchecked operation, how many its checked
// twin raised, which the record must show), how many mismatched (or, for an
// unchecked operation, disagreed with the checked twin on the x87 unit),
// and the first mismatches in full, so that any of them can be replayed
// with its seed and index.
//
//   soak_extended [--seed S] [--count N] [--threads T] [--portable] [OPERATION...]
//
// --portable checks soft::BasicExtended<wide::Portable> (64-bit integers
// only) instead of the compiler's wide arithmetic. Exit status 1 when
// anything mismatched.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conversion/extended_soft.hpp"
#include "conversion/extended_x87.hpp"
#include "support/extended_cases.hpp"

namespace {

using namespace orbitrax::support;

struct Totals {
  std::atomic<std::uint64_t> faults{0};
  std::atomic<std::uint64_t> mismatches{0};
};

std::mutex printLock;

template <class Soft>
void runRange(Operation op, std::uint64_t seed, std::uint64_t begin, std::uint64_t end, Totals& totals) {
  orbitrax::establishX87ControlWord();  // this thread's x87 control word
  std::uint64_t faults = 0, mismatches = 0;
  for (std::uint64_t i = begin; i < end; ++i) {
    const Operands in = operands(op, seed, i);
    const Outcome oracle = evaluate<orbitrax::x87::Extended>(op, in);
    const Outcome soft = evaluate<Soft>(op, in);
    faults += oracle.faulted ? 1u : 0u;
    if (soft == oracle && oracle.agrees) continue;
    if (++mismatches <= 5) {
      const std::lock_guard<std::mutex> lock(printLock);
      std::printf("MISMATCH %s seed %llu index %llu: a %s b %s\n  x87  %s\n  soft %s\n",
                  kOperationNames[static_cast<int>(op)], static_cast<unsigned long long>(seed),
                  static_cast<unsigned long long>(i), describe(in.a).c_str(), describe(in.b).c_str(),
                  describe(oracle).c_str(), describe(soft).c_str());
    }
  }
  totals.faults += faults;
  totals.mismatches += mismatches;
}

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: soak_extended [--seed S] [--count N] [--threads T] [--portable] [OPERATION...]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 1;
  std::uint64_t count = 100'000'000;
  unsigned threads = std::thread::hardware_concurrency();
  bool portable = false;
  std::vector<Operation> ops;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 0);
    } else if (arg == "--count" && i + 1 < argc) {
      count = static_cast<std::uint64_t>(std::strtod(argv[++i], nullptr));
    } else if (arg == "--threads" && i + 1 < argc) {
      threads = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 0));
    } else if (arg == "--portable") {
      portable = true;
    } else {
      int found = -1;
      for (int k = 0; k < kOperationCount; ++k) {
        if (arg == kOperationNames[k]) found = k;
      }
      if (found < 0) usage();
      ops.push_back(static_cast<Operation>(found));
    }
  }
  if (threads == 0) threads = 1;
  if (ops.empty()) {
    for (int k = 0; k < kOperationCount; ++k) ops.push_back(static_cast<Operation>(k));
  }

  std::printf("seed %llu, %llu cases per operation, %u threads, %s wide arithmetic\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(count), threads,
              portable ? "portable" : "default");
  std::printf("%-18s %14s %14s %12s %10s\n", "operation", "cases", "faults", "mismatches", "seconds");
  std::uint64_t allMismatches = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const Operation op : ops) {
    Totals totals;
    const auto opStart = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      const std::uint64_t begin = count * t / threads, end = count * (t + 1) / threads;
      workers.emplace_back([&, begin, end] {
        if (portable) {
          runRange<orbitrax::soft::BasicExtended<orbitrax::soft::wide::Portable>>(op, seed, begin, end, totals);
        } else {
          runRange<orbitrax::soft::Extended>(op, seed, begin, end, totals);
        }
      });
    }
    for (auto& w : workers) w.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opStart).count();
    std::printf("%-18s %14llu %14llu %12llu %10.1f\n", kOperationNames[static_cast<int>(op)],
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(totals.faults.load()),
                static_cast<unsigned long long>(totals.mismatches.load()), seconds);
    std::fflush(stdout);
    allMismatches += totals.mismatches;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("total %llu mismatches in %.1f s\n", static_cast<unsigned long long>(allMismatches), seconds);
  return allMismatches == 0 ? 0 : 1;
}
