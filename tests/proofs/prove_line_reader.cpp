// The long differential run of the line reader against the byte-at-a-time
// reader of its contract (support/line_reader_differential.hpp): random inputs biased
// toward the line lengths and line ends that break a reader, each read
// through a random script of chunk size, short reads, kept buffer and read
// error, both readers call by call.
//
//   orbitrax_prove_line_reader [--bytes N] [--threads T] [--seed S]
//
// N is the total of input bytes to read (default 200,000,000), cut into
// inputs of up to 200 KiB; T threads (default: the processors). Prints the
// tally and the first mismatch; exits with 0 when there was none.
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

#include "support/line_reader_differential.hpp"

namespace {

struct Tally {
  std::uint64_t inputs = 0;
  std::uint64_t bytes = 0;
  std::uint64_t dataBytes = 0;  // those before a 0x1A
  std::uint64_t lines = 0;
  std::uint64_t calls = 0;
  std::uint64_t readErrors = 0;
  std::uint64_t mismatches = 0;
  std::string first;
};

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t total = 200'000'000;
  unsigned threads = std::thread::hardware_concurrency();
  std::uint64_t seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--bytes") == 0) total = std::strtoull(argv[i + 1], nullptr, 10);
    else if (std::strcmp(argv[i], "--threads") == 0) threads = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
    else {
      std::fprintf(stderr, "usage: orbitrax_prove_line_reader [--bytes N] [--threads T] [--seed S]\n");
      return 2;
    }
  }
  if (threads == 0) threads = 1;
  const auto start = std::chrono::steady_clock::now();
  // Inputs are numbered; input k is made from seed and k alone, so a
  // mismatch is reproduced by its number whatever the threads.
  std::atomic<std::uint64_t> next{0};
  std::atomic<std::uint64_t> done{0};
  std::mutex lock;
  Tally sum;
  auto worker = [&] {
    Tally t;
    while (done.load(std::memory_order_relaxed) < total) {
      const std::uint64_t k = next.fetch_add(1);
      orbitrax::support::DifferentialRandom random(seed * 0x9E3779B97F4A7C15ULL + k);
      const std::size_t shape = random.below(10);
      const std::size_t size = shape == 0 ? random.below(200'000) : shape < 4 ? random.below(20'000) : random.below(3'000);
      const std::string input = orbitrax::support::biasedReaderInput(random, size);
      const auto script = orbitrax::support::biasedReadScript(random, input.size());
      const auto outcome = orbitrax::support::compareLineReaders(input, script);
      ++t.inputs;
      t.bytes += input.size();
      t.dataBytes += input.find('\x1A') == std::string::npos ? input.size() : input.find('\x1A');
      t.lines += outcome.lines;
      t.calls += outcome.calls;
      t.readErrors += outcome.failed ? 1 : 0;
      if (!outcome.mismatch.empty()) {
        if (t.mismatches++ == 0) t.first = "input " + std::to_string(k) + ": " + outcome.mismatch;
      }
      done.fetch_add(input.size(), std::memory_order_relaxed);
    }
    const std::lock_guard<std::mutex> hold(lock);
    sum.inputs += t.inputs;
    sum.bytes += t.bytes;
    sum.dataBytes += t.dataBytes;
    sum.lines += t.lines;
    sum.calls += t.calls;
    sum.readErrors += t.readErrors;
    if (t.mismatches != 0 && sum.mismatches == 0) sum.first = t.first;
    sum.mismatches += t.mismatches;
  };
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu inputs, %llu bytes (%llu before a 0x1A), %llu lines, %llu calls, %llu ended by a read error, %llu mismatches, %.1f s\n",
              static_cast<unsigned long long>(sum.inputs), static_cast<unsigned long long>(sum.bytes),
              static_cast<unsigned long long>(sum.dataBytes),
              static_cast<unsigned long long>(sum.lines), static_cast<unsigned long long>(sum.calls),
              static_cast<unsigned long long>(sum.readErrors), static_cast<unsigned long long>(sum.mismatches),
              seconds);
  if (sum.mismatches != 0) std::printf("first: %s\n", sum.first.c_str());
  return sum.mismatches == 0 && sum.lines != 0 ? 0 : 1;
}
