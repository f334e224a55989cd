// A digest of what the arithmetic model computes on the cases of the
// differential check (tests/support/extended_cases.hpp), one per
// operation: the count of cases and an FNV-1a hash of every outcome's bits
// and fault kind, in order. Machines that compute the same bits print the
// same lines, so the software backend on any machine can be compared with
// the x87 unit on another by comparing this output.
//
//   digest_extended [--seed S] [--count N] [--backend soft|portable|x87]
//
// soft (the default) is soft::Extended, portable its 64-bit-integer-only
// variant, x87 the x87 backend (where it builds).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "conversion/extended_soft.hpp"
#include "support/extended_cases.hpp"

#if ORBITRAX_WITH_X87_BACKEND
#include "conversion/extended_x87.hpp"
#endif

namespace {

using namespace orbitrax::support;

class Fnv1a {
 public:
  void add(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      hash_ ^= (v >> (8 * i)) & 0xFFu;
      hash_ *= 0x100000001B3ull;
    }
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

template <class E>
void digest(std::uint64_t seed, std::uint64_t count) {
  for (int k = 0; k < kOperationCount; ++k) {
    const auto op = static_cast<Operation>(k);
    Fnv1a h;
    for (std::uint64_t i = 0; i < count; ++i) {
      const Outcome o = evaluate<E>(op, operands(op, seed, i));
      h.add(o.faulted ? 1u : 0u, 1);
      h.add(static_cast<std::uint64_t>(o.kind), 1);
      h.add(o.bits.sign ? 1u : 0u, 1);
      h.add(o.bits.exponent, 2);
      h.add(o.bits.significand, 8);
      h.add(o.other, 8);
      h.add(o.faults, 1);
      h.add(o.agrees ? 1u : 0u, 1);
    }
    std::printf("%-18s %12llu %016llx\n", kOperationNames[k], static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(h.value()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 1;
  std::uint64_t count = 1'000'000;
  std::string backend = "soft";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--seed") {
      seed = std::strtoull(argv[i + 1], nullptr, 0);
    } else if (arg == "--count") {
      count = static_cast<std::uint64_t>(std::strtod(argv[i + 1], nullptr));
    } else if (arg == "--backend") {
      backend = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: digest_extended [--seed S] [--count N] [--backend soft|portable|x87]\n");
      return 2;
    }
  }
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  if (backend == "soft") {
    digest<orbitrax::soft::Extended>(seed, count);
  } else if (backend == "portable") {
    digest<orbitrax::soft::BasicExtended<orbitrax::soft::wide::Portable>>(seed, count);
#if ORBITRAX_WITH_X87_BACKEND
  } else if (backend == "x87") {
    digest<orbitrax::x87::Extended>(seed, count);
#endif
  } else {
    std::fprintf(stderr, "digest_extended: no backend %s here\n", backend.c_str());
    return 2;
  }
  return 0;
}
