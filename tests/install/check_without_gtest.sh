#!/bin/sh
# A machine without GoogleTest: configuring succeeds with one warning that
# the tests are left out, no test program is generated, the two programs
# build, and the converter built there converts the sample list (from the
# build directory, by ../examples/sample.txt).
#
#   check_without_gtest.sh CMAKE CXX_COMPILER SOURCE_DIR [TOOLCHAIN_FILE [SUFFIX]]
#
# With a toolchain file (a cross build) the configure uses it in place of the
# compiler alone, so that the programs are built as the cross build builds
# them (statically, to run under the launcher). SUFFIX ends the programs'
# file names (.exe for Windows).
set -eu
# ORBITRAX_TEST_LAUNCHER (environment): the command the built programs run
# through (the emulator of a cross build); empty or unset: none.
launcher="${ORBITRAX_TEST_LAUNCHER:-}"
cmake="$1"
compiler="$2"
source="$(cd "$3" && pwd)"
suffix="${5:-}"
if [ -n "${4:-}" ]; then
  compilerSetting="-DCMAKE_TOOLCHAIN_FILE=$4"
else
  compilerSetting="-DCMAKE_CXX_COMPILER=$compiler"
fi

ORBITRAX_CHECK_NAME=nogtest
. "$(dirname "$0")/check_support.sh"

if ! "$cmake" -S "$source" -B "$work/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    "$compilerSetting" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  echo "FAIL: configuring without GoogleTest"
  exit 1
fi
grep -q "GoogleTest not found (Debian package libgtest-dev): the tests are left out" "$work/configure.log" ||
  fail "no warning that the tests are left out: $(cat "$work/configure.log")"
"$cmake" --build "$work/build" --target help >"$work/targets"
grep -q 'tests_\|orbitrax_test_support' "$work/targets" && fail "test programs generated: $(grep 'tests_' "$work/targets")"

if ! "$cmake" --build "$work/build" --target orbitrax atrtool -j 2 >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log"
  echo "FAIL: building orbitrax and atrtool without GoogleTest"
  exit 1
fi

mkdir "$work/examples"
cp "$source/examples/sample.txt" "$work/examples/"
cd "$work/build"
runStatus=0
$launcher "./orbitrax$suffix" ../examples/sample.txt sample.atr >/dev/null || runStatus=$?
[ "$runStatus" -eq 0 ] || fail "the sample's conversion: exit status $runStatus"
head -c 2020 "$source/tests/fixtures/asteroids.atr" >"$work/expected.atr"
cmp -s sample.atr "$work/expected.atr" || fail "sample.atr is not the fixture's first 20 records"

[ "$status" -eq 0 ] && echo "configured without GoogleTest, built, converted the sample"
exit "$status"
