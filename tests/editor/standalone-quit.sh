# Sourced by the Standalone's window tests: quits the application started as $pid with SIGINT, as a
# desktop session does, and fails unless it ends within ten seconds with status 0.
quit_app() {
    kill -INT "$pid"
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the application did not quit on SIGINT"
    wait "$pid" || fail "the application quit with status $?"
    pid=
}
