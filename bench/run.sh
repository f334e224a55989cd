#!/bin/sh
# Whole-run benchmark: orbitrax against the floor program on four inputs,
# then the per-line micro-benchmarks, the conversion over both backends of
# the arithmetic model where both build. See docs/performance.md.
#
#   bench/run.sh [build-dir]
#
# build-dir defaults to build-bench/ of the repository, the bench preset's;
# when it holds no orbitrax yet it is configured with that preset, and it is
# always built first. Inputs are generated once into the work directory and
# reused while their size is right.
#
# Settings (environment):
#   ORBITRAX_BENCH_DIR         work directory (default ${TMPDIR:-/tmp}/orbitrax-bench)
#   ORBITRAX_BENCH_PAIRS       measured pairs per input (default 7, at least 5 for figures)
#   ORBITRAX_BENCH_WARMUP      warm-up pairs per input (default 1)
#   ORBITRAX_BENCH_LONG_LINES  lines of the long-line input (default 100000)
#   ORBITRAX_BENCH_LIST        the orbit list the inputs repeat
#                              (default tests/fixtures/asteroids.txt of the repository)
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-bench}
case $build in /*) ;; *) build=$(pwd)/$build ;; esac
dir=${ORBITRAX_BENCH_DIR:-${TMPDIR:-/tmp}/orbitrax-bench}
pairs=${ORBITRAX_BENCH_PAIRS:-7}
warmup=${ORBITRAX_BENCH_WARMUP:-1}
long_lines=${ORBITRAX_BENCH_LONG_LINES:-100000}
list=${ORBITRAX_BENCH_LIST:-$repo/tests/fixtures/asteroids.txt}

if [ ! -x "$build/orbitrax" ] || [ ! -x "$build/bench/bench_floor" ]; then
  (cd "$repo" && cmake --preset bench -B "$build")
fi
cmake --build "$build" -j"$(nproc)" >/dev/null

orbitrax=$build/orbitrax
floor=$build/bench/bench_floor
measure=$build/bench/bench_measure
gen=$build/bench/bench_gen_input
[ -r "$list" ] || { echo "run.sh: cannot read the orbit list $list" >&2; exit 1; }
mkdir -p "$dir"

stamp=$(date -u +%Y%m%dT%H%M%SZ)
results=$dir/results-$stamp.txt
raw=$dir/raw-$stamp.tsv
summary=$dir/summary-$stamp.tsv
micro=$dir/micro-$stamp.txt

list_lines=$(grep -c . "$list")
one_gib=1073741824

# The converter's command line allows a source stem of at most 8 bytes and a
# destination of at most 12, directories included: every run happens inside
# the work directory with short relative names.
cd "$dir"
echo "generating inputs in $dir (kept for later runs)" >&2
"$gen" --if-missing --lines 1000 "$list" IN1K.TXT
"$gen" --if-missing --lines 1000000 "$list" IN1M.TXT
"$gen" --if-missing --lines "$long_lines" --extra 10000 "$list" INLONG.TXT
"$gen" --if-missing --single-line "$one_gib" "$list" INNOEND.TXT

size() { stat -c %s "$1"; }

# The shared libraries a program loads, by short name; the floor is linked to
# load the same ones as orbitrax, and a difference shows up in peak memory.
libraries() {
  if command -v ldd >/dev/null 2>&1; then
    ldd "$1" | awk '$1 !~ /vdso|ld-linux/ { sub(/\.so.*/, "", $1); printf "%s ", $1 }'
  else
    echo "(no ldd)"
  fi
}

# Runs one input: orbitrax and the floor alternately, then checks that both
# left the number of records the input holds. Appends to the summary: label,
# wall ratio, peak difference in KiB, ok or failed (a run or a check).
measure_input() {
  input=$1 lines=$2 records=$3 label=$4
  status=0
  rm -f OUT.ATR FLR.ATR
  "$measure" --pairs "$pairs" --warmup "$warmup" --label "$label ($input)" \
    --lines "$lines" --bytes "$(size "$input")" --names orbitrax,floor --raw "$raw" \
    --summary "$summary.part" \
    -- "$orbitrax" "$input" OUT.ATR :: "$floor" "$input" FLR.ATR || status=$?
  want=$((records * 101))
  for out in OUT.ATR FLR.ATR; do
    if [ ! -f "$out" ]; then
      echo "  ! $out was not created, $want bytes expected ($records records)"
      status=1
    elif [ "$(size "$out")" != "$want" ]; then
      echo "  ! $out holds $(size "$out") bytes, $want expected ($records records)"
      status=1
    fi
  done
  echo
  if [ "$status" != 0 ]; then
    tail -n 1 "$summary.part" | awk -F '\t' -v OFS='\t' '{ $4 = "failed"; print }' >>"$summary"
  else
    tail -n 1 "$summary.part" >>"$summary"
  fi
  return "$status"
}

# The targets, read off the summary and the micro-benchmark output.
print_targets() {
  echo "targets (met / missed; not measured where a run or a check failed):"
  awk -F '\t' '
    function verdict(ok, state) { return state != "ok" ? "not measured" : (ok ? "met" : "missed") }
    $1 ~ /IN1M[.]TXT/ {
      printf "  wall on %s: %.3f x the floor, at most 1.20: %s\n", $1, $2, verdict($2 <= 1.20, $4)
    }
    {
      d = $3 < 0 ? -$3 : $3
      printf "  peak memory on %s: %+d KiB against the floor, within 256: %s\n", $1, $3, verdict(d <= 256, $4)
    }' "$summary"
  # Per-line conversion of each backend (BM_ConvertLine/<backend>), and the
  # software backend's time against the x87 backend's where both ran.
  awk '
    function ns(value, unit) { return unit == "us" ? value * 1000 : unit == "ms" ? value * 1e6 : value }
    $1 ~ /^BM_ConvertLine\/[a-z0-9]+_median$/ {
      backend = $1; sub(/^BM_ConvertLine\//, "", backend); sub(/_median$/, "", backend)
      t[backend] = ns($2, $3)
      printf "  per-line conversion (%s): %.1f ns, at most 170: %s\n", backend, t[backend], (t[backend] <= 170 ? "met" : "missed")
    }
    END {
      if (("x87" in t) && ("soft" in t)) {
        r = t["soft"] / t["x87"]
        printf "  per-line conversion, soft against x87: %.2f x, at most 1.5: %s\n", r, (r <= 1.5 ? "met" : "missed")
      }
    }' "$micro"
}

{
  echo "ORBITRAX whole-run benchmark, $stamp"
  echo "machine:  $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores, kernel $(uname -r)"
  echo "work dir: $dir on $(findmnt -n -o SOURCE,FSTYPE -T "$dir" 2>/dev/null | tr -s ' ')"
  echo "build:    $build ($(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")), commit $(git -C "$repo" describe --always --dirty 2>/dev/null || echo unknown)"
  echo "loads:    orbitrax: $(libraries "$orbitrax")"
  echo "          floor:    $(libraries "$floor")"
  echo "pairs:    $pairs measured after $warmup warm-up pair(s), orbitrax first in odd pairs, the floor first in even ones"
  # Other work on the machine shifts every figure; the load shows how much there was.
  echo "load:     $(cut -d ' ' -f 1-3 /proc/loadavg 2>/dev/null || echo unknown) (1, 5, 15 min) at the start"
  echo
  failed=0
  measure_input IN1K.TXT 1000 1000 "1,000 lines" || failed=1
  measure_input IN1M.TXT 1000000 1000000 "1,000,000 lines" || failed=1
  measure_input INLONG.TXT "$long_lines" "$long_lines" "$long_lines lines of 10,127 bytes" || failed=1
  measure_input INNOEND.TXT 1 1 "1 GiB, no line end" || failed=1

  # bench_convert runs this build's backend of the arithmetic model,
  # bench_convert_<backend> the other where it builds (bench/CMakeLists.txt).
  echo "per-line micro-benchmarks ($list_lines lines of the list):"
  for b in "$build"/bench/bench_convert "$build"/bench/bench_convert_* "$build"/bench/bench_parse; do
    [ -x "$b" ] || continue
    "$b" --benchmark_min_time=0.5 --benchmark_repetitions=3 \
      --benchmark_report_aggregates_only=true >>"$micro" 2>&1 || failed=1
  done
  cat "$micro"
  echo
  print_targets
  if [ "$failed" != 0 ]; then
    echo "SOME RUNS FAILED: see the lines marked ! above"
  fi
  echo "raw samples: $raw"
} 2>&1 | tee "$results"
rm -f "$summary.part"
echo "results: $results" >&2
if grep -q '^SOME RUNS FAILED' "$results"; then exit 1; fi
