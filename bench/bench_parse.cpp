// Cost of the numeric text parse: per field, and per line of
// readAsteroidFields, on the first lines of tests/fixtures/asteroids.txt
// (written out below).
#include <benchmark/benchmark.h>

#include <string_view>

#include "conversion/asteroid_fields.hpp"
#include "conversion/line_values.hpp"
#include "conversion/numeric_text.hpp"
#include "conversion/numeric_text_unchecked.hpp"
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

// The full-width parse as a field loop runs it, its plain mark left aside.
template <std::size_t width>
double fullWidth(std::string_view text) {
  bool plain = true;
  return parseFullWidthFieldUnchecked<width>(text, plain);
}

// The fields eight bytes wide of the lines below, one per iteration: the
// field parse, and the full-width parse that reads them as words.
constexpr std::string_view kEightWide[] = {
    "334.3272", "0.078636", "73.53163", "80.26644", "10.58680", "315.0911", "0.229986", "310.8426",
    "172.9179", "34.92714", "306.6224", "0.256775", "247.8039", "169.8459", "12.99223", "61.19230",
};
void BM_ParseEightWideFields(benchmark::State& state, double (*parse)(std::string_view)) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parse(kEightWide[i]));
    i = (i + 1) % std::size(kEightWide);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_ParseEightWideFields, unchecked, parseNumericFieldUnchecked);
BENCHMARK_CAPTURE(BM_ParseEightWideFields, full_width, fullWidth<8>);

// The same for the two other widths of fields that are parsed on every line.
constexpr std::string_view kNineWide[] = {"2.7666190", "2.7694633", "2.6704222", "2.3619872", "22.561830", "133.50870"};
constexpr std::string_view kSixWide[] = {"3.3300", "4.1200", "5.1200", "3.2000", "14.970", "7.0100"};
void BM_ParseOtherWidths(benchmark::State& state, double (*parse9)(std::string_view),
                         double (*parse6)(std::string_view)) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parse9(kNineWide[i]));
    benchmark::DoNotOptimize(parse6(kSixWide[i]));
    i = (i + 1) % std::size(kNineWide);
  }
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK_CAPTURE(BM_ParseOtherWidths, unchecked, parseNumericFieldUnchecked, parseNumericFieldUnchecked);
BENCHMARK_CAPTURE(BM_ParseOtherWidths, full_width, fullWidth<9>, fullWidth<6>);
BENCHMARK_CAPTURE(BM_ParseOtherWidths, full_width_9, fullWidth<9>, parseNumericFieldUnchecked);
BENCHMARK_CAPTURE(BM_ParseOtherWidths, full_width_6, parseNumericFieldUnchecked, fullWidth<6>);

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

// readAsteroidFields of real lines: eleven fields each, the memo kept from
// line to line as in a run; checked, and unchecked as a line runs first.
void BM_ReadAsteroidFields(benchmark::State& state,
                           void (*read)(std::string_view, OrbitRecord&, LineValues&)) {
  OrbitRecord record;
  LineValues values;
  std::size_t i = 0;
  for (auto _ : state) {
    read(kLines[i], record, values);
    benchmark::DoNotOptimize(record);
    benchmark::DoNotOptimize(values);
    if (++i == std::size(kLines)) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_ReadAsteroidFields, checked, readAsteroidFields);
BENCHMARK_CAPTURE(BM_ReadAsteroidFields, unchecked, readAsteroidFieldsUnchecked);

}  // namespace

BENCHMARK_MAIN();
