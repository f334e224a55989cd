// Cost of the numeric text parse: per field, and per line of
// readAsteroidFields, on the first lines of tests/fixtures/asteroids.txt
// (written out below).
#include <benchmark/benchmark.h>

#include <string_view>

#include "conversion/asteroid_fields.hpp"
#include "conversion/line_values.hpp"
#include "conversion/numeric_text.hpp"
#include "recordfile/orbit_record.hpp"

namespace {

using namespace orbitrax;

// The eleven fields of the first line, as cut from their columns.
constexpr std::string_view kCeresFields[] = {
    "2022", "08", "9.00", "334.3272", "2.7666190", "0.078636", "73.53163", "80.26644", "10.58680", "3.3300", "0.120",
};

constexpr std::string_view kLines[] = {
    "1 Ceres (A801 AA)            MBA   48          2022 08 9.00 334.3272 2.7666190 0.078636 73.53163 80.26644 "
    "10.58680 3.3300 0.120",
    "2 Pallas (A802 FA)           MBA   JPL 53      2022 08 9.00 315.0911 2.7694633 0.229986 310.8426 172.9179 "
    "34.92714 4.1200 0.110",
    "3 Juno (A804 RA)             MBA   JPL 127     2022 08 9.00 306.6224 2.6704222 0.256775 247.8039 169.8459 "
    "12.99223 5.1200 0.320",
    "4 Vesta (A807 FA)            MBA   36          2022 08 9.00 61.19230 2.3619872 0.088402 151.2578 103.8008 "
    "7.140783 3.2000 0.320",
};

// One field text per iteration, cycling through the eleven of a real line:
// the checked parse, and the unchecked one that a line runs through first.
void BM_ParseNumericField_RealFields(benchmark::State& state, double (*parse)(std::string_view)) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parse(kCeresFields[i]));
    if (++i == std::size(kCeresFields)) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_ParseNumericField_RealFields, checked, parseNumericField);
BENCHMARK_CAPTURE(BM_ParseNumericField_RealFields, unchecked, parseNumericFieldUnchecked);

void BM_ParseNumericField(benchmark::State& state, std::string_view text) {
  for (auto _ : state) {
    std::string_view t = text;
    benchmark::DoNotOptimize(t);
    benchmark::DoNotOptimize(parseNumericField(t));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_ParseNumericField, year_2022, std::string_view("2022"));
BENCHMARK_CAPTURE(BM_ParseNumericField, anomaly_334_3272, std::string_view("334.3272"));
BENCHMARK_CAPTURE(BM_ParseNumericField, axis_2_7666190, std::string_view("2.7666190"));
BENCHMARK_CAPTURE(BM_ParseNumericField, comma_0_078636, std::string_view("0,078636"));
BENCHMARK_CAPTURE(BM_ParseNumericField, blanks_, std::string_view("        "));
BENCHMARK_CAPTURE(BM_ParseNumericField, exponent_8_3E26, std::string_view("8.3E26"));
BENCHMARK_CAPTURE(BM_ParseNumericField, radix_HFFFF, std::string_view("&HFFFF"));

// readAsteroidFields of real lines: eleven fields each.
void BM_ReadAsteroidFields(benchmark::State& state) {
  OrbitRecord record;
  LineValues values;
  std::size_t i = 0;
  for (auto _ : state) {
    readAsteroidFields(kLines[i], record, values);
    benchmark::DoNotOptimize(record);
    benchmark::DoNotOptimize(values);
    if (++i == std::size(kLines)) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadAsteroidFields);

}  // namespace

BENCHMARK_MAIN();
