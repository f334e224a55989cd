#!/bin/sh
# Instructions a line: the converter's run single-stepped on this processor
# (orbitrax_count_instructions), from main, over the first line of the orbit
# list and over its first 1 + N lines; the difference divided by N is what
# one line costs, the whole run sequence and each part of it. See
# docs/performance.md.
#
#   bench/instructions.sh [build-dir]
#
# build-dir defaults to build-bench/ of the repository (configured with the
# bench preset when it holds no orbitrax yet, built first).
#
# Settings (environment):
#   ORBITRAX_BENCH_DIR    work directory (default ${TMPDIR:-/tmp}/orbitrax-bench)
#   ORBITRAX_COUNT_LINES  N (default 100; single steps are slow: 15 to 20 s for 100)
#   ORBITRAX_COUNT_PROGRAM the converter to count (default build-dir/orbitrax),
#                         so that an older build can be counted with these tools
#   ORBITRAX_BENCH_LIST   the orbit list (default tests/fixtures/asteroids.txt)
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-bench}
case $build in /*) ;; *) build=$(pwd)/$build ;; esac
dir=${ORBITRAX_BENCH_DIR:-${TMPDIR:-/tmp}/orbitrax-bench}
lines=${ORBITRAX_COUNT_LINES:-100}
list=${ORBITRAX_BENCH_LIST:-$repo/tests/fixtures/asteroids.txt}
program=${ORBITRAX_COUNT_PROGRAM:-$build/orbitrax}

if [ ! -x "$build/orbitrax" ] || [ ! -x "$build/bench/orbitrax_count_instructions" ]; then
  (cd "$repo" && cmake --preset bench -B "$build")
fi
cmake --build "$build" -j"$(nproc)" >/dev/null
[ -r "$list" ] || { echo "instructions.sh: cannot read the orbit list $list" >&2; exit 1; }
mkdir -p "$dir"
cd "$dir"

# The parts, inclusive: each counts what it calls. A line runs through the
# unchecked parts; the checked conversion only after a fault (0 calls on a
# list that converts). The record write has no function of its own (the
# run's loop holds it): its encoding is a part, the rest of it counts in the
# whole run sequence.
parts="orbitrax::LineReader::readSourceLine,orbitrax::convertLine,orbitrax::readAsteroidFieldsUnchecked"
parts="$parts,orbitrax::parseNumericFieldUnchecked"
parts="$parts,orbitrax::deriveOrbitUnchecked,orbitrax::julianDayFromDateUnchecked,orbitrax::dateFromJulianDayUnchecked"
parts="$parts,orbitrax::convertLineChecked,orbitrax::encodeRecord"

head -n 1 "$list" >CNT1.TXT
head -n $((lines + 1)) "$list" >CNTN.TXT
[ "$(grep -c . CNTN.TXT)" = $((lines + 1)) ] || { echo "instructions.sh: the list has fewer than $((lines + 1)) lines" >&2; exit 1; }

count() {
  "$build/bench/orbitrax_count_instructions" --from main --functions "$parts" "$program" "$1" CNT.ATR
}
one=$(count CNT1.TXT)
many=$(count CNTN.TXT)
rm -f CNT.ATR

echo "instructions a line: $program"
echo "lines 2 to $((lines + 1)) of $list, single-stepped from main"
printf '%s\n' "$one" | awk 'NR == 1 { print $1 } NR > 1 { print $1, $2 }' >one.tmp
printf '%s\n' "$many" | awk 'NR == 1 { print $1 } NR > 1 { print $1, $2 }' >many.tmp
printf '%s\n' "$many" | awk 'NR > 1 { sub(/^ *[0-9]+ +[0-9]+ calls +/, ""); print }' >names.tmp
paste -d ' ' one.tmp many.tmp | awk -v n="$lines" '
  NR == 1 { printf "%10.1f  the whole run sequence\n", ($2 - $1) / n; next }
  { printf "%10.1f  %6.2f calls  ", ($3 - $1) / n, ($4 - $2) / n; getline name < "names.tmp"; print name }'
rm -f one.tmp many.tmp names.tmp
