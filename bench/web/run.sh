#!/bin/sh
# The web front end's benchmark (docs/performance.md, "In the browser"):
#   1. the conversion session natively over the software arithmetic
#      (bench_web_session of the soft build) against the same
#      session in the WebAssembly module under Node (session_module.mjs),
#      on IN1M.TXT, records dropped: the cost of a line, one against the
#      other;
#   2. the two whole programs, orbitrax of the soft build against node
#      orbitrax.mjs, IN1M.TXT to OUT.ATR, output compared;
#   3. the page in headless chromium converting IN1M.TXT (page_time.mjs).
# Rounds alternate the two sides of each comparison, on the cores named;
# the medians and the ratios are printed, with the load average before and
# after. Nothing is asserted.
#
#   bench/web/run.sh
#
# Builds what it runs: build-soft/ (the soft preset) and build-wasm/ (the
# wasm preset) of the repository, and needs npm ci for the page.
#
# Settings (environment):
#   ORBITRAX_BENCH_DIR     work directory, shared with bench/run.sh
#                          (default ${TMPDIR:-/tmp}/orbitrax-bench)
#   ORBITRAX_BENCH_ROUNDS  rounds of each comparison (default 5)
#   ORBITRAX_BENCH_CPUS    taskset's core list: the first core for 1 and 2,
#                          all of them for the page (default 2,3)
set -eu

repo=$(cd "$(dirname "$0")/../.." && pwd)
dir=${ORBITRAX_BENCH_DIR:-${TMPDIR:-/tmp}/orbitrax-bench}
rounds=${ORBITRAX_BENCH_ROUNDS:-5}
cpus=${ORBITRAX_BENCH_CPUS:-2,3}
first_cpu=${cpus%%[,-]*}

cd "$repo"
[ -x build-soft/orbitrax ] || cmake --preset soft >/dev/null
cmake --build --preset soft -j8 --target orbitrax bench_web_session bench_gen_input >/dev/null
[ -f build-wasm/web/orbitrax_module.wasm ] || cmake --preset wasm >/dev/null
cmake --build --preset wasm -j8 >/dev/null
site=$repo/build-wasm/web
mkdir -p "$dir"
build-soft/bench/bench_gen_input --if-missing --lines 1000000 tests/fixtures/asteroids.txt "$dir/IN1M.TXT"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); node $(node --version)"
echo "commit: $(git rev-parse --short HEAD 2>/dev/null || echo unknown); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "rounds: $rounds; cores: $first_cpu for the sessions and the programs, $cpus for the page"

# Runs the commands $1 and $2 once a round each, $1 first in the odd rounds
# and $2 first in the even ones.
alternate() {
  for round in $(seq "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then "$1"; "$2"; else "$2"; "$1"; fi
  done
}
# Prints the median of $1 and of $2 (files of seconds, one a line), their
# lines per second for 1,000,000 lines, and the ratio of the second to the
# first.
report() {
  awk -v a="$(median <"$1")" -v b="$(median <"$2")" -v la="$3" -v lb="$4" -v what="$5" 'BEGIN {
    printf "%s: %.3f s, %.0f lines/s\n%s: %.3f s, %.0f lines/s\nratio %s: %.2f\n", la, a, 1e6 / a, lb, b, 1e6 / b, what, b / a }'
}
wall() { start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N); awk -v ns=$((end - start)) 'BEGIN { printf "%.6f\n", ns / 1e9 }'; }

echo "== 1. the session, IN1M.TXT, records dropped"
native_session() {
  taskset -c "$first_cpu" build-soft/bench/bench_web_session "$dir/IN1M.TXT" | awk '{ print $2 }' >>"$scratch/native"
}
module_session() {
  taskset -c "$first_cpu" node bench/web/session_module.mjs "$site" "$dir/IN1M.TXT" | awk '{ print $2 }' >>"$scratch/module"
}
alternate native_session module_session
report "$scratch/native" "$scratch/module" "native soft" "module under Node" "module / native"

echo "== 2. the programs, IN1M.TXT to OUT.ATR"
native_program() {
  (cd "$dir" && wall taskset -c "$first_cpu" "$repo/build-soft/orbitrax" IN1M.TXT OUT.ATR) >>"$scratch/native-run"
  mv "$dir/OUT.ATR" "$scratch/native.atr"
}
node_program() {
  (cd "$dir" && wall taskset -c "$first_cpu" node "$site/orbitrax.mjs" IN1M.TXT OUT.ATR) >>"$scratch/node-run"
  if [ -f "$scratch/native.atr" ] && ! cmp -s "$dir/OUT.ATR" "$scratch/native.atr"; then echo "OUT.ATR DIFFERS from orbitrax's"; fi
  rm -f "$dir/OUT.ATR"
}
alternate native_program node_program
report "$scratch/native-run" "$scratch/node-run" "orbitrax (soft)" "node orbitrax.mjs" "node / native"

echo "== 3. the page in headless chromium, IN1M.TXT"
taskset -c "$cpus" node bench/web/page_time.mjs "$site" "$dir/IN1M.TXT" "$rounds" >"$scratch/page"
worker=$(awk '{ print $2 }' "$scratch/page" | median)
all=$(awk '{ print $3 }' "$scratch/page" | median)
echo "in the worker (read, convert, records to the page): $worker s; chosen to all shown: $all s (medians of $rounds)"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
