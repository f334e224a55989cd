#!/bin/sh
# The Windows build's package: cpack makes orbitrax-VERSION-win64.zip, whose
# one top folder holds exactly the two programs, the README, format.md, the
# sample list and the two manuals; the documents are the repository's; the
# programs import from no DLL but the system's (KERNEL32, msvcrt); and the
# unpacked orbitrax.exe, run in that folder, converts the sample to the
# fixture's first 20 records with the converter's exact console bytes.
#
#   check_windows_zip.sh CPACK BUILD_DIR SOURCE_DIR VERSION OBJDUMP CMAKE
set -eu
# ORBITRAX_TEST_LAUNCHER (environment): the command the Windows programs
# run through (Wine).
launcher="${ORBITRAX_TEST_LAUNCHER:-}"
cpack="$1"
build="$(cd "$2" && pwd)"
source="$(cd "$3" && pwd)"
version="$4"
objdump="$5"
cmake="$6"

ORBITRAX_CHECK_NAME=zip
. "$(dirname "$0")/check_support.sh"

name="orbitrax-$version-win64"
(cd "$build" && "$cpack" -G ZIP -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  fail "cpack -G ZIP"
  exit 1
}
[ -f "$work/out/$name.zip" ] || { fail "no $name.zip: $(ls "$work/out")"; exit 1; }
mkdir "$work/unpacked"
(cd "$work/unpacked" && "$cmake" -E tar xf "$work/out/$name.zip")

(cd "$work/unpacked" && find . ! -type d | sort) >"$work/files"
cat >"$work/expected-files" <<LIST
./$name/README.md
./$name/atrtool.exe
./$name/atrtool.txt
./$name/format.md
./$name/orbitrax.exe
./$name/orbitrax.txt
./$name/sample.txt
LIST
if ! cmp -s "$work/files" "$work/expected-files"; then
  fail "the zip's files differ from the list (- expected, + in the zip):"
  diff -u "$work/expected-files" "$work/files" || true
fi
folder="$work/unpacked/$name"
for pair in README.md:README.md format.md:docs/format.md sample.txt:examples/sample.txt; do
  cmp -s "$folder/${pair%%:*}" "$source/${pair#*:}" || fail "${pair%%:*} is not ${pair#*:}"
done
for page in orbitrax atrtool; do
  head -n 1 "$folder/$page.txt" | grep -qi "^$page(1)" || fail "$page.txt is not the manual: $(head -n 1 "$folder/$page.txt")"
done

for program in orbitrax.exe atrtool.exe; do
  imports="$("$objdump" -p "$folder/$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')"
  [ "$imports" = "KERNEL32.dll msvcrt.dll " ] || fail "$program imports $imports"
done

[ "$($launcher "$folder/orbitrax.exe" --version | head -n 1)" = "orbitrax (ORBITRAX) $version" ] ||
  fail "orbitrax --version: $($launcher "$folder/orbitrax.exe" --version)"
[ "$($launcher "$folder/atrtool.exe" --version)" = "atrtool (ORBITRAX) $version" ] ||
  fail "atrtool --version: $($launcher "$folder/atrtool.exe" --version)"

cd "$folder"
runStatus=0
$launcher ./orbitrax.exe sample.txt SAMPLE.ATR >"$work/stdout" || runStatus=$?
[ "$runStatus" -eq 0 ] || fail "orbitrax on the sample: exit status $runStatus"
printf '\r\n\r\n%s\r\n\r\n\r\n\r\nImportazione ultimata in SAMPLE.ATR\r\n' \
  'Converte archivi ASTEROIDI formato testo SkyMap in xxxxx.atr per Nivora' >"$work/expected-stdout"
cmp -s "$work/stdout" "$work/expected-stdout" || fail "orbitrax's console text: $(od -c "$work/stdout" | head -n 5)"
head -c 2020 "$source/tests/fixtures/asteroids.atr" >"$work/expected.atr"
cmp -s SAMPLE.ATR "$work/expected.atr" || fail "SAMPLE.ATR is not the fixture's first 20 records"

[ "$status" -eq 0 ] && echo "$name.zip: files, documents, imports, versions and the sample's conversion as expected"
exit "$status"
