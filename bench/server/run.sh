#!/usr/bin/env bash
# Loads ulklibrary and nginx side by side with wrk, on loopback only, with the same
# bytes: nginx serves a GetPage reply and a GetSmallPicture reply, fetched from
# ulklibrary first, as static files. Prints requests/s and p99 latency of each and
# the ratio ulklibrary/nginx.
#
# usage: bench/server/run.sh [PATH_TO_ULKLIBRARY]   (default: build/server/ulklibrary)
# environment: BENCH_THREADS (4), BENCH_CONNECTIONS (64), BENCH_SECONDS (10, at most 60),
#   BENCH_SERVE_ARGS (extra words for ulklibrary serve, e.g. "--threads 8 --no-access-log"),
#   BENCH_NGINX_WORKERS (auto)
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
ulklibrary="${1:-$repo_root/build/server/ulklibrary}"
sample_book="$repo_root/server/sample/books/carrow-head"
threads="${BENCH_THREADS:-4}"
connections="${BENCH_CONNECTIONS:-64}"
seconds="${BENCH_SECONDS:-10}"
read -r -a serve_args <<<"${BENCH_SERVE_ARGS:-}"
nginx_workers="${BENCH_NGINX_WORKERS:-auto}"
page_query='/ULKLibrary.dll?GetPage?Book=BOOK&Page=1'
picture_query='/ULKLibrary.dll?GetSmallPicture?Book=BOOK&Page=1&Index=1'

fail() {
    echo "bench: $*" >&2
    exit 1
}

[[ -x "$ulklibrary" ]] || fail "no ulklibrary executable at $ulklibrary (build target ulklibrary, or pass its path)"
[[ -d "$sample_book" ]] || fail "sample book not found at $sample_book"
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -ge 1 && "$seconds" -le 60 ]] ||
    fail "BENCH_SECONDS must be 1 to 60, not $seconds"
[[ "$nginx_workers" == auto || "$nginx_workers" =~ ^[0-9]+$ ]] || fail "BENCH_NGINX_WORKERS must be auto or a number"
[[ "$threads" =~ ^[0-9]+$ && "$connections" =~ ^[0-9]+$ && "$connections" -ge "$threads" ]] ||
    fail "BENCH_CONNECTIONS must be a number no smaller than BENCH_THREADS"
for tool in nginx wrk curl; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (see scripts/debian-packages.txt)"
done

work="$(mktemp -d -t ulk-bench.XXXXXX)"
server_pid=""
nginx_pid=""
cleanup() {
    # Only the two processes this script started, by their ids.
    if [[ -n "$server_pid" ]] && kill -0 "$server_pid" 2>/dev/null; then
        kill -TERM "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    if [[ -n "$nginx_pid" ]] && kill -0 "$nginx_pid" 2>/dev/null; then
        kill -QUIT "$nginx_pid" 2>/dev/null || true
        wait "$nginx_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# (a) A library of its own, holding the sample book.
database="$work/library.db"
"$ulklibrary" init "$database" >"$work/init.log" 2>&1 || fail "ulklibrary init failed: $(cat "$work/init.log")"
"$ulklibrary" import "$database" "$sample_book" >"$work/import.log" 2>&1 ||
    fail "ulklibrary import failed: $(cat "$work/import.log")"
book="$("$ulklibrary" books "$database" 2>/dev/null | grep -m1 'Carrow Head' | grep -oE '[0-9]+' | head -n1 || true)"
book="${book:-1}"
page_query="${page_query/BOOK/$book}"
picture_query="${picture_query/BOOK/$book}"

# (b) The server on a loopback port of the system's choosing.
"$ulklibrary" serve "$database" --listen 127.0.0.1:0 "${serve_args[@]}" >"$work/serve.log" 2>&1 &
server_pid=$!
server_port=""
for _ in $(seq 1 100); do
    server_port="$(grep -m1 -oE 'listening on 127\.0\.0\.1:[0-9]+' "$work/serve.log" | grep -oE '[0-9]+$' || true)"
    [[ -n "$server_port" ]] && break
    kill -0 "$server_pid" 2>/dev/null || fail "ulklibrary serve stopped: $(cat "$work/serve.log")"
    sleep 0.1
done
[[ -n "$server_port" ]] || fail "ulklibrary serve printed no 'listening on' line within 10 s"

# (c) The exact reply bytes, and their content types, become nginx's static files.
static="$work/static"
mkdir -p "$static"
fetch() { # name query
    local name="$1" query="$2"
    curl --silent --show-error --fail --max-time 10 --dump-header "$work/$name.headers" \
        --output "$static/$name" "http://127.0.0.1:$server_port$query" ||
        fail "fetching $query from ulklibrary failed"
    [[ -s "$static/$name" ]] || fail "ulklibrary answered $query with an empty body"
}
content_type() { # name
    grep -i -m1 '^content-type:' "$work/$1.headers" | cut -d: -f2- | tr -d '\r' | sed 's/^ *//'
}
fetch page "$page_query"
fetch small-picture "$picture_query"
page_type="$(content_type page)"
picture_type="$(content_type small-picture)"
# nginx workers may run as another user when this runs as root.
chmod 755 "$work" "$static"
chmod 644 "$static"/*

# (d) nginx in the foreground on another free loopback port, keep-alive as the server does.
start_nginx() { # port
    cat >"$work/nginx.conf" <<CONF
worker_processes $nginx_workers;
pid $work/nginx.pid;
error_log $work/nginx-error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    keepalive_timeout 65;
    keepalive_requests 1000000;
    client_body_temp_path $work/nginx-body;
    proxy_temp_path $work/nginx-proxy;
    fastcgi_temp_path $work/nginx-fastcgi;
    uwsgi_temp_path $work/nginx-uwsgi;
    scgi_temp_path $work/nginx-scgi;
    server {
        listen 127.0.0.1:$1;
        root $static;
        location = /page { default_type "${page_type:-text/plain}"; }
        location = /small-picture { default_type "${picture_type:-image/bmp}"; }
    }
}
CONF
    nginx -e "$work/nginx-error.log" -p "$work" -c "$work/nginx.conf" -g 'daemon off;' \
        >>"$work/nginx.log" 2>&1 &
    nginx_pid=$!
    for _ in $(seq 1 50); do
        if curl --silent --fail --max-time 2 --output /dev/null "http://127.0.0.1:$1/page"; then
            return 0
        fi
        kill -0 "$nginx_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -QUIT "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
    return 1
}
nginx_port=""
for _ in $(seq 1 10); do
    candidate=$((20000 + RANDOM % 40000))
    [[ "$candidate" == "$server_port" ]] && continue
    if ss -Htln "sport = :$candidate" 2>/dev/null | grep -q .; then
        continue
    fi
    if start_nginx "$candidate"; then
        nginx_port="$candidate"
        break
    fi
done
[[ -n "$nginx_port" ]] || fail "nginx did not start: $(tail -n 5 "$work/nginx-error.log" 2>/dev/null)"
cmp -s "$static/page" <(curl --silent --max-time 5 "http://127.0.0.1:$nginx_port/page") ||
    fail "nginx does not serve the same page bytes"

# (e) The same load against each, one after the other, in one run.
run_wrk() { # label url
    local output="$work/wrk-$1.txt"
    timeout $((seconds + 30)) wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency "$2" >"$output" 2>&1 ||
        fail "wrk failed for $1: $(cat "$output")"
    if grep -q 'Non-2xx or 3xx responses' "$output"; then
        fail "$1 answered errors under load: $(grep 'Non-2xx' "$output")"
    fi
}
# Latency as wrk prints it (us, ms, s) in milliseconds.
p99_ms() {
    awk '$1 == "99%" { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v);
         f = (u == "us") ? 0.001 : (u == "s") ? 1000 : (u == "m") ? 60000 : 1; printf "%.2f", v * f }' "$work/wrk-$1.txt"
}
requests_per_second() {
    awk '/^Requests\/sec:/ { printf "%.0f", $2 }' "$work/wrk-$1.txt"
}

echo "wrk -t$threads -c$connections -d${seconds}s --latency; ulklibrary serve ${serve_args[*]:-(defaults)} on port $server_port; nginx workers $nginx_workers on port $nginx_port"
run_wrk ulk-page "http://127.0.0.1:$server_port$page_query"
run_wrk nginx-page "http://127.0.0.1:$nginx_port/page"
run_wrk ulk-picture "http://127.0.0.1:$server_port$picture_query"
run_wrk nginx-picture "http://127.0.0.1:$nginx_port/small-picture"

# (f) The table.
row() { # label ulk-name nginx-name bytes
    local ulk_rps nginx_rps ulk_p99 nginx_p99
    ulk_rps="$(requests_per_second "$2")"
    nginx_rps="$(requests_per_second "$3")"
    ulk_p99="$(p99_ms "$2")"
    nginx_p99="$(p99_ms "$3")"
    awk -v label="$1" -v bytes="$4" -v ur="$ulk_rps" -v nr="$nginx_rps" -v up="$ulk_p99" -v np="$nginx_p99" 'BEGIN {
        printf "%-16s %7d %11d %11d %9.0f%% %12.2f %12.2f %9.2fx\n", label, bytes, ur, nr,
               (nr > 0 ? 100 * ur / nr : 0), up, np, (np > 0 ? up / np : 0) }'
}
echo
printf "%-16s %7s %11s %11s %10s %12s %12s %10s\n" "request" "bytes" "ulk req/s" "nginx req/s" \
    "req/s u/n" "ulk p99 ms" "nginx p99 ms" "p99 u/n"
row GetPage ulk-page nginx-page "$(stat -c %s "$static/page")"
row GetSmallPicture ulk-picture nginx-picture "$(stat -c %s "$static/small-picture")"
