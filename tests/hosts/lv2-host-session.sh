# Sourced by the tests that run LV2 hosts of the system: a scratch folder, the processes the test
# starts (stopped in reverse order when it ends, however it ends), a failure that shows their logs,
# a JACK dummy server of the test's own for LV2_PATH's bundle, and the scratch folder as HOME, so the
# hosts' settings and caches never land in the real home.
# Set before sourcing: test_name, bundle (absolute), uri.

scratch=$(mktemp -d)
started=()
export HOME=$scratch XDG_CONFIG_HOME=$scratch/.config XDG_CACHE_HOME=$scratch/.cache XDG_DATA_HOME=$scratch/.local/share

stop_started() {
    exec 3>&- 2>/dev/null || true
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        kill "${started[i]}" 2>/dev/null || true
        wait "${started[i]}" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap stop_started EXIT

fail() {
    echo "$test_name: $*" >&2
    for log in "$scratch"/*.log; do
        [ -e "$log" ] && { echo "--- $(basename "$log"):" >&2; cat "$log" >&2; }
    done
    exit 1
}

# Starts a process in the background (bounded by `timeout` in the command itself) and notes it.
start() {
    "$@" &
    started+=($!)
}

export LV2_PATH=$(dirname "$bundle")
export JACK_DEFAULT_SERVER="zb-$test_name-$$" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
# JACK names a client's socket after the client alone, beside the servers' own sockets, so two
# tests running at once must never open clients of the same name, nor one named like a server.
jack_client=$JACK_DEFAULT_SERVER-host
start timeout 120 jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1
jack_up=
for _ in $(seq 100); do
    if [ "$(jack_wait -c -n "$JACK_DEFAULT_SERVER-wait" 2>/dev/null)" = running ]; then jack_up=1; break; fi
    sleep 0.1
done
[ -n "$jack_up" ] || fail "the JACK dummy server did not start"
