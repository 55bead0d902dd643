# Sourced by ./run, scripts/screenshot.sh and bench/startup/run.sh.
#
# ulk_serve_library SERVER DATABASE LOG: starts `SERVER serve DATABASE` on a
# free loopback port with its output in LOG, and waits until it says where
# it listens. Sets ULK_SERVER_PID and ULK_SERVER_PORT; on failure prints the
# log and returns 1. The caller stops the server (kill "$ULK_SERVER_PID").
ulk_serve_library() {
    local server=$1 database=$2 log=$3
    "$server" serve "$database" --listen 127.0.0.1:0 >"$log" 2>&1 &
    ULK_SERVER_PID=$!
    ULK_SERVER_PORT=
    for _ in $(seq 1 100); do
        ULK_SERVER_PORT=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log" | head -n 1)
        [ -n "$ULK_SERVER_PORT" ] && return 0
        kill -0 "$ULK_SERVER_PID" 2>/dev/null || break
        sleep 0.1
    done
    echo "The library server did not start:" >&2
    cat "$log" >&2
    return 1
}
