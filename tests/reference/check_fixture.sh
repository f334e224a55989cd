#!/bin/sh
# Re-runs the reference model over a source list and compares its records
# with the expected record file, byte for byte.
#
#   check_fixture.sh MODEL SOURCE EXPECTED
#
# Exit status 0: the same bytes; 1: they differ or the model failed; 77: no
# python3 here, the check is skipped.
set -eu
model=$1
source=$2
expected=$3

if ! command -v python3 >/dev/null 2>&1; then
  echo "python3 not found: the reference model cannot run here, the check is skipped"
  exit 77
fi

out=$(mktemp "${TMPDIR:-/tmp}/orbitrax-model-XXXXXX")
trap 'rm -f "$out"' EXIT
python3 "$model" "$source" "$out"
if cmp "$expected" "$out"; then
  echo "$(basename "$expected"): $(wc -c <"$out") bytes, the same as the model's"
else
  echo "$(basename "$expected") differs from what $(basename "$model") makes of $(basename "$source")"
  exit 1
fi
