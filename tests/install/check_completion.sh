#!/usr/bin/env bash
# The bash completion files of both programs: sourced into a bash of their
# own, each completes a command line as its header says, in a directory of
# known files; and atrtool's offers every command and long option that
# `atrtool --help` lists, so that neither is forgotten when the other
# changes.
#
#   check_completion.sh SOURCE_DIR ATRTOOL
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
atrtool="$2"
# ORBITRAX_TEST_LAUNCHER (environment): the command the built programs run
# through (the emulator of a cross build); empty or unset: none.
launcher="${ORBITRAX_TEST_LAUNCHER:-}"

work="$(mktemp -d "${TMPDIR:-/tmp}/orbitrax-completion-XXXXXX")"
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

# shellcheck source=/dev/null
. "$source_dir/completions/atrtool"
# shellcheck source=/dev/null
. "$source_dir/completions/orbitrax"
cd "$work"
mkdir sub
touch A.ATR b.atr c.Atr notes.txt LIST.TXT sub/x.atr

# expect FUNCTION "WORD WORD ... WORD" "EXPECTED": the words as bash splits
# a command line (an "=" is a word of its own), the last one being
# completed; EXPECTED the completions, sorted, one blank apart.
expect() {
  local function=$1 expected=$3
  read -r -a COMP_WORDS <<<"$2"
  [[ $2 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function" || true
  local got
  got="$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ *$//')"
  [[ $got == "$expected" ]] || fail "'$2': '$got', expected '$expected'"
}

expect _atrtool "atrtool " "check diff dump info"
expect _atrtool "atrtool d" "diff dump"
expect _atrtool "atrtool -" "--help --version -V -h"
expect _atrtool "atrtool dump --f" "--fields= --format="
expect _atrtool "atrtool dump --format =" "csv json jsonl table tsv"
expect _atrtool "atrtool dump --format = j" "json jsonl"
expect _atrtool "atrtool dump --format t" "table tsv"
expect _atrtool "atrtool dump --encoding = c" "cp1252 cp437"
expect _atrtool "atrtool dump --fields = name,rec" "name,record"
expect _atrtool "atrtool dump --fields = perihelionD" "perihelionDay perihelionDistance"
expect _atrtool "atrtool dump --records = " ""
expect _atrtool "atrtool diff -" "--brief --color --color= --help --max-count= --max-ulps= --version -V -h -q"
expect _atrtool "atrtool diff --color = n" "never"
expect _atrtool "atrtool check --s" "--strict"
expect _atrtool "atrtool info --" "--help --version"
expect _atrtool "atrtool dump " "A.ATR b.atr c.Atr sub"
expect _atrtool "atrtool diff A.ATR " "A.ATR b.atr c.Atr sub"
expect _atrtool "atrtool dump --format = csv " "A.ATR b.atr c.Atr sub"
expect _atrtool "atrtool dump sub/" "sub/x.atr"
expect _atrtool "atrtool check " "A.ATR LIST.TXT b.atr c.Atr notes.txt sub"
expect _atrtool "atrtool check L" "LIST.TXT"
expect _atrtool "atrtool check -- -" ""
expect _orbitrax "orbitrax " "A.ATR LIST.TXT b.atr c.Atr notes.txt sub"
expect _orbitrax "orbitrax -" "--help --version"
expect _orbitrax "orbitrax LIST.TXT " "A.ATR b.atr c.Atr sub"
expect _orbitrax "orbitrax LIST.TXT A.ATR " ""
expect _orbitrax "orbitrax --help " ""

[[ $(complete -p atrtool) == "complete -F _atrtool atrtool" ]] || fail "atrtool: $(complete -p atrtool)"
[[ $(complete -p orbitrax) == "complete -F _orbitrax orbitrax" ]] || fail "orbitrax: $(complete -p orbitrax)"

# Every command and long option of atrtool's help is in its completion.
help="$($launcher "$atrtool" --help)"
for word in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u) dump diff check info; do
  grep -q -- "[ \"]${word}[= \"]" "$source_dir/completions/atrtool" || fail "the completion lacks $word"
done
for file in atrtool orbitrax; do
  head -n 1 "$source_dir/completions/$file" | grep -q '^#!' && fail "$file starts with #!: it is sourced, not run"
done

[ "$status" -eq 0 ] && echo "both completions as expected"
exit "$status"
