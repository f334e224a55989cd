#!/bin/sh
# Installs the WebAssembly build into a fresh prefix and checks what lands
# there: exactly the page, the Node program and the module in
# share/orbitrax/web/, the same bytes as the build tree's site, and the
# installed orbitrax.mjs converting the fixture list to asteroids.atr.
#
#   check_install.sh CMAKE NODE BUILD_DIR SOURCE_DIR
set -eu
cmake="$1"
node="$2"
build="$(cd "$3" && pwd)"
source="$(cd "$4" && pwd)"

work="$(mktemp -d "${TMPDIR:-/tmp}/orbitrax-web-install-XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
}

(cd "$prefix" && find . ! -type d | sort) >"$work/files"
cat >"$work/expected-files" <<'LIST'
./share/orbitrax/web/index.html
./share/orbitrax/web/orbitrax.mjs
./share/orbitrax/web/orbitrax_module.mjs
./share/orbitrax/web/orbitrax_module.wasm
./share/orbitrax/web/orbitrax_run.mjs
./share/orbitrax/web/page.mjs
./share/orbitrax/web/worker.mjs
LIST
if ! cmp -s "$work/files" "$work/expected-files"; then
  fail "installed files differ from the list (- expected, + installed):"
  diff -u "$work/expected-files" "$work/files" || true
fi
for file in $(cd "$prefix/share/orbitrax/web" && ls); do
  cmp -s "$prefix/share/orbitrax/web/$file" "$build/web/$file" || fail "$file differs from the build tree's"
done

mkdir "$work/run"
cp "$source/tests/fixtures/asteroids.txt" "$work/run/AST.TXT"
(cd "$work/run" && "$node" "$prefix/share/orbitrax/web/orbitrax.mjs" AST.TXT AST.ATR >stdout) || fail "the installed orbitrax.mjs: exit status $?"
cmp -s "$work/run/AST.ATR" "$source/tests/fixtures/asteroids.atr" || fail "the installed orbitrax.mjs: AST.ATR is not asteroids.atr"
printf '\r\n\r\nConverte archivi ASTEROIDI formato testo SkyMap in xxxxx.atr per Nivora\r\n\r\n\r\n\r\nImportazione ultimata in AST.ATR\r\n' >"$work/expected-stdout"
cmp -s "$work/run/stdout" "$work/expected-stdout" || fail "the installed orbitrax.mjs: its console differs"
exit "$status"
