#!/usr/bin/env bash
# The editor as the LV2 UI in jalv.gtk3 and jalv.qt5, on Xvfb with a window manager and a JACK dummy
# server of their own: each host opens a window that holds the whole editor at the size the UI
# announces. Bounded in time; stops everything it started.
# Usage: lv2-ui-test.sh BUNDLE_DIR PLUGIN_URI
set -euo pipefail

test_name=lv2-ui-test
bundle=$(realpath "$1")
uri=$2
source "$(dirname "$0")/lv2-host-session.sh"

start timeout 120 Xvfb -displayfd 3 -screen 0 1600x1000x24 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1
for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$scratch/display")"
start timeout 120 openbox >"$scratch/openbox.log" 2>&1

# Width and height of the UI's window inside the host's window $1: the one another X client made (its
# resource id has another client base; an X server gives each client ids below a base of its own).
ui_size() {
    local host=$(( $1 ))
    xwininfo -id "$1" -tree | while read -r id rest; do
        case $id in 0x*) ;; *) continue ;; esac
        if [ $(( id >> 21 )) -ne $(( host >> 21 )) ]; then
            sed -n 's/.* \([0-9]*\)x\([0-9]*\)+[-0-9]*+[-0-9]* .*/\1 \2/p' <<<"$rest" | head -1
            return
        fi
    done
}

for jalv in jalv.gtk3 jalv.qt5; do
    start timeout 60 "$jalv" -n "$jack_client" "$uri" >"$scratch/$jalv.log" 2>&1
    pid=$!

    ui=""
    host_window=""
    for _ in $(seq 100); do
        host_window=$(xdotool search --onlyvisible --pid "$pid" --name '^KQ-Zerbane$' 2>/dev/null | head -1 || true)
        [ -n "$host_window" ] && ui=$(ui_size "$host_window")
        [ -n "$ui" ] && break
        sleep 0.2
    done
    [ -n "$host_window" ] || fail "$jalv: no host window"
    [ -n "$ui" ] || fail "$jalv: no UI window in the host's window"
    sleep 1 # the host's last resizes
    ui=$(ui_size "$host_window")

    read -r ui_width ui_height <<<"$ui"
    eval "$(xdotool getwindowgeometry --shell "$host_window")"
    # shellcheck disable=SC2153
    if [ "$WIDTH" -lt "$ui_width" ] || [ "$HEIGHT" -lt "$ui_height" ]; then
        fail "$jalv: a ${WIDTH}x${HEIGHT} window for a ${ui_width}x${ui_height} editor"
    fi
    echo "$jalv: a ${WIDTH}x${HEIGHT} window for a ${ui_width}x${ui_height} editor"

    kill "$pid"
    wait "$pid" 2>/dev/null || true
done
