// Each operation of the arithmetic model on both backends, in ns per
// operation: x87 (the x87 unit) and soft (integer arithmetic, with the
// compiler's 128-bit integers and with 64-bit integers only); the
// operations that can fault also unchecked (the *Unchecked types), and the
// fault record's read and clear.
//
// Operands are 1024 values of the kind a line's conversion meets (doubles
// of random significand between 2^-20 and 2^20, both signs, through the
// constructor), cycled; each iteration runs the operation on every one of
// them, independently (throughput, not a dependency chain), except the
// *Chain figures (latency). The figure is the Time column divided by 1024,
// shown as the counter ns_per_op.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "conversion/extended_soft.hpp"
#include "conversion/extended_x87.hpp"

namespace {

constexpr std::size_t kValues = 1024;

std::vector<double> sampleDoubles(bool positive) {
  std::vector<double> values;
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i < kValues; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const double significand = 1.0 + static_cast<double>(state >> 12) * 0x1p-52;
    const int exponent = static_cast<int>((state >> 3) % 41) - 20;
    const double v = std::ldexp(significand, exponent);
    values.push_back(positive || (state & 1u) == 0 ? v : -v);
  }
  return values;
}

template <class E>
std::vector<E> sample(bool positive, std::size_t salt) {
  std::vector<E> values;
  const std::vector<double> d = sampleDoubles(positive);
  for (std::size_t i = 0; i < kValues; ++i) values.push_back(E(d[(i * 7 + salt) % kValues]));
  return values;
}

void reportOps(benchmark::State& state) {
  state.counters["ns_per_op"] = benchmark::Counter(static_cast<double>(state.iterations()) * kValues,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class E, class Op>
void binary(benchmark::State& state, Op op) {
  const std::vector<E> a = sample<E>(false, 0), b = sample<E>(false, 3);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kValues; ++i) benchmark::DoNotOptimize(op(a[i], b[i]));
  }
  reportOps(state);
}

template <class E, class Op>
void unary(benchmark::State& state, Op op, bool positive = false) {
  const std::vector<E> a = sample<E>(positive, 0);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kValues; ++i) benchmark::DoNotOptimize(op(a[i]));
  }
  reportOps(state);
}

template <class E>
void BM_Add(benchmark::State& s) { binary<E>(s, [](E a, E b) { return a + b; }); }
template <class E>
void BM_Subtract(benchmark::State& s) { binary<E>(s, [](E a, E b) { return a - b; }); }
template <class E>
void BM_Multiply(benchmark::State& s) { binary<E>(s, [](E a, E b) { return a * b; }); }
template <class E>
void BM_Divide(benchmark::State& s) { binary<E>(s, [](E a, E b) { return a / b; }); }
template <class E>
void BM_Compare(benchmark::State& s) { binary<E>(s, [](E a, E b) { return a < b; }); }
template <class E>
void BM_Sqrt(benchmark::State& s) { unary<E>(s, [](E a) { return sqrt(a); }, true); }
// Latency: the same operations as a chain, each result an operand of the
// next (as the square roots and sums of a line's derivation are), where
// the throughput figures above let independent operations overlap.
template <class E, class Op>
void chained(benchmark::State& state, Op op) {
  const std::vector<E> a = sample<E>(true, 0);
  for (auto _ : state) {
    E x = a[0];
    for (std::size_t i = 0; i < kValues; ++i) x = op(x, a[i]);
    benchmark::DoNotOptimize(x);
  }
  reportOps(state);
}
// sqrt(x) + a stays within the sample's range and never faults.
template <class E>
void BM_SqrtChain(benchmark::State& s) { chained<E>(s, [](E x, E a) { return sqrt(x) + a; }); }
template <class E>
void BM_AddChain(benchmark::State& s) { chained<E>(s, [](E x, E a) { return (x + a) - a; }); }
template <class E>
void BM_MultiplyChain(benchmark::State& s) { chained<E>(s, [](E x, E a) { return (x * a) * E(0.75); }); }
// A quotient and a product: (x / a) * a stays near x.
template <class E>
void BM_DivideChain(benchmark::State& s) { chained<E>(s, [](E x, E a) { return (x / a) * a; }); }
// A store to double and back, as a line's derivation passes its values on,
// with a sum to keep each store inexact.
template <class E>
void BM_StoreChain(benchmark::State& s) { chained<E>(s, [](E x, E a) { return E((x + a).toDouble()) - a; }); }
template <class E>
void BM_Floor(benchmark::State& s) { unary<E>(s, [](E a) { return floor(a); }); }
template <class E>
void BM_Trunc(benchmark::State& s) { unary<E>(s, [](E a) { return trunc(a); }); }
template <class E>
void BM_ToDouble(benchmark::State& s) { unary<E>(s, [](E a) { return a.toDouble(); }); }
template <class E>
void BM_ToSingle(benchmark::State& s) { unary<E>(s, [](E a) { return a.toSingle(); }); }
template <class E>
void BM_ToInt16(benchmark::State& s) {
  // Scaled by 2^-7 into the 16-bit range; the figure includes that multiply.
  unary<E>(s, [](E a) { return (a * E(0x1p-7)).toInt16(); });
}
template <class E>
void BM_FromDouble(benchmark::State& s) {
  const std::vector<double> d = sampleDoubles(false);
  for (auto _ : s) {
    for (std::size_t i = 0; i < kValues; ++i) benchmark::DoNotOptimize(E(d[i]));
  }
  reportOps(s);
}

template <class E>
void BM_FromInteger(benchmark::State& s) {
  std::vector<std::int64_t> n;
  for (const double d : sampleDoubles(false)) n.push_back(static_cast<std::int64_t>(d * 0x1p40));
  for (auto _ : s) {
    for (std::size_t i = 0; i < kValues; ++i) benchmark::DoNotOptimize(E::fromInteger(n[i]));
  }
  reportOps(s);
}
template <class E>
void BM_TruncatedInteger(benchmark::State& s) {
  std::vector<double> d = sampleDoubles(false);
  for (double& v : d) v *= 0x1p20;
  for (auto _ : s) {
    for (std::size_t i = 0; i < kValues; ++i) benchmark::DoNotOptimize(E::truncatedInteger(d[i]));
  }
  reportOps(s);
}
// m / 10^k for fields of a few decimals: m below 10^8, k from 1 to 4.
template <class E>
void BM_DecimalQuotient(benchmark::State& s) {
  std::vector<std::uint64_t> m;
  for (const double d : sampleDoubles(true)) m.push_back(static_cast<std::uint64_t>(d * 0x1p6) % 100000000u);
  for (auto _ : s) {
    for (std::size_t i = 0; i < kValues; ++i) benchmark::DoNotOptimize(E::decimalQuotient(m[i], 1 + static_cast<int>(i & 3u)));
  }
  reportOps(s);
}

// The fault record: reading it (x87: fnstsw), clearing it (x87: fnclex),
// and reading it at the end of a chain of eight dependent products, against
// the chain alone: what a computation pays for its one test.
template <class E>
void BM_RecordedFaults(benchmark::State& s) {
  for (auto _ : s) {
    for (std::size_t i = 0; i < kValues; ++i) benchmark::DoNotOptimize(E::recordedFaults());
  }
  reportOps(s);
}
template <class E>
void BM_ClearFaultRecord(benchmark::State& s) {
  for (auto _ : s) {
    for (std::size_t i = 0; i < kValues; ++i) {
      E::clearFaultRecord();
      benchmark::ClobberMemory();
    }
  }
  reportOps(s);
}
template <class E, bool kAsk>
void chainOfProducts(benchmark::State& s) {
  const std::vector<E> a = sample<E>(true, 0);
  double sink = 0.0;
  for (auto _ : s) {
    for (std::size_t i = 0; i < kValues; ++i) {
      E x = a[i];
      for (int k = 0; k < 8; ++k) x = x * a[(i + 1) % kValues];
      sink = x.toDouble();
      benchmark::DoNotOptimize(sink);
      if constexpr (kAsk) benchmark::DoNotOptimize(E::recordedFaults());
    }
  }
  reportOps(s);
}
template <class E>
void BM_ChainOfProducts(benchmark::State& s) { chainOfProducts<E, false>(s); }
template <class E>
void BM_ChainOfProductsAsked(benchmark::State& s) { chainOfProducts<E, true>(s); }

using X87 = orbitrax::x87::Extended;
using Soft = orbitrax::soft::Extended;
using SoftPortable = orbitrax::soft::BasicExtended<orbitrax::soft::wide::Portable>;
using X87Unchecked = X87::Unchecked;
using SoftUnchecked = Soft::Unchecked;
using SoftPortableUnchecked = SoftPortable::Unchecked;

#define ORBITRAX_BENCH_ALL_BACKENDS(name) \
  BENCHMARK_TEMPLATE(name, X87);          \
  BENCHMARK_TEMPLATE(name, Soft);         \
  BENCHMARK_TEMPLATE(name, SoftPortable)
// The operations that can fault, checked and unchecked.
#define ORBITRAX_BENCH_BOTH_TWINS(name)           \
  ORBITRAX_BENCH_ALL_BACKENDS(name);              \
  BENCHMARK_TEMPLATE(name, X87Unchecked);         \
  BENCHMARK_TEMPLATE(name, SoftUnchecked);        \
  BENCHMARK_TEMPLATE(name, SoftPortableUnchecked)

ORBITRAX_BENCH_BOTH_TWINS(BM_Add);
ORBITRAX_BENCH_BOTH_TWINS(BM_Subtract);
ORBITRAX_BENCH_BOTH_TWINS(BM_Multiply);
ORBITRAX_BENCH_BOTH_TWINS(BM_Divide);
ORBITRAX_BENCH_BOTH_TWINS(BM_Sqrt);
ORBITRAX_BENCH_BOTH_TWINS(BM_SqrtChain);
ORBITRAX_BENCH_BOTH_TWINS(BM_AddChain);
ORBITRAX_BENCH_BOTH_TWINS(BM_MultiplyChain);
ORBITRAX_BENCH_BOTH_TWINS(BM_DivideChain);
ORBITRAX_BENCH_BOTH_TWINS(BM_StoreChain);
ORBITRAX_BENCH_ALL_BACKENDS(BM_Floor);
ORBITRAX_BENCH_ALL_BACKENDS(BM_Trunc);
ORBITRAX_BENCH_BOTH_TWINS(BM_ToDouble);
ORBITRAX_BENCH_BOTH_TWINS(BM_ToSingle);
ORBITRAX_BENCH_BOTH_TWINS(BM_ToInt16);
ORBITRAX_BENCH_ALL_BACKENDS(BM_Compare);
ORBITRAX_BENCH_ALL_BACKENDS(BM_FromDouble);
ORBITRAX_BENCH_ALL_BACKENDS(BM_FromInteger);
ORBITRAX_BENCH_ALL_BACKENDS(BM_TruncatedInteger);
ORBITRAX_BENCH_ALL_BACKENDS(BM_DecimalQuotient);
BENCHMARK_TEMPLATE(BM_RecordedFaults, X87);
BENCHMARK_TEMPLATE(BM_RecordedFaults, Soft);
BENCHMARK_TEMPLATE(BM_ClearFaultRecord, X87);
BENCHMARK_TEMPLATE(BM_ClearFaultRecord, Soft);
BENCHMARK_TEMPLATE(BM_ChainOfProducts, X87Unchecked);
BENCHMARK_TEMPLATE(BM_ChainOfProductsAsked, X87Unchecked);
BENCHMARK_TEMPLATE(BM_ChainOfProducts, SoftUnchecked);
BENCHMARK_TEMPLATE(BM_ChainOfProductsAsked, SoftUnchecked);

}  // namespace

BENCHMARK_MAIN();
