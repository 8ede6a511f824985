#!/usr/bin/env bash
# The Standalone under a window manager (openbox), driven from the keyboard with xdotool: one title
# bar, a size the window manager cannot change, Tab and the arrow keys, a typed knob value, the
# sound dialog typed into, and every zoom step (Ctrl +), each captured and compared, scaled back
# down, with the 100 % picture. Run it under xvfb-run with a screen of at least 2400 x 1300.
# Usage: standalone-window.sh <KQ-Zerbane executable> <folder for the pictures>
# Needs openbox, xdotool, xwininfo, xprop (x11-utils) and ImageMagick.
set -euo pipefail

# shellcheck source=standalone-quit.sh
source "$(dirname "$0")/standalone-quit.sh"

app=$1
pictures=$2
mkdir -p "$pictures"

work=$(mktemp -d)
pid=
wm=
cleanup() {
    for p in $pid $wm; do kill -KILL "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "standalone-window: $*" >&2
    exit 1
}

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME"

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
    sleep 0.1
done

"$app" >"$work/app.log" 2>&1 &
pid=$!

window=
for _ in $(seq 1 200); do
    window=$(xdotool search --name '^KQ-Zerbane$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && [ "$(xwininfo -id "$window" | awk '/Width:/ { print $2 }')" -ge 1170 ] && break
    kill -0 "$pid" 2>/dev/null || fail "the application ended before showing its window: $(cat "$work/app.log")"
    sleep 0.1
done
[ -n "$window" ] || fail "no window named KQ-Zerbane appeared"
sleep 1

size() { xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

# The editor fills the bottom of the window's content; the framework may show a 30-pixel notice above it.
capture() { # picture-name editor-width editor-height
    local shown=${3}
    import -window "$window" "$work/window.png"
    local height
    height=$(identify -format '%h' "$work/window.png")
    convert "$work/window.png" -crop "${2}x${3}+0+$((height - shown))" +repage -depth 8 -strip "PNG24:$pictures/$1"
}

# One title bar: the content is exactly as wide as the editor (the framework's own frame added a border
# and a bar), and the window manager's frame is the window's parent.
read -r width height < <(size | tr x ' ')
[ "$width" -eq 1170 ] || fail "the window is $width wide, not the editor's 1170"
[ "$height" -eq 594 ] || [ "$height" -eq 624 ] || fail "the window is $height high"

# The window manager is told the size is fixed, and a request to resize it changes nothing.
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q "minimum size: $width by $height" <<<"$hints" || fail "no fixed minimum size: $hints"
grep -q "maximum size: $width by $height" <<<"$hints" || fail "no fixed maximum size: $hints"
xdotool windowsize "$window" 1600 981
sleep 0.5
[ "$(size)" = "${width}x${height}" ] || fail "the window manager resized the window to $(size)"

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 0.3
press() { xdotool key --delay 60 "$@"; sleep 0.3; }

differs() { # picture picture x y w h: pixels of the area that differ by more than a fifth
    convert "$1" -crop "$5x$6+$3+$4" +repage "$work/a.png"
    convert "$2" -crop "$5x$6+$3+$4" +repage "$work/b.png"
    compare -metric AE -fuzz 20% "$work/a.png" "$work/b.png" null: 2>&1 || true
}

# Captures `picture` until the area (x y w h) differs from `reference` in more than `minimum` pixels;
# false after ten seconds (a loaded machine paints late).
changes_within() { # reference picture minimum x y w h
    for _ in $(seq 1 40); do
        capture "$2" 1170 594
        [ "$(differs "$pictures/$1" "$pictures/$2" "$4" "$5" "$6" "$7")" -gt "$3" ] && return 0
        sleep 0.25
    done
    return 1
}

capture start.png 1170 594

# Tab reaches the program box first; Down chooses the next program, whose description shows.
press Tab Down
changes_within start.png program.png 200 420 52 730 22 || fail "Tab and Down did not change the program's description"

# The focused box wears a ring in the accent colour, just outside it (the box is 420, 14, 154, 32).
accent_pixels() { # picture x y w h
    convert "$pictures/$1" -crop "$4x$5+$2+$3" +repage -fuzz 12% -fill white -opaque "#ff3f8e" \
        -fill black +opaque white -format "%[fx:round(mean*w*h)]" info:
}
[ "$(accent_pixels start.png 416 10 162 3)" -eq 0 ] || fail "a focus ring showed before any key"
[ "$(accent_pixels program.png 416 10 162 3)" -gt 150 ] || fail "no focus ring around the program box"
sleep 1 # the program's settings reach the knobs

# Six more stops reach unit A's IN switch, then its INPUT knob: Return opens the value field, and the
# typed value moves the knob, and nothing else in the unit.
press Tab Tab Tab Tab Tab Tab Tab
sleep 0.5
capture knob.png 1170 594
press Return
xdotool type --delay 60 "0,5"
press Return
changes_within knob.png typed.png 120 110 150 130 146 || fail "the typed value did not move unit A's INPUT knob"
[ "$(differs "$pictures/knob.png" "$pictures/typed.png" 250 150 120 146)" -lt 20 ] ||
    fail "the typed value moved unit A's ATTACK knob"

# Shift+Tab back to SUONI (six stops), Space opens its menu, Return picks "Salva come nuovo suono...";
# the dialog takes the typed name at once and Return saves it.
press shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
press Down Return
for _ in $(seq 1 40); do
    xdotool search --name '^Salva suono$' >/dev/null 2>&1 && break
    sleep 0.25
done
sleep 0.3
xdotool type --delay 60 "Basso xdo"
press Return
sound="$XDG_DATA_HOME/KQ/KQ-Zerbane Suoni/Basso xdo.kqsuono"
for _ in $(seq 1 40); do
    [ -s "$sound" ] && break
    sleep 0.25
done
[ -s "$sound" ] || fail "the sound typed into the dialog was not saved: $(find "$HOME" -type f)"

# A click on the bare header leaves the controls without a focus mark for the pictures.
xdotool mousemove --window "$window" 200 $((height - 594 + 80)) click 1
sleep 0.3
capture zoom-100.png 1170 594

# Ctrl + steps through the zoom; each picture, scaled back down, is the 100 % one: it lies much closer to
# it than the 100 % picture moved by two pixels does.
convert "$pictures/zoom-100.png" -background black -splice 2x0 -crop 1170x594+0+0 +repage "$work/shifted.png"
shifted=$(compare -metric AE -fuzz 30% "$pictures/zoom-100.png" "$work/shifted.png" null: 2>&1 || true)
[ "$shifted" -gt 5000 ] || fail "moving the picture by two pixels changes only $shifted pixels"
for step in 125:1463:743 150:1755:891 175:2048:1040 200:2340:1188; do
    IFS=: read -r percent w h <<<"$step"
    press ctrl+plus
    for _ in $(seq 1 40); do
        [ "$(size | cut -dx -f1)" -eq "$w" ] && break
        sleep 0.25
    done
    sleep 0.5 # painted at the new size
    read -r width now_height < <(size | tr x ' ')
    [ "$width" -eq "$w" ] && [ $((now_height - h)) -ge 0 ] && [ $((now_height - h)) -le 30 ] ||
        fail "at $percent % the window is $(size), not ${w}x$h"
    capture "zoom-$percent.png" "$w" "$h"
    convert "$pictures/zoom-$percent.png" -filter Triangle -resize 1170x594\! "$work/down.png"
    moved=$(compare -metric AE -fuzz 30% "$pictures/zoom-100.png" "$work/down.png" null: 2>&1 || true)
    [ "$moved" -lt $((shifted / 4)) ] ||
        fail "at $percent % the scaled-down picture differs from 100 % in $moved pixels (moved by two: $shifted)"
    echo "standalone-window: $percent % is ${w}x$h, $moved pixels apart from 100 % (moved by two: $shifted)"
done

grep -qx "zoom=200" "$XDG_CONFIG_HOME/KQ/KQ-Zerbane.conf" || fail "the zoom was not remembered"

# The header's right-click menu: its first item is "Zoom 100 %". The keys go to the menu only once
# its window shows, which a loaded machine delays, and even then a slow one (under the sanitizers, on
# two cores) has missed them: such a menu is closed and opened again.
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
for attempt in 1 2 3; do
    before=$(visible_windows)
    xdotool mousemove --window "$window" 400 $(($(size | cut -dx -f2) - 1188 + 160)) click 3
    for _ in $(seq 1 40); do
        [ "$(visible_windows)" -gt "$before" ] && break
        sleep 0.25
    done
    sleep 0.3
    press Down Return
    for _ in $(seq 1 40); do
        [ "$(size | cut -dx -f1)" -eq 1170 ] && break
        sleep 0.25
    done
    [ "$(size | cut -dx -f1)" -eq 1170 ] && break
    echo "standalone-window: the menu missed its keys (attempt $attempt)"
    press Escape
done
[ "$(size | cut -dx -f1)" -eq 1170 ] || fail "choosing \"Zoom 100 %\" in the header's menu left the window at $(size)"
grep -qx "zoom=100" "$XDG_CONFIG_HOME/KQ/KQ-Zerbane.conf" || fail "the zoom chosen in the menu was not remembered"

quit_app
echo "standalone-window: passed; pictures in $pictures"
