#!/bin/sh
# Runs the console tests of a Windows test program under a terminal
# (script), where Wine gives the program a console, and passes when every
# one of them ran and passed: none skipped for want of a console.
#
#   on_a_console.sh EMULATOR PROGRAM FILTER COUNT
set -eu
emulator="$1"
program="$2"
filter="$3"
count="$4"
work="$(mktemp -d "${TMPDIR:-/tmp}/orbitrax-console-XXXXXX")"
trap 'rm -rf "$work"' EXIT
status=0
# The results go to a file of the working directory: a name the program
# takes as Windows names it.
cd "$work"
script -qec "'$emulator' '$program' --gtest_filter='$filter' --gtest_output=xml:results.xml" /dev/null \
  >"$work/console" 2>&1 || status=$?
[ -f "$work/results.xml" ] || { echo "FAIL: no results (exit status $status)"; cat "$work/console"; exit 1; }
grep -q "<testsuites tests=\"$count\" failures=\"0\"" "$work/results.xml" || { cat "$work/results.xml"; exit 1; }
if grep -q '<skipped' "$work/results.xml"; then
  echo "FAIL: skipped, no console under the terminal"
  cat "$work/results.xml"
  exit 1
fi
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; exit 1; }
echo "$count console tests ran under a terminal and passed"
