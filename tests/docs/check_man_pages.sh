#!/bin/sh
# Renders each man page given with groff and fails on any warning or error
# (groff -ww -z prints nothing for a clean page). Exits 77, which the test
# counts as skipped, when groff is not installed.
command -v groff >/dev/null 2>&1 || { echo "groff is not installed: man pages not checked"; exit 77; }
status=0
for page in "$@"; do
  [ -r "$page" ] || { echo "$page: cannot read"; status=1; continue; }
  output="$(groff -man -Tutf8 -ww -z "$page" 2>&1)"
  if [ -n "$output" ]; then
    printf '%s:\n%s\n' "$page" "$output"
    status=1
  fi
done
exit "$status"
