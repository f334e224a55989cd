#!/bin/sh
# The README's two set-up commands, as written there, one after the other in
# one shell and in both orders, from the root of a copy of the source tree:
# each must find its presets from where the other left the shell, and the
# shell must end in the root. The build-and-convert command runs for real
# (a build of the two programs) and must write the sample list's 20 records;
# the tests' command would build and run this very suite again, so its
# cmake and ctest only check that each preset they are given is one of the
# presets read from the directory they are started in. The release programs
# it built then convert the whole fixture list to the fixture's records: the
# suite's own build has another optimisation level than the one shipped.
#
#   check_readme_commands.sh CMAKE CTEST SOURCE_DIR
set -eu
# Full paths: the commands' own cmake and ctest, first on PATH, call these.
cmake="$(command -v "$1")"
ctest="$(command -v "$2")"
source="$(cd "$3" && pwd)"

ORBITRAX_CHECK_NAME=readme
. "$(dirname "$0")/check_support.sh"

# The section's indented lines are its commands: two, one of them the
# tests' (the one that runs ctest).
awk '/^## / { inside = ($0 == "## Set-up on a fresh machine") } inside && /^    [^ ]/ { sub(/^    /, ""); print }' \
  "$source/README.md" >"$work/commands"
[ "$(wc -l <"$work/commands")" -eq 2 ] || {
  echo "FAIL: the README's set-up section has not two commands:"
  cat "$work/commands"
  exit 1
}
convertCommand="$(grep -v 'ctest' "$work/commands" || true)"
testCommand="$(grep 'ctest' "$work/commands" || true)"
[ -n "$convertCommand" ] && [ -n "$testCommand" ] || {
  echo "FAIL: not one build-and-convert command and one test command:"
  cat "$work/commands"
  exit 1
}

tree="$work/tree"
mkdir "$tree"
(cd "$source" && tar --exclude='./build*' --exclude=./.git -cf - .) | (cd "$tree" && tar -xf -)

# The commands' programs, first on PATH. nproc says 2: a test shares the
# machine, and the build's parallelism changes nothing of what it makes.
bin="$work/bin"
mkdir "$bin"
cat >"$bin/nproc" <<'EOF'
#!/bin/sh
echo 2
EOF
# With ORBITRAX_README_CHECK_ONLY=1, a call is logged with its directory
# and stands for its work only by checking that its preset is read from
# there; otherwise it is the real program.
cat >"$bin/cmake" <<EOF
#!/bin/sh
[ "\${ORBITRAX_README_CHECK_ONLY:-0}" = 1 ] || exec "$cmake" "\$@"
echo "cmake \$* in \$PWD" >>"$work/calls"
case "\$1 \$2" in
  "--preset "*) list="--list-presets" name="\$2" ;;
  "--build --preset") list="--build --list-presets" name="\$3" ;;
  *) echo "cmake \$*: not a preset call"; exit 1 ;;
esac
"$cmake" \$list >"$work/presets" 2>&1 && grep -q "^  \"\$name\"" "$work/presets" ||
  { echo "cmake \$*: no such preset in \$PWD:"; cat "$work/presets"; exit 1; }
EOF
cat >"$bin/ctest" <<EOF
#!/bin/sh
[ "\${ORBITRAX_README_CHECK_ONLY:-0}" = 1 ] || exec "$ctest" "\$@"
echo "ctest \$* in \$PWD" >>"$work/calls"
[ "\$1" = --preset ] || { echo "ctest \$*: not a preset call"; exit 1; }
"$ctest" --list-presets >"$work/presets" 2>&1 && grep -q "^  \"\$2\"" "$work/presets" ||
  { echo "ctest \$*: no such preset in \$PWD:"; cat "$work/presets"; exit 1; }
EOF
chmod +x "$bin/nproc" "$bin/cmake" "$bin/ctest"

# Runs the two commands in the given order in one shell, then checks where
# it ended, the tests' command's calls, and the record file the other wrote.
runInOrder() {
  order="$1"
  if [ "$order" = "convert-then-test" ]; then
    first="$convertCommand" firstCheckOnly=0 second="$testCommand" secondCheckOnly=1
  else
    first="$testCommand" firstCheckOnly=1 second="$convertCommand" secondCheckOnly=0
  fi
  find "$tree" -name '*.atr' ! -path "$tree/tests/*" -exec rm -f {} +
  rm -f "$work/calls"
  touch "$work/before"
  cat >"$work/script" <<EOF
cd "$tree"
export ORBITRAX_README_CHECK_ONLY=$firstCheckOnly
$first || exit 11
export ORBITRAX_README_CHECK_ONLY=$secondCheckOnly
$second || exit 12
pwd >"$work/cwd"
EOF
  runStatus=0
  PATH="$bin:$PATH" sh "$work/script" >"$work/out" 2>&1 || runStatus=$?
  if [ "$runStatus" -ne 0 ]; then
    tail -n 40 "$work/out"
    case "$runStatus" in
      11) fail "$order: the first command failed" ;;
      12) fail "$order: the second command failed after the first" ;;
      *) fail "$order: the shell ended with status $runStatus" ;;
    esac
    return
  fi
  [ "$(cat "$work/cwd")" = "$tree" ] || fail "$order: the shell ended in $(cat "$work/cwd"), not the root"
  [ "$(wc -l <"$work/calls")" -eq 3 ] || fail "$order: the tests' command made these calls: $(cat "$work/calls")"
  grep -v " in $tree\$" "$work/calls" && fail "$order: a call of the tests' command not in the root (above)"
  find "$tree" -name '*.atr' -newer "$work/before" >"$work/written"
  if [ "$(wc -l <"$work/written")" -ne 1 ]; then
    fail "$order: not one record file written: $(cat "$work/written")"
    return
  fi
  written="$(cat "$work/written")"
  head -c 2020 "$source/tests/fixtures/asteroids.atr" >"$work/expected.atr"
  cmp -s "$written" "$work/expected.atr" || fail "$order: ${written#"$tree/"} is not the fixture's first 20 records"
  # The converter's console text ends the output.
  printf 'Importazione ultimata in SAMPLE.ATR\r\n' >"$work/expected-end"
  tail -c "$(wc -c <"$work/expected-end")" "$work/out" | cmp -s - "$work/expected-end" ||
    fail "$order: the output does not end with the converter's closing message: $(tail -n 3 "$work/out")"
}

runInOrder convert-then-test
runInOrder test-then-convert

if [ -f "$work/written" ] && [ "$(wc -l <"$work/written")" -eq 1 ]; then
  programs="$(dirname "$(cat "$work/written")")"
  mkdir "$work/list"
  cp "$source/tests/fixtures/asteroids.txt" "$work/list/AST.TXT"
  runStatus=0
  (cd "$work/list" && "$programs/orbitrax" AST.TXT AST.ATR >/dev/null) || runStatus=$?
  [ "$runStatus" -eq 0 ] || fail "the release orbitrax on the fixture list: exit status $runStatus"
  cmp -s "$work/list/AST.ATR" "$source/tests/fixtures/asteroids.atr" ||
    fail "the release orbitrax's records of the fixture list are not the fixture's"
fi

[ "$status" -eq 0 ] && echo "the README's two commands, in both orders in one shell, and the release build's records as expected"
exit "$status"
