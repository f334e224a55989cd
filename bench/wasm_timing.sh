#!/bin/sh
# The per-line timing (bench/bench_line_timing.cpp) as a WebAssembly module under
# Node, with the software backend of the arithmetic model, and the same
# program of a native build beside it, the two taking turns.
#
#   bench/wasm_timing.sh [native-build-dir] [ROUNDS]
#
# Builds the module with emscripten's em++ (Debian's emscripten) into
# build-wasm-timing/ of the repository, at the native build's optimisation
# (-O2), with the conversion's flags (-ffp-contract=off) and those of the
# wasm preset's conversion (cmake/toolchains/emscripten.cmake: its libc++
# 13 compat header, C++ exceptions as WebAssembly exceptions, link-time
# optimisation), then runs it and native-build-dir/bench/
# bench_line_timing (default build/, built first) in turn, three times
# each with ROUNDS rounds (default 5). Each run prints its digest of the
# records: the module's must be the native build's.
#
# Settings (environment):
#   ORBITRAX_WASM_EXCEPTIONS  wasm (default) or js: emscripten's exceptions
#                             through JavaScript (-fexceptions), for
#                             engines without WebAssembly exceptions
#   ORBITRAX_BENCH_LIST       the orbit list (default tests/fixtures/asteroids.txt)
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-$repo/build}
rounds=${2:-5}
list=${ORBITRAX_BENCH_LIST:-$repo/tests/fixtures/asteroids.txt}
out=$repo/build-wasm-timing
case ${ORBITRAX_WASM_EXCEPTIONS:-wasm} in
  wasm) exceptions=-fwasm-exceptions ;;
  js) exceptions=-fexceptions ;;
  *) echo "wasm_timing.sh: ORBITRAX_WASM_EXCEPTIONS is wasm or js" >&2; exit 2 ;;
esac

# emscripten's optimizer needs acorn, which Debian installs into its shared
# Node folder; Node 20 runs this loader only without its built-in fetch.
NODE_PATH=$(dpkg -L node-acorn | grep -m 1 '/nodejs$' || echo /usr/share/nodejs)
export NODE_PATH
mkdir -p "$out"

src=$repo/src
em++ -std=c++20 -O2 -ffp-contract=off "$exceptions" -flto -DORBITRAX_ARITHMETIC_SOFT=1 \
  -DORBITRAX_FIXTURES="\"$repo/tests/fixtures\"" -include "$repo/web/compat/libcxx13.hpp" -I"$src" \
  "$src/conversion/asteroid_fields.cpp" "$src/conversion/extended_soft.cpp" "$src/conversion/julian_day.cpp" \
  "$src/conversion/line_conversion.cpp" "$src/conversion/line_failure.cpp" "$src/conversion/numeric_text.cpp" \
  "$src/conversion/orbit_derivation.cpp" "$src/recordfile/orbit_record.cpp" "$src/common/failure.cpp" "$src/common/text_builder.cpp" \
  "$repo/bench/bench_line_timing.cpp" -sNODERAWFS=1 -sENVIRONMENT=node -o "$out/bench_line_timing.js"

if [ ! -x "$native/bench/bench_line_timing" ]; then
  (cd "$repo" && cmake --preset default -B "$native" >/dev/null)
fi
cmake --build "$native" -j8 --target bench_line_timing >/dev/null

echo "load average at the start: $(cut -d ' ' -f 1-3 /proc/loadavg)"
for pass in 1 2 3; do
  echo "== pass $pass: WebAssembly under Node $(node --version) ($exceptions)"
  node --no-experimental-fetch "$out/bench_line_timing.js" "$list" "$rounds"
  echo "== pass $pass: native ($native)"
  "$native/bench/bench_line_timing" "$list" "$rounds"
done
