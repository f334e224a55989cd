#!/bin/sh
# Instructions a line: the converter's run single-stepped on this processor
# (bench_count_instructions), from main, over the first line of the orbit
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

if [ ! -x "$build/orbitrax" ] || [ ! -x "$build/bench/bench_count_instructions" ]; then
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
  "$build/bench/bench_count_instructions" --from main --functions "$parts" --code-lines "$2" "$program" "$1" CNT.ATR
}
one=$(count CNT1.TXT lines1.tmp)
many=$(count CNTN.TXT linesn.tmp)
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

# The 64-byte lines of code a line runs: those entered at least 0.9 N times
# more in the run of 1 + N lines than in the run of one line, by the function
# they start in (shared libraries together). After each record's write the
# kernel's code has pushed much of these out of the instruction caches.
nm -n -C --defined-only "$program" | awk '$2 ~ /^[tTwW]$/ {
  a = $1; $1 = ""; $2 = ""; sub(/^  /, "")
  gsub(/\(anonymous namespace\)/, "{anon}"); sub(/\(.*/, ""); gsub(/\{anon\}/, "(anonymous namespace)")
  print a, substr($0, 1, 100)
}' >syms.tmp
echo
echo "code lines a line (64 bytes each, entered on at least 9 in 10 lines):"
awk -v n="$lines" '
  function hex(h,   v, i) { v = 0; h = tolower(h); for (i = 1; i <= length(h); ++i) v = v * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1; return v }
  FILENAME == "syms.tmp" { addr[++s] = hex($1); $1 = ""; sub(/^ /, ""); name[s] = $0; next }
  FILENAME == "lines1.tmp" { one[$1] = $2; next }
  $2 - one[$1] >= 0.9 * n {
    total++
    if ($1 ~ /^lib:/) { count["shared libraries"]++; next }
    a = hex($1); lo = 1; hi = s; f = 0
    while (lo <= hi) { mid = int((lo + hi) / 2); if (addr[mid] <= a) { f = mid; lo = mid + 1 } else hi = mid - 1 }
    count[f ? name[f] : "?"]++
  }
  END {
    printf "%10d  in all\n", total
    for (k in count) printf "%10d  %s\n", count[k], k | "sort -rn"
    close("sort -rn")
  }' syms.tmp lines1.tmp linesn.tmp
rm -f lines1.tmp linesn.tmp syms.tmp
