#!/usr/bin/env bash
# Starts the Standalone application on the current X display (run it under xvfb-run) with a throw-away
# home folder, captures its window, quits it with SIGINT and checks the plug-in window in the picture:
# the accent colour of the title, the faces of both unit panels and the lit LED of the ratio "6:1".
# Usage: standalone-screenshot.sh <KQ-Zerbane executable> <picture to write, PNG>
# Needs xwininfo (x11-utils) and ImageMagick.
set -euo pipefail

# shellcheck source=standalone-quit.sh
source "$(dirname "$0")/standalone-quit.sh"

app=$1
picture=$2
title=KQ-Zerbane
editor_width=1170
editor_height=594

work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "standalone-screenshot: $*" >&2
    exit 1
}

# The application writes its settings under ~/.config.
mkdir -p "$work/home"
HOME="$work/home" "$app" >"$work/app.log" 2>&1 &
pid=$!

# The top-level window's id and its geometry, once it is on the screen at its full size (a slow start, such
# as an instrumented build's, shows the window small first). The application may replace its first window
# while it starts, so a capture looks the window up again when the one it had is gone.
find_window() {
    local window= shown
    for _ in $(seq 1 200); do
        window=$(xwininfo -root -tree 2>/dev/null | awk -v name="\"$title\":" '$2 == name && $NF ~ /^\+/ { print $1, $(NF-1); exit }')
        shown=${window#* }
        [ -n "$window" ] && [ "${shown%%x*}" -ge "$editor_width" ] && break
        kill -0 "$pid" 2>/dev/null || fail "the application ended before showing its window: $(cat "$work/app.log")"
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window named $title appeared"

    local geometry
    read -r id geometry <<<"$window"
    size=${geometry%%+*}
    window_width=${size%x*}
    window_height=${size#*x}

    # The editor fills the bottom of the window's content, inside the frame's even border.
    border=$(( (window_width - editor_width) / 2 ))
    top=$(( window_height - editor_height - border ))
    if [ "$border" -lt 0 ] || [ "$top" -lt 0 ]; then
        fail "window $size is smaller than the editor"
    fi
}
find_window

capture() {
    for _ in 1 2 3 4 5; do
        if timeout 5 import -window "$id" "$work/window.png" 2>/dev/null; then
            convert "$work/window.png" -crop "${editor_width}x${editor_height}+${border}+${top}" +repage -depth 8 -strip "PNG24:$picture"
            return
        fi
        sleep 0.2
        find_window
    done
    fail "the window could not be captured"
}

# Pixels of the area (x y width height) within `tolerance` of the colour (red green blue), per channel.
count_near() {
    convert "$picture" -crop "${3}x${4}+${1}+${2}" +repage -depth 8 txt:- |
        awk -F'[(),]+' -v r="$5" -v g="$6" -v b="$7" -v t="$8" '
            function d(a, c) { return a > c ? a - c : c - a }
            NR > 1 && d($3, r) <= t && d($4, g) <= t && d($5, b) <= t { n++ }
            END { print n + 0 }'
}

expect_at_least() { # minimum description x y width height red green blue tolerance
    local minimum=$1 what=$2
    shift 2
    local n
    n=$(count_near "$@")
    [ "$n" -ge "$minimum" ] || fail "$what: $n pixels, expected at least $minimum"
}

expect_none() { # description x y width height red green blue tolerance
    local what=$1
    shift
    local n
    n=$(count_near "$@")
    [ "$n" -eq 0 ] || fail "$what: $n pixels, expected none"
}

accent="255 63 142"
ink_dim="141 138 132"
yellow="255 210 58"
face_at_150="33 35 39" # the face gradient from 0xff2a2c32 to 0xff1c1d21, 150 of 240 rows down

# Once the title shows, the window has painted itself (a slow machine takes longer).
# shellcheck disable=SC2086
for _ in $(seq 1 40); do
    capture
    [ "$(count_near 92 12 324 46 $accent 6)" -ge 600 ] && break
    sleep 0.25
done
sleep 0.5 # a few more timer periods
capture

quit_app
[ -s "$work/home/.config/$title.settings" ] || fail "no settings file was written in the temporary home"

# shellcheck disable=SC2086 # the colours are three words on purpose
{
    expect_at_least 600 "accent colour in \"ZERBANE\"" 92 12 324 46 $accent 6
    expect_none "accent colour in \"KQ-\"" 22 12 60 46 $accent 40
    expect_at_least 150 "dimmed ink in \"KQ-\"" 22 12 60 46 $ink_dim 6

    # The panels' gutters below the LINK lamps are bare face.
    expect_at_least 100 "face of unit A" 70 232 12 20 $face_at_150 3
    expect_at_least 100 "face of unit B" 70 482 12 20 $face_at_150 3

    # The programs start at "Init 5-5-5-5", ratio 6:1: its LED is lit on both units, "10 OPTO" below is not.
    expect_at_least 4 "lit 6:1 LED of unit A" 666 182 3 3 $yellow 8
    expect_at_least 4 "lit 6:1 LED of unit B" 666 432 3 3 $yellow 8
    expect_none "unlit 10 OPTO LED of unit A" 664 202 6 6 $yellow 60
}

echo "standalone-screenshot: window $size, editor written to $picture"
