// orbitrax_web_lists DIRECTORY COUNT SEED: writes COUNT lists,
// DIRECTORY/L0001.TXT on, that the web tests convert with orbitrax and with
// orbitrax.mjs to compare the two. The same seed writes the same lists.
// orbitrax_web_lists --numbers COUNT SEED: COUNT lines on standard output,
// each a double's bits and its text, then a single's bits and its text
// (16 and 8 hexadecimal digits, the texts std::to_chars's shortest), for
// the comparison of the module's number texts with this build's.
//
// Each list has 1,000 to 5,000 lines: lines of the fixture list and lines
// changed from them (support::mutatedLines) that still convert, at every
// field's boundaries; now and then an empty line, a line with NUL bytes, a
// line running far past column 127. Its line ends are CR LF, LF, CR or a
// mixture, and the last line may have none. Half of the lists hold one
// line that does not convert, at a random place (a mutated line that
// fails, at any field or derivation step); one in six ends at a Ctrl-Z
// somewhere inside.
#include <bit>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "conversion/line_conversion.hpp"
#include "support/asteroid_lines.hpp"
#include "support/files.hpp"
#include "support/line_path_proofs.hpp"

namespace {

using namespace orbitrax;

bool converts(const std::string& line) {
  OrbitRecord record{};
  LineValues values{};
  try {
    convertLineChecked(line, record, values);
    return true;
  } catch (...) {
    return false;
  }
}

// A line of its own: none of the bytes that end a line or the data.
std::string asOneLine(std::string line) {
  for (char& c : line)
    if (c == '\r' || c == '\n' || c == '\0' || c == '\x1A') c = '#';
  return line;
}

// Random bit patterns, a third of them near the powers of two and ten
// where the shortest text is hardest to find; no NaN.
int printNumbers(long count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  for (long i = 0; i < count; ++i) {
    std::uint64_t d = random();
    std::uint32_t f = static_cast<std::uint32_t>(random());
    if (i % 3 == 0) {
      d = (d & 0xFFF0'0000'0000'0000u) | (d & 3);
      f = (f & 0xFF80'0000u) | (f & 3);
    }
    if ((d & 0x7FF0'0000'0000'0000u) == 0x7FF0'0000'0000'0000u) d &= 0x800F'FFFF'FFFF'FFFFu;
    if ((f & 0x7F80'0000u) == 0x7F80'0000u) f &= 0x807F'FFFFu;
    char dt[32];
    char ft[32];
    const auto dr = std::to_chars(dt, dt + sizeof dt, std::bit_cast<double>(d));
    const auto fr = std::to_chars(ft, ft + sizeof ft, std::bit_cast<float>(f));
    std::printf("%016" PRIx64 " %.*s %08" PRIx32 " %.*s\n", d, static_cast<int>(dr.ptr - dt), dt, f,
                static_cast<int>(fr.ptr - ft), ft);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--numbers")
    return printNumbers(std::atol(argv[2]), std::strtoull(argv[3], nullptr, 10));
  if (argc != 4) {
    std::fprintf(stderr, "usage: orbitrax_web_lists DIRECTORY COUNT SEED | --numbers COUNT SEED\n");
    return 2;
  }
  const std::string directory = argv[1];
  const long count = std::atol(argv[2]);
  const std::uint64_t seed = std::strtoull(argv[3], nullptr, 10);
  const auto fixture = support::allFixtureLines();
  std::vector<std::string> converting;
  std::vector<std::string> failing;
  for (const std::string& line : support::mutatedLines(fixture, 60000, seed)) {
    const std::string one = asOneLine(line);
    (converts(one) ? converting : failing).push_back(one);
  }
  std::mt19937_64 random(seed);
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (long n = 1; n <= count; ++n) {
    const std::size_t lines = 1000 + below(4001);
    const std::size_t ends = below(8);  // 0-4: CR LF, 5: LF, 6: CR, 7: any of them, line by line
    const std::size_t failingAt = below(2) == 0 ? below(lines) : lines;
    const std::size_t ctrlZAt = below(6) == 0 ? below(lines) : lines;
    std::string list;
    for (std::size_t i = 0; i < lines; ++i) {
      if (i == ctrlZAt) list += '\x1A';
      const std::size_t kind = below(100);
      std::string line;
      if (i == failingAt) {
        line = failing[below(failing.size())];
      } else if (kind < 55) {
        line = fixture[below(fixture.size())];
      } else if (kind < 94) {
        line = converting[below(converting.size())];
      } else if (kind < 97) {
        line.clear();
      } else if (kind < 99) {
        line = fixture[below(fixture.size())];
        line.insert(below(line.size() + 1), std::string(1 + below(3), '\0'));
      } else {
        line = fixture[below(fixture.size())] + std::string(200 + below(5000), '~');
      }
      list += line;
      if (i + 1 == lines && below(4) == 0) break;
      const std::size_t end = ends == 7 ? below(3) + 4 : ends;
      list += end == 5 ? "\n" : end == 6 ? "\r" : "\r\n";
    }
    char name[32];
    std::snprintf(name, sizeof name, "/L%04ld.TXT", n);
    support::writeFileBytes(directory + name, list);
  }
  return 0;
}
