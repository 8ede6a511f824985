#!/usr/bin/env bash
# Console jalv with the LV2 bundle under a JACK dummy server of its own: the controls show the true
# values on insertion (and a value given on the command line), `set` changes one, a preset from its
# list sets its program's values and leaves the others. Bounded in time; stops everything it started.
# Usage: jalv-test.sh BUNDLE_DIR PLUGIN_URI
set -euo pipefail

test_name=jalv-test
bundle=$(realpath "$1")
uri=$2
source "$(dirname "$0")/lv2-host-session.sh"

mkfifo "$scratch/commands"
# In the background before anything opens the pipe for writing, which its reading end waits for.
timeout 60 stdbuf -oL jalv -n "$jack_client" -c b_mix=55 "$uri" <"$scratch/commands" >"$scratch/jalv.log" 2>&1 &
jalv_pid=$!
started+=("$jalv_pid")
exec 3>"$scratch/commands"
# A host that has gone must fail the test with its log, not end it silently by SIGPIPE.
trap '' PIPE
send() { echo "$*" >&3 2>/dev/null || fail "jalv took no more commands (at \"$*\")"; }

# Waits until the log has grown by a whole control listing after line $1; prints the lines after $1.
listing_after() {
    local from=$1
    for _ in $(seq 100); do
        if [ "$(tail -n +"$((from + 1))" "$scratch/jalv.log" | grep -c '^\(> \)*cables = ')" -ge 1 ]; then
            tail -n +"$((from + 1))" "$scratch/jalv.log"
            return
        fi
        sleep 0.1
    done
    fail "no control listing after line $from"
}

# Checks each SYMBOL=VALUE against the last value the listing gives for it.
expect_values() {
    local listing=$1 what=$2
    shift 2
    for pair in "$@"; do
        local symbol=${pair%%=*} want=${pair#*=}
        local got
        got=$(sed -n "s/^\(> \)*$symbol = \([-0-9.]*\)$/\2/p" <<<"$listing" | tail -1)
        [ -n "$got" ] || fail "$what: no value for $symbol"
        awk -v a="$got" -v b="$want" 'BEGIN { d = a - b; exit !(d < 1e-4 && d > -1e-4) }' \
            || fail "$what: $symbol is $got, expected $want"
    done
}

unit_values() {
    local prefix=$1 input=$2 attack=$3 release=$4 output=$5 ratio=$6 audio=$7 detector=$8 on=$9
    echo "${prefix}in=$input ${prefix}att=$attack ${prefix}rel=$release ${prefix}out=$output" \
         "${prefix}ratio=$ratio ${prefix}audio=$audio ${prefix}det=$detector ${prefix}on=$on"
}

# jalv lists the controls once the plug-in is running.
inserted=$(listing_after 0)
# shellcheck disable=SC2046
expect_values "$inserted" "on insertion" $(unit_values a_ 5 5 5 5 4 0 0 1) a_mix=100 \
    $(unit_values b_ 5 5 5 5 4 0 0 1) b_mix=55 link=0 cables=0

mark=$(wc -l <"$scratch/jalv.log")
send "set a_in 7"
sleep 0.3
send "controls"
expect_values "$(listing_after "$mark")" "after set" a_in=7 a_att=5 b_mix=55

# "Voce" sets both units and keeps the mixes. Console jalv reads the presets when it lists them.
send "presets"
mark=$(wc -l <"$scratch/jalv.log")
send "preset $uri:preset5"
sleep 0.5
send "controls"
# shellcheck disable=SC2046
expect_values "$(listing_after "$mark")" "after the preset" $(unit_values a_ 6 5 4 4.6 4 1 1 1) \
    $(unit_values b_ 6 5 4 4.6 4 1 1 1) a_mix=100 b_mix=55 link=0 cables=0

send "quit"
exec 3>&-
wait "$jalv_pid" || fail "jalv exited with $?"
