// The per-line conversion without I/O: convertLine over the lines of the
// real orbit list (tests/fixtures/asteroids.txt), cycling through them, in
// ns per line; the same with each line started only after the one before
// it has finished (BM_ConvertLineSerialized). A further case adds
// encodeRecord, which is everything the converter does to a line between
// reading it and writing its 101 bytes.
// Each case is named after the backend of the arithmetic model it runs on
// (BM_ConvertLine/x87, BM_ConvertLine/soft): bench_convert runs the build's
// own, bench_convert_<backend> the other one where it builds.
//
// Lines whose conversion raises a failure are left out at set-up (the run
// would end at such a line); how many were left out is shown as the counter
// "skipped". The list's path is ORBITRAX_FIXTURES/asteroids.txt, or the
// environment variable ORBITRAX_BENCH_LIST when it is set.
//
// The field reading alone (readAsteroidFields, the eleven fields of a line)
// over the same lines, with the memo of the repeating fields carried from
// line to line as in a run, and with the memo emptied before every line;
// and its unchecked twin that convertLine runs first, with the memo carried.
//
// The conversion as a run meets it: each line converted, encoded and
// written as one 101-byte pwrite to a file of its own in $TMPDIR (or /tmp),
// at the next record's offset; after 1,000,000 records the file is cut to
// length 0 outside the timing and the offsets start again. And the writes
// alone, the same file and offsets with one constant record: the difference
// between the two is what a line costs between two writes, whose kernel
// paths leave the caches and the branch history cold (more than the
// conversion alone shows).
//
// The Julian Day conversions alone, each on the path the converter chooses
// and on the stepwise path: julianDayFromDate over the lines' epochs and
// dateFromJulianDay over the Julian Days of their perihelion passages (the
// day the record holds, at its hours), in ns per call.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.hpp"
#include "conversion/arithmetic_backend.hpp"
#include "conversion/asteroid_fields.hpp"
#include "conversion/field_memo.hpp"
#include "conversion/julian_day.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_values.hpp"
#include "conversion/orbit_derivation.hpp"
#include "list_lines.hpp"
#include "recordfile/orbit_record.hpp"

namespace {

struct Epoch {
  float day, month, year;
};

// A line's fields as the derivation takes them.
struct ReadLine {
  orbitrax::OrbitRecord record;
  orbitrax::LineValues values;
};

struct LineSet {
  std::string text;                     // the whole list, owning the bytes
  std::vector<std::string_view> lines;  // lines that convert, without line ends
  std::size_t skipped = 0;
  std::vector<ReadLine> read;           // their fields, read
  std::vector<Epoch> epochs;            // of the lines that convert
  std::vector<double> passages;         // their perihelion passages' Julian Days
};

std::string listPath() {
  if (const char* path = std::getenv("ORBITRAX_BENCH_LIST")) return path;
  return std::string(ORBITRAX_FIXTURES) + "/asteroids.txt";
}

const LineSet& lineSet() {
  static const LineSet set = [] {
    LineSet s;
    const std::string path = listPath();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "bench_convert: cannot read %s\n", path.c_str());
      std::exit(1);
    }
    s.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    orbitrax::OrbitRecord record;
    orbitrax::LineValues values;
    for (const std::string_view line : orbitrax::bench::listLines(s.text)) {
      try {
        orbitrax::convertLine(line, record, values);
        s.lines.push_back(line);
        s.read.emplace_back();
        orbitrax::readAsteroidFields(line, s.read.back().record, s.read.back().values);
        s.epochs.push_back({values.epochDay, values.epochMonth, values.epochYear});
        s.passages.push_back(orbitrax::julianDayFromDateStepwise(static_cast<float>(record.perihelionDay),
                                                                record.perihelionMonth, record.perihelionYear));
      } catch (const orbitrax::Failure&) {
        ++s.skipped;
      }
    }
    if (s.lines.empty()) {
      std::fprintf(stderr, "bench_convert: no line of %s converts\n", path.c_str());
      std::exit(1);
    }
    return s;
  }();
  return set;
}

void reportLines(benchmark::State& state, const LineSet& set) {
  state.SetItemsProcessed(state.iterations());
  state.counters["ns_per_line"] = benchmark::Counter(
      static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["lines_in_list"] = static_cast<double>(set.lines.size());
  state.counters["skipped"] = static_cast<double>(set.skipped);
}

// convertLine, or another function of a line with its signature.
using ReadFields = void (*)(std::string_view, orbitrax::OrbitRecord&, orbitrax::LineValues&);

void BM_ConvertLine(benchmark::State& state, ReadFields convert) {
  const LineSet& set = lineSet();
  orbitrax::OrbitRecord record;
  orbitrax::LineValues values;
  std::size_t k = 0;
  for (auto _ : state) {
    convert(set.lines[k], record, values);
    benchmark::DoNotOptimize(record);
    benchmark::DoNotOptimize(values);
    if (++k == set.lines.size()) k = 0;
  }
  reportLines(state, set);
}
BENCHMARK_CAPTURE(BM_ConvertLine, , orbitrax::convertLine)
    ->Name("BM_ConvertLine/" + std::string(orbitrax::kArithmeticBackend));
// The reference that convertLine runs only after a fault: every line through
// the checked operations.
BENCHMARK_CAPTURE(BM_ConvertLine, , orbitrax::convertLineChecked)
    ->Name("BM_ConvertLineChecked/" + std::string(orbitrax::kArithmeticBackend));

// convertLine with every line started only once the one before it has
// finished: an lfence after each line (on x86), as a run's write after
// each record orders it. The difference from BM_ConvertLine is what a
// line's latency costs where lines cannot overlap.
void BM_ConvertLineSerialized(benchmark::State& state) {
  const LineSet& set = lineSet();
  orbitrax::OrbitRecord record;
  orbitrax::LineValues values;
  std::size_t k = 0;
  for (auto _ : state) {
    orbitrax::convertLine(set.lines[k], record, values);
    benchmark::DoNotOptimize(record);
    benchmark::DoNotOptimize(values);
#if defined(__x86_64__) || defined(__i386__)
    __asm__ __volatile__("lfence" ::: "memory");
#endif
    if (++k == set.lines.size()) k = 0;
  }
  reportLines(state, set);
}
BENCHMARK(BM_ConvertLineSerialized)->Name("BM_ConvertLineSerialized/" + std::string(orbitrax::kArithmeticBackend));

// Each line converted and encoded, then its bytes handed to `after`.
template <class After>
void convertAndEncodeLines(benchmark::State& state, After after) {
  const LineSet& set = lineSet();
  orbitrax::OrbitRecord record;
  orbitrax::LineValues values;
  orbitrax::EncodedRecord bytes{};
  std::size_t k = 0;
  for (auto _ : state) {
    orbitrax::convertLine(set.lines[k], record, values);
    orbitrax::encodeRecord(record, bytes);
    after(bytes);
    if (++k == set.lines.size()) k = 0;
  }
  reportLines(state, set);
}

void BM_ConvertAndEncodeLine(benchmark::State& state) {
  convertAndEncodeLines(state, [](orbitrax::EncodedRecord& bytes) { benchmark::DoNotOptimize(bytes); });
}
BENCHMARK(BM_ConvertAndEncodeLine)->Name("BM_ConvertAndEncodeLine/" + std::string(orbitrax::kArithmeticBackend));

// A file for the writing cases, removed when the case ends.
class WrittenFile {
 public:
  WrittenFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/bench_convert_XXXXXX";
    fd_ = ::mkstemp(path_.data());
    if (fd_ < 0) {
      std::perror("bench_convert: mkstemp");
      std::exit(1);
    }
  }
  WrittenFile(const WrittenFile&) = delete;
  WrittenFile& operator=(const WrittenFile&) = delete;
  ~WrittenFile() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }

  // Writes the next record; every kRecordsPerPass records, the file is cut
  // back to length 0 with the timing paused.
  void writeNext(benchmark::State& state, const void* bytes) {
    if (next_ == kRecordsPerPass) {
      state.PauseTiming();
      if (::ftruncate(fd_, 0) != 0) std::perror("bench_convert: ftruncate");
      next_ = 0;
      state.ResumeTiming();
    }
    const auto offset = static_cast<off_t>(next_ * orbitrax::kOrbitRecordSize);
    if (::pwrite(fd_, bytes, orbitrax::kOrbitRecordSize, offset) != static_cast<ssize_t>(orbitrax::kOrbitRecordSize)) {
      std::perror("bench_convert: pwrite");
      std::exit(1);
    }
    ++next_;
  }

 private:
  static constexpr std::size_t kRecordsPerPass = 1'000'000;
  std::string path_;
  int fd_ = -1;
  std::size_t next_ = 0;
};

void BM_ConvertAndWriteLine(benchmark::State& state) {
  WrittenFile file;
  convertAndEncodeLines(state, [&](const orbitrax::EncodedRecord& bytes) { file.writeNext(state, bytes.data()); });
}
BENCHMARK(BM_ConvertAndWriteLine)->Name("BM_ConvertAndWriteLine/" + std::string(orbitrax::kArithmeticBackend));

void BM_WriteLine(benchmark::State& state) {
  const LineSet& set = lineSet();
  WrittenFile file;
  orbitrax::EncodedRecord bytes{};
  bytes.fill(0x46);
  for (auto _ : state) {
    file.writeNext(state, bytes.data());
    benchmark::ClobberMemory();
  }
  reportLines(state, set);
}
BENCHMARK(BM_WriteLine);

void BM_ReadAsteroidFields(benchmark::State& state, bool emptyMemo, ReadFields read) {
  const LineSet& set = lineSet();
  orbitrax::OrbitRecord record;
  orbitrax::LineValues values;
  std::size_t k = 0;
  for (auto _ : state) {
    if (emptyMemo) values.memo = orbitrax::FieldMemo{};
    read(set.lines[k], record, values);
    benchmark::DoNotOptimize(record);
    benchmark::DoNotOptimize(values);
    if (++k == set.lines.size()) k = 0;
  }
  reportLines(state, set);
}
BENCHMARK_CAPTURE(BM_ReadAsteroidFields, remembered, false, orbitrax::readAsteroidFields);
BENCHMARK_CAPTURE(BM_ReadAsteroidFields, without_memo, true, orbitrax::readAsteroidFields);
BENCHMARK_CAPTURE(BM_ReadAsteroidFields, unchecked_remembered, false, orbitrax::readAsteroidFieldsUnchecked);

// The derivation alone (deriveOrbitUnchecked, which convertLine runs after
// the fields), over each line's fields read beforehand: the arithmetic
// model's chain of a line, and the two Julian Day conversions.
void BM_DeriveOrbit(benchmark::State& state) {
  const LineSet& set = lineSet();
  std::vector<ReadLine> read = set.read;
  std::size_t k = 0;
  for (auto _ : state) {
    orbitrax::deriveOrbitUnchecked(read[k].values, read[k].record);
    benchmark::DoNotOptimize(read[k]);
    if (++k == read.size()) k = 0;
  }
  reportLines(state, set);
}
BENCHMARK(BM_DeriveOrbit)->Name("BM_DeriveOrbit/" + std::string(orbitrax::kArithmeticBackend));

void reportCalls(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations());
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_JulianDayFromDate(benchmark::State& state, double (*convert)(float, float, float)) {
  const std::vector<Epoch>& epochs = lineSet().epochs;
  std::size_t k = 0;
  for (auto _ : state) {
    const Epoch& e = epochs[k];
    benchmark::DoNotOptimize(convert(e.day, e.month, e.year));
    if (++k == epochs.size()) k = 0;
  }
  reportCalls(state);
}
BENCHMARK_CAPTURE(BM_JulianDayFromDate, chosen, orbitrax::julianDayFromDate);
BENCHMARK_CAPTURE(BM_JulianDayFromDate, stepwise, orbitrax::julianDayFromDateStepwise);

void BM_DateFromJulianDay(benchmark::State& state, orbitrax::CalendarDate (*convert)(double)) {
  const std::vector<double>& passages = lineSet().passages;
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(convert(passages[k]));
    if (++k == passages.size()) k = 0;
  }
  reportCalls(state);
}
BENCHMARK_CAPTURE(BM_DateFromJulianDay, chosen, orbitrax::dateFromJulianDay);
BENCHMARK_CAPTURE(BM_DateFromJulianDay, stepwise, orbitrax::dateFromJulianDayStepwise);

}  // namespace

BENCHMARK_MAIN();
