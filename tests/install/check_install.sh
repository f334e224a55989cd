#!/bin/sh
# Installs the build into a fresh prefix, stripped as the README says, and
# checks what lands there: the exact list of files, the documents as they are
# in the repository (the man pages and the changelog compressed), the
# versions the two programs report, and that the installed orbitrax converts
# the installed sample list to the fixture's first 20 records, with the
# converter's exact console bytes.
#
#   check_install.sh CMAKE BUILD_DIR SOURCE_DIR VERSION
set -eu
# ORBITRAX_TEST_LAUNCHER (environment): the command the built programs run
# through (the emulator of a cross build); empty or unset: none.
launcher="${ORBITRAX_TEST_LAUNCHER:-}"
cmake="$1"
build="$(cd "$2" && pwd)"
source="$(cd "$3" && pwd)"
version="$4"

ORBITRAX_CHECK_NAME=install
. "$(dirname "$0")/check_support.sh"
prefix="$work/prefix"

"$cmake" --install "$build" --strip --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  fail "cmake --install"
  exit 1
}

(cd "$prefix" && find . ! -type d | sort) >"$work/files"
cat >"$work/expected-files" <<'LIST'
./bin/atrtool
./bin/orbitrax
./share/bash-completion/completions/atrtool
./share/bash-completion/completions/orbitrax
./share/doc/orbitrax/README.md
./share/doc/orbitrax/changelog.gz
./share/doc/orbitrax/copyright
./share/doc/orbitrax/examples/sample.txt
./share/doc/orbitrax/format.md
./share/man/man1/atrtool.1.gz
./share/man/man1/orbitrax.1.gz
LIST
if ! cmp -s "$work/files" "$work/expected-files"; then
  fail "installed files differ from the list (- expected, + installed):"
  diff -u "$work/expected-files" "$work/files" || true
fi

for pair in \
  share/doc/orbitrax/README.md:README.md \
  share/doc/orbitrax/format.md:docs/format.md \
  share/doc/orbitrax/examples/sample.txt:examples/sample.txt \
  share/doc/orbitrax/copyright:docs/copyright \
  share/doc/orbitrax/changelog.gz:docs/changelog \
  share/man/man1/orbitrax.1.gz:docs/man/orbitrax.1 \
  share/man/man1/atrtool.1.gz:docs/man/atrtool.1 \
  share/bash-completion/completions/orbitrax:completions/orbitrax \
  share/bash-completion/completions/atrtool:completions/atrtool; do
  installed="$prefix/${pair%%:*}"
  case "$installed" in
    *.gz) gzip -dc "$installed" >"$work/unpacked" || fail "${pair%%:*} is not a gzip file" ;;
    *) cp "$installed" "$work/unpacked" ;;
  esac
  cmp -s "$work/unpacked" "$source/${pair#*:}" || fail "${pair%%:*} is not ${pair#*:}"
done

[ -x "$prefix/bin/orbitrax" ] && [ -x "$prefix/bin/atrtool" ] || fail "the programs are not executable"
[ "$($launcher "$prefix/bin/orbitrax" --version | head -n 1)" = "orbitrax (ORBITRAX) $version" ] ||
  fail "orbitrax --version: $($launcher "$prefix/bin/orbitrax" --version)"
[ "$($launcher "$prefix/bin/atrtool" --version)" = "atrtool (ORBITRAX) $version" ] ||
  fail "atrtool --version: $($launcher "$prefix/bin/atrtool" --version)"

# The sample by a relative path from a directory beside the prefix: its
# first point comes first, so the stem is empty and the name passes.
mkdir "$work/run"
cd "$work/run"
runStatus=0
$launcher "$prefix/bin/orbitrax" ../prefix/share/doc/orbitrax/examples/sample.txt sample.atr >"$work/stdout" || runStatus=$?
[ "$runStatus" -eq 0 ] || fail "orbitrax on the installed sample: exit status $runStatus"
printf '\r\n\r\nConverte archivi ASTEROIDI formato testo SkyMap in xxxxx.atr per Nivora\r\n\r\n\r\n\r\nImportazione ultimata in SAMPLE.ATR\r\n' >"$work/expected-stdout"
cmp -s "$work/stdout" "$work/expected-stdout" || fail "orbitrax's console text: $(od -c "$work/stdout" | head -n 5)"
head -c 2020 "$source/tests/fixtures/asteroids.atr" >"$work/expected.atr"
cmp -s sample.atr "$work/expected.atr" || fail "sample.atr is not the fixture's first 20 records"
[ "$(ls)" = "sample.atr" ] || fail "the run left other files: $(ls)"

[ "$status" -eq 0 ] && echo "installed files, documents, versions and the sample's conversion as expected"
exit "$status"
