// The per-line conversion timed by a plain loop, for builds without Google
// Benchmark: the WebAssembly module under Node (bench/wasm_timing.sh builds
// it with emscripten) and, for the comparison, the native builds, where it
// is built beside bench_convert from the same source.
//
//   bench_line_timing [LIST] [ROUNDS]
//
// Over the lines of LIST (default the real orbit list of tests/fixtures)
// that convert, cycling through them as BM_ConvertLine does, each part is
// timed for ROUNDS rounds (default 9) of at least 0.3 s each, the parts
// taking turns round by round; it prints the median and the fastest round
// in ns a line:
//   convertLine   every field of the record from the line (BM_ConvertLine)
//   fields        the unchecked field reading alone, memo carried
//   derivation    deriveOrbitUnchecked alone, over the fields read before
// and a digest (FNV-1a, 64 bits) of the 101 bytes of every record of one
// pass, which is the same on every build that converts alike.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.hpp"
#include "conversion/arithmetic_backend.hpp"
#include "conversion/asteroid_fields.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_values.hpp"
#include "conversion/orbit_derivation.hpp"
#include "list_lines.hpp"
#include "recordfile/orbit_record.hpp"

namespace {

struct ReadLine {
  orbitrax::OrbitRecord record;
  orbitrax::LineValues values;
};

// What the loops leave, so that no result is dropped as unused.
volatile std::uint64_t sink;

std::uint64_t bitsOf(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// The part `step` over line after line, the lines cycled, for at least
// `seconds`: ns a line.
template <class Step>
double timeRound(std::size_t lines, double seconds, Step step) {
  using Clock = std::chrono::steady_clock;
  std::uint64_t done = 0, seen = 0;
  std::size_t k = 0;
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  do {
    for (int i = 0; i < 4096; ++i) {
      seen ^= step(k);
      if (++k == lines) k = 0;
    }
    done += 4096;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  sink = sink ^ seen;
  return elapsed * 1e9 / static_cast<double>(done);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : std::string(ORBITRAX_FIXTURES) + "/asteroids.txt";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
  std::ifstream in(path, std::ios::binary);
  if (!in || rounds < 1) {
    std::fprintf(stderr, "usage: bench_line_timing [LIST] [ROUNDS]; cannot read %s\n", path.c_str());
    return 2;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  // The lines that convert, their fields, and the digest of their records.
  std::vector<std::string_view> lines;
  std::vector<ReadLine> read;
  std::uint64_t digest = 0xCBF29CE484222325u;
  {
    orbitrax::OrbitRecord record;
    orbitrax::LineValues values;
    orbitrax::EncodedRecord bytes{};
    for (const std::string_view line : orbitrax::bench::listLines(text)) {
      try {
        orbitrax::convertLine(line, record, values);
      } catch (const orbitrax::Failure&) {
        continue;
      }
      orbitrax::encodeRecord(record, bytes);
      for (const std::uint8_t b : bytes) digest = (digest ^ b) * 0x100000001B3u;
      lines.push_back(line);
      read.emplace_back();
      orbitrax::readAsteroidFields(line, read.back().record, read.back().values);
    }
  }
  if (lines.empty()) {
    std::fprintf(stderr, "bench_line_timing: no line of %s converts\n", path.c_str());
    return 1;
  }

  orbitrax::OrbitRecord record;
  orbitrax::LineValues values;
  const auto convert = [&](std::size_t k) {
    orbitrax::convertLine(lines[k], record, values);
    return bitsOf(record.perihelionDay) ^ bitsOf(record.periodYears);
  };
  const auto fields = [&](std::size_t k) {
    orbitrax::readAsteroidFieldsUnchecked(lines[k], record, values);
    return bitsOf(values.semiMajorAxis) ^ bitsOf(record.eccentricity);
  };
  const auto derive = [&](std::size_t k) {
    orbitrax::deriveOrbitUnchecked(read[k].values, read[k].record);
    return bitsOf(read[k].record.perihelionDay) ^ bitsOf(read[k].record.periodYears);
  };

  constexpr int kParts = 3;
  const char* const names[kParts] = {"convertLine", "fields", "derivation"};
  std::vector<double> times[kParts];
  for (int r = 0; r < rounds; ++r) {
    times[0].push_back(timeRound(lines.size(), 0.3, convert));
    times[1].push_back(timeRound(lines.size(), 0.3, fields));
    times[2].push_back(timeRound(lines.size(), 0.3, derive));
  }

  std::printf("backend %s, %zu lines of %s, %d rounds\n", std::string(orbitrax::kArithmeticBackend).c_str(),
              lines.size(), path.c_str(), rounds);
  for (int p = 0; p < kParts; ++p) {
    std::vector<double>& t = times[p];
    std::sort(t.begin(), t.end());
    std::printf("%-12s median %8.1f ns a line, fastest %8.1f\n", names[p], t[t.size() / 2], t.front());
  }
  std::printf("digest %016llx\n", static_cast<unsigned long long>(digest));
  return 0;
}
