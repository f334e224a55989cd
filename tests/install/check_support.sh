# Sourced by the install checks, after ORBITRAX_CHECK_NAME is set: `work`, a
# fresh directory removed when the script exits, and fail, which reports a
# failed check and leaves the script's status (`status`) at 1.
work="$(mktemp -d "${TMPDIR:-/tmp}/orbitrax-$ORBITRAX_CHECK_NAME-XXXXXX")"
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}
