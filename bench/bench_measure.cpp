// Runs two commands alternately and reports the medians of their wall, user
// and system time and peak resident memory, and how the first compares with
// the second.
//
//   bench_measure [options] -- COMMAND_A [ARG...] :: COMMAND_B [ARG...]
//
//   --pairs N      measured pairs (default 5, at least 1)
//   --warmup N     unmeasured pairs run first (default 1)
//   --label TEXT   what the input is, for the heading
//   --lines N      lines of the input, for lines per second
//   --bytes N      bytes of the input, for MB per second (MB = 10^6 bytes)
//   --names A,B    names of the two commands in the table (default a,b)
//   --raw FILE     appends one tab-separated line per measured run to FILE:
//                  label, name, pair, wall, user, sys, peak KiB, wait status
//   --summary FILE appends one tab-separated line to FILE: label, the wall
//                  ratio A/B, the peak difference A-B in KiB, and "ok" or
//                  "failed" (a run did not end with status 0)
//   --show-output  leaves the children's standard output as it is (it goes
//                  to /dev/null otherwise; standard error is always kept)
//
// Each run is fork, execvp, wait4: wall time is CLOCK_MONOTONIC from before
// the fork to the return of wait4, user and system time and ru_maxrss come
// from the child's rusage. A runs first in the odd pairs (the first, the
// third, ...) and B first in the even ones: alternating spreads slow drifts
// of the machine (page cache, writeback, clock) evenly over both, and so does
// changing which runs first, since the place in a pair alone moves the
// figures (one binary measured against itself differed by tens of
// milliseconds of user time on 1,000,000 lines). Warm-up pairs run A first.
//
// ru_maxrss of a child that execs is at least the resident size it had
// right after the fork (the kernel keeps the larger of the pre-exec
// high-water mark and the new program's), so this program keeps its own
// footprint small (it is linked statically where it can be), measures that
// level with a child that ends at once, and prints it: peaks at that level
// hide differences.
//
// The exit status of every run is checked; runs that do not end with status
// 0 are listed under the table, and the program then ends with status 1.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Sample {
  double wall = 0.0;  // seconds
  double user = 0.0;
  double system = 0.0;
  long peakKiB = 0;
  int status = 0;  // the raw wait status
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: bench_measure [--pairs N] [--warmup N] [--label TEXT] [--lines N]\n"
               "                        [--bytes N] [--names A,B] [--raw FILE] [--summary FILE]\n"
               "                        [--show-output]\n"
               "                        -- COMMAND_A [ARG...] :: COMMAND_B [ARG...]\n");
  std::exit(2);
}

long long parseCount(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 0) usage();
  return value;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

double seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9; }

// The children's standard output goes to /dev/null unless --show-output is
// given: the converter's console text would otherwise break up the table.
bool quietChildren = true;

Sample runOnce(char* const* command) {
  timespec start{};
  timespec stop{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("bench_measure: fork");
    std::exit(1);
  }
  if (pid == 0) {
    if (quietChildren) {
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDOUT_FILENO);
    }
    execvp(command[0], command);
    std::fprintf(stderr, "bench_measure: cannot run %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
  }
  Sample sample;
  rusage usage{};
  while (wait4(pid, &sample.status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("bench_measure: wait4");
      std::exit(1);
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &stop);
  sample.wall = seconds(stop) - seconds(start);
  sample.user = seconds(usage.ru_utime);
  sample.system = seconds(usage.ru_stime);
  sample.peakKiB = usage.ru_maxrss;
  return sample;
}

// The ru_maxrss of a child that ends right after the fork: what every
// measured child carries over from this process whatever it does itself.
long inheritedPeakKiB() {
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("bench_measure: fork");
    std::exit(1);
  }
  if (pid == 0) _exit(0);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("bench_measure: wait4");
      std::exit(1);
    }
  }
  return usage.ru_maxrss;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

template <typename Field>
double medianOf(const std::vector<Sample>& samples, Field field) {
  std::vector<double> values;
  for (const Sample& s : samples) values.push_back(field(s));
  return median(values);
}

struct Summary {
  double wall, user, system, peakKiB;
};

Summary summarise(const std::vector<Sample>& samples) {
  return {medianOf(samples, [](const Sample& s) { return s.wall; }),
          medianOf(samples, [](const Sample& s) { return s.user; }),
          medianOf(samples, [](const Sample& s) { return s.system; }),
          medianOf(samples, [](const Sample& s) { return static_cast<double>(s.peakKiB); })};
}

void printRow(const char* name, const Summary& s, long long lines, long long bytes) {
  std::printf("  %-10s %9.3f %9.3f %9.3f %11.0f", name, s.wall, s.user, s.system, s.peakKiB);
  if (lines > 0 && s.wall > 0) std::printf(" %13.0f", static_cast<double>(lines) / s.wall);
  else std::printf(" %13s", "-");
  if (bytes > 0 && s.wall > 0) std::printf(" %9.1f", static_cast<double>(bytes) / 1e6 / s.wall);
  else std::printf(" %9s", "-");
  std::printf("\n");
}

void printRatio(double a, double b) {
  if (b > 0) std::printf(" %9.3f", a / b);
  else std::printf(" %9s", "-");
}

// Runs that did not end with status 0, shown under the table.
std::vector<std::string> failedRuns;

void noteStatus(const char* name, const char* which, const Sample& s) {
  if (WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0) return;
  char text[160];
  if (WIFEXITED(s.status)) {
    std::snprintf(text, sizeof text, "  ! %s (%s) ended with exit status %d", name, which,
                  WEXITSTATUS(s.status));
  } else {
    std::snprintf(text, sizeof text, "  ! %s (%s) was ended by signal %d", name, which,
                  WIFSIGNALED(s.status) ? WTERMSIG(s.status) : -1);
  }
  failedRuns.emplace_back(text);
}

}  // namespace

int main(int argc, char** argv) {
  long long pairs = 5;
  long long warmup = 1;
  long long lines = 0;
  long long bytes = 0;
  const char* label = "";
  const char* rawPath = nullptr;
  const char* summaryPath = nullptr;
  std::string_view names = "a,b";
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--show-output") {
      quietChildren = false;
      continue;
    }
    if (i + 1 >= argc) usage();
    if (arg == "--pairs") pairs = parseCount(argv[++i]);
    else if (arg == "--warmup") warmup = parseCount(argv[++i]);
    else if (arg == "--lines") lines = parseCount(argv[++i]);
    else if (arg == "--bytes") bytes = parseCount(argv[++i]);
    else if (arg == "--label") label = argv[++i];
    else if (arg == "--raw") rawPath = argv[++i];
    else if (arg == "--summary") summaryPath = argv[++i];
    else if (arg == "--names") names = argv[++i];
    else usage();
  }
  if (i >= argc || pairs < 1) usage();

  // Split the rest at "::" into two null-terminated argument vectors; argv
  // itself is reused, the separator becoming the first one's terminator.
  char** commandA = argv + i + 1;
  char** commandB = nullptr;
  for (char** p = commandA; *p != nullptr; ++p) {
    if (std::strcmp(*p, "::") == 0) {
      *p = nullptr;
      commandB = p + 1;
      break;
    }
  }
  if (commandA[0] == nullptr || commandB == nullptr || commandB[0] == nullptr) usage();

  const std::size_t comma = names.find(',');
  if (comma == std::string_view::npos) usage();
  char nameA[32];
  char nameB[32];
  std::snprintf(nameA, sizeof nameA, "%.*s", static_cast<int>(comma), names.data());
  std::snprintf(nameB, sizeof nameB, "%.*s", static_cast<int>(names.size() - comma - 1),
                names.data() + comma + 1);

  std::FILE* raw = nullptr;
  if (rawPath != nullptr) {
    raw = std::fopen(rawPath, "a");
    if (raw == nullptr) {
      std::perror(rawPath);
      return 1;
    }
  }

  const long inheritedKiB = inheritedPeakKiB();

  for (long long w = 0; w < warmup; ++w) {
    noteStatus(nameA, "warm-up", runOnce(commandA));
    noteStatus(nameB, "warm-up", runOnce(commandB));
  }
  std::vector<Sample> a;
  std::vector<Sample> b;
  std::vector<double> wallRatios;
  for (long long p = 0; p < pairs; ++p) {
    if (p % 2 == 0) {
      a.push_back(runOnce(commandA));
      b.push_back(runOnce(commandB));
    } else {
      b.push_back(runOnce(commandB));
      a.push_back(runOnce(commandA));
    }
    noteStatus(nameA, "measured", a.back());
    noteStatus(nameB, "measured", b.back());
    if (b.back().wall > 0) wallRatios.push_back(a.back().wall / b.back().wall);
    if (raw != nullptr) {
      for (const auto& [name, s] : {std::pair{nameA, a.back()}, std::pair{nameB, b.back()}}) {
        std::fprintf(raw, "%s\t%s\t%lld\t%.6f\t%.6f\t%.6f\t%ld\t%d\n", label, name, p + 1, s.wall,
                     s.user, s.system, s.peakKiB, s.status);
      }
    }
  }
  if (raw != nullptr) std::fclose(raw);

  const Summary sa = summarise(a);
  const Summary sb = summarise(b);
  std::printf("%s: %lld lines, %lld bytes; medians of %lld pairs after %lld warm-up pair(s)\n", label,
              lines, bytes, pairs, warmup);
  std::printf("  %-10s %9s %9s %9s %11s %13s %9s\n", "", "wall s", "user s", "sys s", "peak KiB",
              "lines/s", "MB/s");
  printRow(nameA, sa, lines, bytes);
  printRow(nameB, sb, lines, bytes);
  const double wallRatio = wallRatios.empty() ? 0.0 : median(wallRatios);
  std::printf("  %-10s", "ratio");
  if (!wallRatios.empty()) std::printf(" %9.3f", wallRatio);
  else std::printf(" %9s", "-");
  printRatio(sa.user, sb.user);
  printRatio(sa.system, sb.system);
  std::printf(" %+11.0f\n", sa.peakKiB - sb.peakKiB);
  std::printf("  (ratio: wall is the median of the per-pair ratios %s/%s, user and sys the ratio of"
              " the medians;\n   peak is the difference in KiB; no peak can read below %ld KiB,"
              " the runner's\n   own level at the fork, so peaks at that level hide differences)\n",
              nameA, nameB, inheritedKiB);
  for (const std::string& text : failedRuns) std::printf("%s\n", text.c_str());
  if (summaryPath != nullptr) {
    std::FILE* summary = std::fopen(summaryPath, "a");
    if (summary == nullptr) {
      std::perror(summaryPath);
      return 1;
    }
    std::fprintf(summary, "%s\t%.3f\t%.0f\t%s\n", label, wallRatio, sa.peakKiB - sb.peakKiB,
                 failedRuns.empty() ? "ok" : "failed");
    std::fclose(summary);
  }
  return failedRuns.empty() ? 0 : 1;
}
