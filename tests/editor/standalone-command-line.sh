#!/usr/bin/env bash
# The Standalone's command line: --help says what it is and exits 0; an unknown argument exits 2; with
# no display it says so in one line and exits 1 (it used to crash).
# Usage: standalone-command-line.sh <KQ-Zerbane executable>
set -euo pipefail

app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "standalone-command-line: $*" >&2
    exit 1
}

status=0
"$app" --help >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "--help exited with $status"
grep -q "^Usage: KQ-Zerbane" "$work/out" || fail "--help printed: $(cat "$work/out")"
grep -q "zoom" "$work/out" || fail "--help does not mention the zoom"
[ ! -s "$work/err" ] || fail "--help wrote to the error output: $(cat "$work/err")"

status=0
"$app" --frobnicate >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 2 ] || fail "an unknown argument exited with $status"
grep -q "unknown argument" "$work/err" || fail "an unknown argument printed: $(cat "$work/err")"

for display in "" ":97"; do
    status=0
    if [ -z "$display" ]; then
        env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" "$app" >"$work/out" 2>"$work/err" || status=$?
    else
        env DISPLAY="$display" HOME="$work" "$app" >"$work/out" 2>"$work/err" || status=$?
    fi
    [ "$status" -eq 1 ] || fail "without a display (DISPLAY=\"$display\") it exited with $status"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "without a display it printed: $(cat "$work/err")"
    grep -q "cannot open the display" "$work/err" || fail "without a display it printed: $(cat "$work/err")"
done

echo "standalone-command-line: passed"
