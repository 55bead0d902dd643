#!/usr/bin/env bash
# Loads ulklibrary and nginx side by side with wrk, on loopback only, with the same
# bytes: nginx serves a GetPage reply and a GetSmallPicture reply, fetched from
# ulklibrary first, as static files. Then the logged-in requests (GetHighlightedText,
# Find) beside GetPage, and 200 connections of reads with and without a quarter of
# SetHighlightedText writes. wrk runs on cores of its own, the servers on the others;
# every figure is the median of BENCH_RUNS runs, taken in turns so that a change of
# load on the machine falls on all of them alike.
#
# usage: bench/server/run.sh [PATH_TO_ULKLIBRARY]   (default: build/server/ulklibrary)
# environment: BENCH_THREADS (4), BENCH_CONNECTIONS (64), BENCH_MIX_CONNECTIONS (200),
#   BENCH_SECONDS (5, at most 60), BENCH_RUNS (5, at most 15),
#   BENCH_LOAD_CPUS (wrk's cores, 0-3), BENCH_SERVER_CPUS (the servers' cores, the rest),
#   BENCH_SERVE_ARGS (extra words for ulklibrary serve, e.g. "--no-access-log"),
#   BENCH_NGINX_WORKERS (one per server core)
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$repo_root/bench/server/wrk-common.sh"
ulklibrary="${1:-$repo_root/build/server/ulklibrary}"
sample_book="$repo_root/server/sample/books/carrow-head"
threads="${BENCH_THREADS:-4}"
connections="${BENCH_CONNECTIONS:-64}"
mix_connections="${BENCH_MIX_CONNECTIONS:-200}"
seconds="${BENCH_SECONDS:-5}"
runs="${BENCH_RUNS:-5}"
cores="$(nproc)"
load_cpus="${BENCH_LOAD_CPUS:-0-3}"
server_cpus="${BENCH_SERVER_CPUS:-4-$((cores - 1))}"
read -r -a serve_args <<<"${BENCH_SERVE_ARGS:-}"
page_query='/ULKLibrary.dll?GetPage?Book=BOOK&Page=1'
picture_query='/ULKLibrary.dll?GetSmallPicture?Book=BOOK&Page=1&Index=1'
# The bench user's password travels in every logged-in request, as the reader sends it.
bench_user=bench
bench_password=bench-secret
login="UserName=$bench_user&Password=$bench_password"
highlight_query="/ULKLibrary.dll?GetHighlightedText?$login&Book=BOOK&Page=1"
set_highlight_query="/ULKLibrary.dll?SetHighlightedText?$login&Book=BOOK&Page="
find_query='/ULKLibrary.dll?Find?Book=BOOK&Page=1&Text=kelp-runner&Range=0&Case=0&Word=0'

fail() {
    echo "bench: $*" >&2
    exit 1
}

[[ -x "$ulklibrary" ]] || fail "no ulklibrary executable at $ulklibrary (build target ulklibrary, or pass its path)"
[[ -d "$sample_book" ]] || fail "sample book not found at $sample_book"
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -ge 1 && "$seconds" -le 60 ]] ||
    fail "BENCH_SECONDS must be 1 to 60, not $seconds"
[[ "$runs" =~ ^[0-9]+$ && "$runs" -ge 1 && "$runs" -le 15 ]] || fail "BENCH_RUNS must be 1 to 15, not $runs"
server_cores="$(cpu_count "$server_cpus")" || fail "not a list of cores: $server_cpus"
[[ "$(cpu_count "$load_cpus")" -ge 1 && "$server_cores" -ge 1 ]] || fail "no cores for wrk or the servers"
nginx_workers="${BENCH_NGINX_WORKERS:-$server_cores}"
[[ "$nginx_workers" =~ ^[0-9]+$ ]] || fail "BENCH_NGINX_WORKERS must be a number"
# One network thread per core it may use, as nginx has one worker per core.
[[ " ${serve_args[*]} " == *" --threads "* ]] || serve_args+=(--threads "$server_cores")
[[ "$threads" =~ ^[0-9]+$ && "$connections" =~ ^[0-9]+$ && "$connections" -ge "$threads" ]] ||
    fail "BENCH_CONNECTIONS must be a number no smaller than BENCH_THREADS"
for tool in nginx wrk curl taskset; do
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
highlight_query="${highlight_query/BOOK/$book}"
set_highlight_query="${set_highlight_query/BOOK/$book}"
find_query="${find_query/BOOK/$book}"
printf '%s\n' "$bench_password" | "$ulklibrary" user add "$database" "$bench_user" >"$work/user.log" 2>&1 ||
    fail "ulklibrary user add failed: $(cat "$work/user.log")"

# (b) The server on a loopback port of the system's choosing.
taskset -c "$server_cpus" "$ulklibrary" serve "$database" --listen 127.0.0.1:0 "${serve_args[@]}" \
    >>"$work/serve.log" 2>&1 &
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
# The first logged-in request hashes the password; the ones under load find it remembered.
fetch highlights "$highlight_query"
fetch find "$find_query"
page_type="$(content_type page)"
picture_type="$(content_type small-picture)"
# nginx workers may run as another user when this runs as root.
chmod 755 "$work" "$static"
chmod 644 "$static"/*

# (d) nginx in the foreground on another free loopback port, as one would serve static
# files in production: sendfile, keep-alive, an open-file cache, no access log. Its
# connections are kept as long as ulklibrary keeps them, so neither side reconnects.
start_nginx() { # port
    cat >"$work/nginx.conf" <<CONF
worker_processes $nginx_workers;
pid $work/nginx.pid;
error_log $work/nginx-error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    sendfile on;
    keepalive_timeout 65;
    keepalive_requests 1000000;
    open_file_cache max=100 inactive=60s;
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
    taskset -c "$server_cpus" nginx -e "$work/nginx-error.log" -p "$work" -c "$work/nginx.conf" \
        -g 'daemon off;' >>"$work/nginx.log" 2>&1 &
    nginx_pid=$!
    await_http "http://127.0.0.1:$1/page" "$nginx_pid" && return 0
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

# (e) The reader's traffic for the 200-connection runs: page turns, each with its
# highlights, and in the mix every fourth request a highlight upload, spread over
# the book's pages.
pages="$("$ulklibrary" books "$database" 2>/dev/null | awk -v b="$book" '$1 == b { print $2; exit }')"
[[ "$pages" =~ ^[0-9]+$ && "$pages" -ge 2 ]] || pages=2
write_mix_script() { # file writes(0|1)
    write_reader_script "$1" $((4 * $2)) "$pages" 1 0 "$set_highlight_query" "$page_query" "$highlight_query"
}
write_mix_script "$work/reads.lua" 0
write_mix_script "$work/mix.lua" 1

# (f) The same load against each, in turns, in one run. Each run adds a record to
# results.txt: label, run, requests/s, p99 ms, the server's CPU time per request (us,
# all its threads; nginx's workers included) and the share of its cores wrk kept busy.
# The CPU per request moves far less with the machine's load than throughput does: on
# a shared machine the servers wait for cores more than they use them.
clock_ticks="$(getconf CLK_TCK)"
load_cores="$(cpu_count "$load_cpus")"
server_ticks() { # label: the CPU ticks so far of the server it names
    case "$1" in
        nginx-*) process_tree_ticks "$nginx_pid" ;;
        *) process_tree_ticks "$server_pid" ;;
    esac
}
run_wrk() { # label run url [connections [lua]]
    local output="$work/wrk-$1-$2.txt" script=() before after load_before load_after started ended
    [[ -n "${5:-}" ]] && script=(-s "$5")
    before="$(server_ticks "$1")"
    ended_children_ticks "$work/times"
    load_before="$children_ticks"
    started="$EPOCHREALTIME"
    taskset -c "$load_cpus" timeout $((seconds + 30)) \
        wrk -t"$threads" -c"${4:-$connections}" -d"${seconds}s" --latency "${script[@]}" "$3" >"$output" 2>&1 ||
        fail "wrk failed for $1: $(cat "$output")"
    ended="$EPOCHREALTIME"
    ended_children_ticks "$work/times"
    load_after="$children_ticks"
    after="$(server_ticks "$1")"
    if grep -q 'Non-2xx or 3xx responses' "$output"; then
        fail "$1 answered errors under load: $(grep 'Non-2xx' "$output")"
    fi
    awk -v label="$1" -v run="$2" -v rps="$(requests_per_second "$output")" -v p99="$(p99_ms "$output")" \
        -v requests="$(awk '/requests in/ { print $1 }' "$output")" -v ticks=$((after - before)) \
        -v load_ticks=$((load_after - load_before)) -v hz="$clock_ticks" -v cores="$load_cores" \
        -v started="$started" -v ended="$ended" 'BEGIN {
        printf "%s %s %s %s %.1f %.2f\n", label, run, rps, p99, (requests > 0 ? 1e6 * ticks / hz / requests : 0),
               load_ticks / hz / (ended - started) / cores }' >>"$work/results.txt"
}
# The server's own time for the mix's writes, from its access log: request read to
# reply ready, the wait for the commit included. Quantile q (0.5, 0.99).
write_ms() { # quantile
    awk '$2 == "SetHighlightedText" { t = $NF; sub(/ms$/, "", t); print t }' "$work/mix-serve.log" |
        sort -g | awk -v q="$1" '{ v[NR] = $1 } END { if (NR == 0) print 0;
            else { i = int(q * NR + 0.999999); if (i < 1) i = 1; printf "%.2f", v[i] } }'
}

base="http://127.0.0.1:$server_port"
load_start="$(cut -d' ' -f1-3 /proc/loadavg)"
echo "wrk -t$threads -c$connections -d${seconds}s --latency on cores $load_cpus, $runs runs in turns;" \
    "ulklibrary serve ${serve_args[*]} and nginx ($nginx_workers workers) on cores $server_cpus"
for run in $(seq 1 "$runs"); do
    run_wrk ulk-page "$run" "$base$page_query"
    run_wrk nginx-page "$run" "http://127.0.0.1:$nginx_port/page"
    run_wrk ulk-picture "$run" "$base$picture_query"
    run_wrk nginx-picture "$run" "http://127.0.0.1:$nginx_port/small-picture"
    run_wrk ulk-highlights "$run" "$base$highlight_query"
    run_wrk ulk-find "$run" "$base$find_query"
    run_wrk ulk-reads "$run" "$base" "$mix_connections" "$work/reads.lua"
    log_start=$(($(stat -c %s "$work/serve.log") + 1))
    run_wrk ulk-mix "$run" "$base" "$mix_connections" "$work/mix.lua"
    sleep 0.5 # the access log is written every 200 ms
    tail -c +"$log_start" "$work/serve.log" >>"$work/mix-serve.log"
done
echo "load average (1, 5, 15 min) $load_start at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end"

# (g) The tables: medians, and in brackets the lowest and highest of the runs. A ratio is
# taken run by run, between loads that ran one after the other, and then its median.
# field: 3 req/s, 4 p99 ms, 5 CPU us per request, 6 wrk's share of its cores.
spread() { # label field [format]: median [lowest-highest] of one figure over the runs
    awk -v label="$1" -v f="$2" '$1 == label { print $f }' "$work/results.txt" |
        sort -g | awk -v fmt="${3:-%.0f}" '{ v[NR] = $1 } END {
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf fmt " [" fmt "-" fmt "]", m, v[1], v[NR] }'
}
ratio() { # label base-label field [scale]: median [lowest-highest] of label/base run by run
    awk -v a="$1" -v b="$2" -v f="$3" '$1 == a { x[$2] = $f } $1 == b { y[$2] = $f }
        END { for (r in x) if (y[r] > 0) print x[r] / y[r] }' "$work/results.txt" |
        sort -g | awk -v scale="${4:-1}" '{ v[NR] = $1 * scale } END {
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%.2f [%.2f-%.2f]", m, v[1], v[NR] }'
}
line() { # columns: label and then each figure, padded
    local label="$1"
    shift
    printf "%-19s" "$label"
    printf " %-22s" "$@"
    echo
}
echo
line "request" "ulk req/s" "nginx req/s" "req/s u/n" "ulk p99 ms" "nginx p99 ms" "p99 u/n"
for row in "GetPage page" "GetSmallPicture picture"; do
    read -r label name <<<"$row"
    line "$label" "$(spread "ulk-$name" 3)" "$(spread "nginx-$name" 3)" "$(ratio "ulk-$name" "nginx-$name" 3)" \
        "$(spread "ulk-$name" 4 %.2f)" "$(spread "nginx-$name" 4 %.2f)" "$(ratio "ulk-$name" "nginx-$name" 4)"
done
echo
echo "server CPU per request (us, all threads) and wrk's busiest run (share of its $load_cores cores;" \
    "near 1.00 the figure is wrk's own limit)"
line "request" "ulk us/req" "nginx us/req" "u/n" "wrk busiest"
for row in "GetPage page" "GetSmallPicture picture"; do
    read -r label name <<<"$row"
    line "$label" "$(spread "ulk-$name" 5 %.1f)" "$(spread "nginx-$name" 5 %.1f)" \
        "$(ratio "ulk-$name" "nginx-$name" 5)" \
        "$(awk -v a="ulk-$name" -v b="nginx-$name" '($1 == a || $1 == b) && $6 > m { m = $6 }
            END { printf "%.2f", m }' "$work/results.txt")"
done
echo
line "request" "ulk req/s" "of GetPage" "ulk p99 ms" "ulk us/req" "bytes"
for row in "GetHighlightedText highlights" "Find find"; do
    read -r label name <<<"$row"
    line "$label" "$(spread "ulk-$name" 3)" "$(ratio "ulk-$name" ulk-page 3)" "$(spread "ulk-$name" 4 %.2f)" \
        "$(spread "ulk-$name" 5 %.1f)" "$(stat -c %s "$static/$name")"
done
echo
echo "$mix_connections connections, GetPage and GetHighlightedText in turns; the mix sends every fourth request as SetHighlightedText"
line "load" "ulk req/s" "of reads only" "all p99 ms" "write p50 ms" "write p99 ms"
line "reads only" "$(spread ulk-reads 3)" "1" "$(spread ulk-reads 4 %.2f)" "-" "-"
line "quarter writes" "$(spread ulk-mix 3)" "$(ratio ulk-mix ulk-reads 3)" "$(spread ulk-mix 4 %.2f)" \
    "$(write_ms 0.5)" "$(write_ms 0.99)"
