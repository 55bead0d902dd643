#!/usr/bin/env bash
# GetPage, GetHighlightedText and SetHighlightedText with wrk against one ulklibrary node
# over SQLite, one node over PostgreSQL, and two nodes over PostgreSQL behind nginx (the
# configuration of docs/nginx-two-nodes.conf), side by side in one run, with the CPU that
# every process used during each run beside the figures, so that the limit shows. wrk, the
# balancer, each node and PostgreSQL run on cores of their own; every figure is the median
# of BENCH_RUNS runs, taken in turns so that a change of load on the machine falls on all
# of them alike. Everything (a PostgreSQL server, the libraries, the nodes, nginx) is
# started here in a temporary folder on loopback ports and stopped at the end.
#
# usage: bench/server/nodes.sh [PATH_TO_ULKLIBRARY]   (default: build/server/ulklibrary)
# environment: BENCH_SECONDS (5, at most 60), BENCH_RUNS (3, at most 9),
#   BENCH_CONNECTIONS (64), BENCH_READERS (64: users, each at an address of its own),
#   BENCH_CONFIGS ("sqlite postgres two-nodes", any of them),
#   BENCH_LOAD_CPUS (wrk, 0-2), BENCH_BALANCER_CPUS (nginx, 3-5), BENCH_NODE_A_CPUS (6-8),
#   BENCH_NODE_B_CPUS (9-11), BENCH_DATABASE_CPUS (PostgreSQL, 12-14),
#   BENCH_SERVE_ARGS (extra words for every ulklibrary serve)
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$repo_root/bench/server/wrk-common.sh"
ulklibrary="${1:-$repo_root/build/server/ulklibrary}"
sample_book="$repo_root/server/sample/books/carrow-head"
nginx_template="$repo_root/docs/nginx-two-nodes.conf"
seconds="${BENCH_SECONDS:-5}"
runs="${BENCH_RUNS:-3}"
connections="${BENCH_CONNECTIONS:-64}"
readers="${BENCH_READERS:-64}"
read -r -a configs <<<"${BENCH_CONFIGS:-sqlite postgres two-nodes}"
load_cpus="${BENCH_LOAD_CPUS:-0-2}"
balancer_cpus="${BENCH_BALANCER_CPUS:-3-5}"
node_a_cpus="${BENCH_NODE_A_CPUS:-6-8}"
node_b_cpus="${BENCH_NODE_B_CPUS:-9-11}"
database_cpus="${BENCH_DATABASE_CPUS:-12-14}"
read -r -a serve_args <<<"${BENCH_SERVE_ARGS:-}"
# Every reader has a user and a password of their own; "{client}" is the reader's number.
login='UserName=reader{client}&Password=bench-secret-{client}'

fail() {
    echo "bench: $*" >&2
    exit 1
}

[[ -x "$ulklibrary" ]] || fail "no ulklibrary executable at $ulklibrary (build target ulklibrary, or pass its path)"
[[ -d "$sample_book" ]] || fail "sample book not found at $sample_book"
[[ -r "$nginx_template" ]] || fail "no balancer configuration at $nginx_template"
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -ge 1 && "$seconds" -le 60 ]] ||
    fail "BENCH_SECONDS must be 1 to 60, not $seconds"
[[ "$runs" =~ ^[1-9]$ ]] || fail "BENCH_RUNS must be 1 to 9, not $runs"
[[ "$readers" =~ ^[0-9]+$ && "$readers" -ge 1 && "$readers" -le 1000 ]] ||
    fail "BENCH_READERS must be 1 to 1000, not $readers"
declare -A allotted
for group in load balancer node_a node_b database; do
    list_name="${group}_cpus"
    allotted[$group]="$(cpu_count "${!list_name}")" || fail "not a list of cores: ${!list_name}"
done
threads="${allotted[load]}"
[[ "$connections" =~ ^[0-9]+$ && "$connections" -ge "$threads" ]] ||
    fail "BENCH_CONNECTIONS must be a number no smaller than wrk's $threads threads"
wants_postgres=0
for config in "${configs[@]}"; do
    case "$config" in
        sqlite) ;;
        postgres | two-nodes) wants_postgres=1 ;;
        *) fail "BENCH_CONFIGS knows sqlite, postgres and two-nodes, not $config" ;;
    esac
done
for tool in nginx wrk curl taskset ps; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (see scripts/debian-packages.txt)"
done
postgres_bin=""
if [[ "$wants_postgres" == 1 ]]; then
    postgres_bin="$(printf '%s\n' /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
    [[ -x "$postgres_bin/initdb" && -x "$postgres_bin/pg_ctl" && -x "$postgres_bin/psql" ]] ||
        fail "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb); BENCH_CONFIGS=sqlite runs without it"
fi
clock_ticks="$(getconf CLK_TCK)"

work="$(mktemp -d -t ulk-nodes.XXXXXX)"
declare -A node_pid node_port
nginx_pid=""
postgres_data=""
# PostgreSQL refuses to run as root: its files and processes belong to "postgres" then.
as_postgres() {
    if [[ "$(id -u)" == 0 ]]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}
cleanup() {
    # Only what this script started: its nodes and nginx by their ids, its PostgreSQL by
    # its data folder.
    local name
    for name in "${!node_pid[@]}"; do
        if kill -0 "${node_pid[$name]}" 2>/dev/null; then
            kill -TERM "${node_pid[$name]}" 2>/dev/null || true
            wait "${node_pid[$name]}" 2>/dev/null || true
        fi
    done
    if [[ -n "$nginx_pid" ]] && kill -0 "$nginx_pid" 2>/dev/null; then
        kill -QUIT "$nginx_pid" 2>/dev/null || true
        wait "$nginx_pid" 2>/dev/null || true
    fi
    if [[ -n "$postgres_data" && -f "$postgres_data/postmaster.pid" ]]; then
        as_postgres "$postgres_bin/pg_ctl" -D "$postgres_data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# Other users (postgres, nginx's workers) reach their own folders inside.
chmod 755 "$work"

free_port() {
    local candidate
    for _ in $(seq 1 50); do
        candidate=$((20000 + RANDOM % 40000))
        ss -Htln "sport = :$candidate" 2>/dev/null | grep -q . || {
            echo "$candidate"
            return 0
        }
    done
    fail "no free loopback port found"
}
random_secret() {
    od -An -tx1 -N16 /dev/urandom | tr -d ' \n'
}

# (a) PostgreSQL of its own: a role and an empty database for the library, passwords in a
# password file as a deployment keeps them, never on a command line.
store=""
if [[ "$wants_postgres" == 1 ]]; then
    mkdir -p "$work/postgres"
    if [[ "$(id -u)" == 0 ]]; then chown postgres: "$work/postgres"; fi
    postgres_data="$work/postgres/data"
    superuser_secret="$(random_secret)"
    library_secret="$(random_secret)"
    printf '%s\n' "$superuser_secret" >"$work/superuser-password"
    if [[ "$(id -u)" == 0 ]]; then chown postgres: "$work/superuser-password"; fi
    chmod 600 "$work/superuser-password"
    as_postgres "$postgres_bin/initdb" -D "$postgres_data" --auth=scram-sha-256 --username=postgres \
        --pwfile="$work/superuser-password" --encoding=UTF8 --no-locale >"$work/initdb.log" 2>&1 ||
        fail "initdb failed: $(tail -n 5 "$work/initdb.log")"
    postgres_port=""
    for _ in $(seq 1 10); do
        candidate="$(free_port)"
        if as_postgres taskset -c "$database_cpus" "$postgres_bin/pg_ctl" -D "$postgres_data" \
            -l "$work/postgres/server.log" -w -t 30 \
            -o "-c listen_addresses=127.0.0.1 -c port=$candidate -c unix_socket_directories=$work/postgres" \
            start >"$work/pg_ctl.log" 2>&1; then
            postgres_port="$candidate"
            break
        fi
    done
    [[ -n "$postgres_port" ]] || fail "PostgreSQL did not start: $(tail -n 5 "$work/postgres/server.log" 2>/dev/null)"
    export PGPASSFILE="$work/pgpass"
    printf '127.0.0.1:%s:*:postgres:%s\n127.0.0.1:%s:*:ulklibrary:%s\n' "$postgres_port" "$superuser_secret" \
        "$postgres_port" "$library_secret" >"$PGPASSFILE"
    chmod 600 "$PGPASSFILE"
    "$postgres_bin/psql" -X -q -v ON_ERROR_STOP=1 "postgresql://postgres@127.0.0.1:$postgres_port/postgres" \
        -c "CREATE ROLE ulklibrary LOGIN PASSWORD '$library_secret'" \
        -c "CREATE DATABASE library OWNER ulklibrary" >"$work/psql.log" 2>&1 ||
        fail "making the library's role and database failed: $(cat "$work/psql.log")"
    store="postgresql://ulklibrary@127.0.0.1:$postgres_port/library"
    postmaster_pid="$(head -n 1 "$postgres_data/postmaster.pid")"
    postgres_version="$("$postgres_bin/postgres" --version)"
fi

# (b) The libraries, each holding the sample book and the readers' users.
library() { # what it runs, for messages; then the ulklibrary command line
    local what="$1"
    shift
    "$ulklibrary" "$@" >"$work/command.log" 2>&1 || fail "ulklibrary $what failed: $(cat "$work/command.log")"
}
make_library() { # store words (a file, or --store CONNECTION)
    local reader
    library init init "$@"
    library import import "$@" "$sample_book"
    for reader in $(seq 1 "$readers"); do
        printf 'bench-secret-%s\n' "$reader" | "$ulklibrary" user add "$@" "reader$reader" >"$work/command.log" 2>&1 ||
            fail "ulklibrary user add failed: $(cat "$work/command.log")"
    done
}
declare -A store_words
for config in "${configs[@]}"; do
    if [[ "$config" == sqlite && -z "${store_words[sqlite]:-}" ]]; then
        store_words[sqlite]="$work/library.db"
        make_library "$work/library.db"
    elif [[ "$config" != sqlite && -z "${store_words[postgres]:-}" ]]; then
        store_words[postgres]="--store $store"
        make_library --store "$store"
    fi
done
some_store="${store_words[sqlite]:-${store_words[postgres]}}"
# shellcheck disable=SC2086 # the store words are "FILE" or "--store CONNECTION"
book="$("$ulklibrary" books $some_store 2>/dev/null | grep -m1 'Carrow Head' | grep -oE '[0-9]+' | head -n1 || true)"
book="${book:-1}"
# shellcheck disable=SC2086
pages="$("$ulklibrary" books $some_store 2>/dev/null | awk -v b="$book" '$1 == b { print $2; exit }')"
[[ "$pages" =~ ^[0-9]+$ && "$pages" -ge 2 ]] || pages=2

# (c) The nodes: the SQLite one and node A share node A's cores, as only one of them is
# under load at a time; one network thread per core, as nginx has one worker per core.
start_node() { # name cores store words...
    local name="$1" cores="$2" log="$work/node-$1.log" port=""
    shift 2
    local args=("${serve_args[@]}")
    [[ " ${args[*]} " == *" --threads "* ]] || args+=(--threads "$(cpu_count "$cores")")
    taskset -c "$cores" "$ulklibrary" serve "$@" --listen 127.0.0.1:0 "${args[@]}" >>"$log" 2>&1 &
    node_pid[$name]=$!
    for _ in $(seq 1 100); do
        port="$(grep -m1 -oE 'listening on 127\.0\.0\.1:[0-9]+' "$log" | grep -oE '[0-9]+$' || true)"
        [[ -n "$port" ]] && break
        kill -0 "${node_pid[$name]}" 2>/dev/null || fail "node $name stopped: $(tail -n 5 "$log")"
        sleep 0.1
    done
    [[ -n "$port" ]] || fail "node $name printed no 'listening on' line within 10 s"
    node_port[$name]="$port"
}
declare -A wants
for config in "${configs[@]}"; do wants[$config]=1; done
if [[ -n "${wants[sqlite]:-}" ]]; then start_node sqlite "$node_a_cpus" "$work/library.db"; fi
if [[ "$wants_postgres" == 1 ]]; then start_node a "$node_a_cpus" --store "$store"; fi
if [[ -n "${wants[two-nodes]:-}" ]]; then start_node b "$node_b_cpus" --store "$store"; fi

# (d) nginx with the documented configuration; only where it listens and writes changes,
# and it takes the client's address from X-Forwarded-For, since every wrk connection comes
# from 127.0.0.1 and would otherwise land on one node.
start_balancer() { # port
    local config="$work/nginx.conf"
    mkdir -p "$work/nginx"
    sed -e '/^user /d' \
        -e "s|^worker_processes .*;|worker_processes ${allotted[balancer]};|" \
        -e "s|^pid .*;|pid $work/nginx/nginx.pid;|" \
        -e "s|/var/log/nginx/|$work/nginx/|g" \
        -e "s|^\( *\)server 10\.0\.0\.11:8080;|\1server 127.0.0.1:${node_port[a]};|" \
        -e "s|^\( *\)server 10\.0\.0\.12:8080;|\1server 127.0.0.1:${node_port[b]};|" \
        -e "s|^\( *\)listen 80;|\1listen 127.0.0.1:$1;\n\1set_real_ip_from 127.0.0.1;\n\1real_ip_header X-Forwarded-For;|" \
        -e "s|^http {|http {\n    client_body_temp_path $work/nginx/body;\n    proxy_temp_path $work/nginx/proxy;\n    fastcgi_temp_path $work/nginx/fastcgi;\n    uwsgi_temp_path $work/nginx/uwsgi;\n    scgi_temp_path $work/nginx/scgi;|" \
        "$nginx_template" >"$config"
    local expected
    for expected in "listen 127.0.0.1:$1;" "server 127.0.0.1:${node_port[a]};" "server 127.0.0.1:${node_port[b]};" \
        "pid $work/nginx/nginx.pid;" "proxy_temp_path"; do
        grep -qF "$expected" "$config" || fail "docs/nginx-two-nodes.conf no longer has the lines this script fills in ($expected)"
    done
    grep -q '/var/log\|/run/' "$config" && fail "docs/nginx-two-nodes.conf names a path this script does not move"
    taskset -c "$balancer_cpus" nginx -e "$work/nginx/error.log" -p "$work/nginx" -c "$config" \
        -g 'daemon off;' >>"$work/nginx/stdout.log" 2>&1 &
    nginx_pid=$!
    await_http "http://127.0.0.1:$1/" "$nginx_pid" && return 0
    kill -QUIT "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
    return 1
}
balancer_port=""
if [[ -n "${wants[two-nodes]:-}" ]]; then
    for _ in $(seq 1 10); do
        candidate="$(free_port)"
        if start_balancer "$candidate"; then
            balancer_port="$candidate"
            break
        fi
    done
    [[ -n "$balancer_port" ]] || fail "nginx did not start: $(tail -n 5 "$work/nginx/error.log" "$work/nginx/stdout.log" 2>/dev/null)"
fi
declare -A base
if [[ -n "${wants[sqlite]:-}" ]]; then base[sqlite]="http://127.0.0.1:${node_port[sqlite]}"; fi
if [[ "$wants_postgres" == 1 ]]; then base[postgres]="http://127.0.0.1:${node_port[a]}"; fi
if [[ -n "$balancer_port" ]]; then base[two-nodes]="http://127.0.0.1:$balancer_port"; fi

# (e) Each reader logs in once where the load will reach them, so that the runs find every
# password remembered, as a reader's would be.
page_query="/ULKLibrary.dll?GetPage?Book=$book&Page=1"
highlight_query="/ULKLibrary.dll?GetHighlightedText?$login&Book=$book&Page=1"
set_highlight_query="/ULKLibrary.dll?SetHighlightedText?$login&Book=$book&Page="
reader_address() { # reader: the address the Lua script gives them
    echo "10.77.$((($1 / 256) % 256)).$(($1 % 256))"
}
log_in_everyone() { # base url
    local reader query
    for reader in $(seq 1 "$readers"); do
        query="${highlight_query//\{client\}/$reader}"
        curl --silent --show-error --fail --max-time 30 --output /dev/null \
            --header "X-Forwarded-For: $(reader_address "$reader")" "$1$query" ||
            fail "reader $reader could not log in at $1"
    done
}
for config in sqlite postgres two-nodes; do
    if [[ -n "${base[$config]:-}" ]]; then log_in_everyone "${base[$config]}"; fi
done

write_reader_script "$work/page.lua" 0 "$pages" "$readers" 1 "$set_highlight_query" "$page_query"
write_reader_script "$work/highlights.lua" 0 "$pages" "$readers" 1 "$set_highlight_query" "$highlight_query"
write_reader_script "$work/writes.lua" 1 "$pages" "$readers" 1 "$set_highlight_query"

# (f) CPU time from /proc (process_tree_ticks and ended_children_ticks, wrk-common.sh):
# each group's processes, and wrk's through the shell's count of its ended children.
group_ticks() { # group
    case "$1" in
        balancer) process_tree_ticks "$nginx_pid" ;;
        database) process_tree_ticks "${postmaster_pid:-}" ;;
        node_a) process_tree_ticks "${node_pid[$current_node_a]:-}" ;;
        node_b) process_tree_ticks "${node_pid[b]:-}" ;;
    esac
}
groups_of() { # config: the groups that serve it
    case "$1" in
        sqlite) echo node_a ;;
        postgres) echo node_a database ;;
        two-nodes) echo balancer node_a node_b database ;;
    esac
}
# Requests the balancer sent to node A and to node B, from its access log.
balancer_log="$work/nginx/ulklibrary-access.log"
balanced_counts() {
    [[ -f "$balancer_log" ]] || {
        echo "0 0"
        return
    }
    awk -v a="node=127.0.0.1:${node_port[a]:-}" -v b="node=127.0.0.1:${node_port[b]:-}" \
        '$NF == a { na++ } $NF == b { nb++ } END { printf "%d %d", na, nb }' "$balancer_log"
}

# Busy and all clock ticks of the cores of a taskset list, from a copy of /proc/stat: what
# every process on them used, ours and the rest of the machine's.
cores_ticks() { # stat-file list
    local cpus=() parts part cpu
    IFS=, read -r -a parts <<<"$2"
    for part in "${parts[@]}"; do
        if [[ "$part" =~ ^([0-9]+)-([0-9]+)$ ]]; then
            for ((cpu = BASH_REMATCH[1]; cpu <= BASH_REMATCH[2]; cpu++)); do cpus+=("$cpu"); done
        else
            cpus+=("$part")
        fi
    done
    awk -v wanted=" ${cpus[*]} " '$1 ~ /^cpu[0-9]+$/ && index(wanted, " " substr($1, 4) " ") {
        busy += $2 + $3 + $4 + $7 + $8 + $9; all += $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }
        END { printf "%d %d", busy, all }' "$1"
}
busy_cores() { # list: how many of its cores were busy between the two copies of /proc/stat
    local before after
    before="$(cores_ticks "$work/stat-before" "$1")"
    after="$(cores_ticks "$work/stat-after" "$1")"
    awk -v b="$before" -v a="$after" -v n="$(cpu_count "$1")" 'BEGIN { split(b, x); split(a, y);
        all = y[2] - x[2]; printf "%.2f", (all > 0) ? n * (y[1] - x[1]) / all : 0 }'
}
group_cpus() { # group: its taskset list
    local list_name="$1_cpus"
    echo "${!list_name}"
}

# (g) The runs: each configuration and load in turns; a record per run in results.txt:
# config, load, run, req/s, p99 ms, the cores each group's processes used (wrk, nginx,
# node A, node B, PostgreSQL), how busy those cores were with anything at all, in the
# same order, and node A's share of the balancer's requests.
groups=(load balancer node_a node_b database)
run_wrk() { # config load run
    local config="$1" load="$2" run="$3" output="$work/wrk-$1-$2-$3.txt" group
    local -A before after
    current_node_a=a
    if [[ "$config" == sqlite ]]; then current_node_a=sqlite; fi
    local counts_before counts_after
    counts_before="$(balanced_counts)"
    for group in $(groups_of "$config"); do before[$group]="$(group_ticks "$group")"; done
    cat /proc/stat >"$work/stat-before"
    ended_children_ticks "$work/times"
    before[load]="$children_ticks"
    local started="$EPOCHREALTIME"
    taskset -c "$load_cpus" timeout $((seconds + 30)) wrk -t"$threads" -c"$connections" -d"${seconds}s" \
        --latency -s "$work/$load.lua" "${base[$config]}" >"$output" 2>&1 ||
        fail "wrk failed for $config $load: $(cat "$output")"
    local ended="$EPOCHREALTIME"
    ended_children_ticks "$work/times"
    after[load]="$children_ticks"
    cat /proc/stat >"$work/stat-after"
    for group in $(groups_of "$config"); do after[$group]="$(group_ticks "$group")"; done
    if grep -q 'Non-2xx or 3xx responses' "$output"; then
        fail "$config answered errors under $load: $(grep 'Non-2xx' "$output")"
    fi
    local record
    record="$config $load $run $(requests_per_second "$output") $(p99_ms "$output")"
    for group in "${groups[@]}"; do
        if [[ -n "${before[$group]:-}" ]]; then
            record+=" $(awk -v t=$((${after[$group]} - ${before[$group]})) -v hz="$clock_ticks" -v s="$started" \
                -v e="$ended" 'BEGIN { printf "%.2f", t / hz / (e - s) }')"
        else
            record+=" -"
        fi
    done
    for group in "${groups[@]}"; do
        if [[ -n "${before[$group]:-}" ]]; then
            record+=" $(busy_cores "$(group_cpus "$group")")"
        else
            record+=" -"
        fi
    done
    counts_after="$(balanced_counts)"
    if [[ "$config" == two-nodes ]]; then
        record+=" $(awk -v before="$counts_before" -v after="$counts_after" 'BEGIN { split(before, b); split(after, e);
            a = e[1] - b[1]; n = a + e[2] - b[2]; printf "%.0f", (n > 0) ? 100 * a / n : 0 }')"
    else
        record+=" -"
    fi
    echo "$record" >>"$work/results.txt"
}

load_start="$(cut -d' ' -f1-3 /proc/loadavg)"
loads=(page highlights writes)
echo "wrk -t$threads -c$connections -d${seconds}s --latency on cores $load_cpus, $readers readers, median of $runs runs;"
echo "nginx (${allotted[balancer]} workers) on $balancer_cpus, node A on $node_a_cpus (the SQLite node too)," \
    "node B on $node_b_cpus, PostgreSQL on $database_cpus; serve --threads = its cores ${serve_args[*]}"
if [[ -n "${postgres_version:-}" ]]; then
    echo "$postgres_version, its default settings (fsync on, synchronous_commit on)"
fi
for run in $(seq 1 "$runs"); do
    for config in "${configs[@]}"; do
        for load in "${loads[@]}"; do
            run_wrk "$config" "$load" "$run"
        done
    done
done
load_end="$(cut -d' ' -f1-3 /proc/loadavg)"

# (h) The table: medians per configuration and load.
median_field() { # config load field
    awk -v c="$1" -v l="$2" -v f="$3" '$1 == c && $2 == l { print $f }' "$work/results.txt" |
        { grep -v '^-$' || true; } | median
}
describe() {
    case "$1" in
        sqlite) echo "1 node, SQLite" ;;
        postgres) echo "1 node, PostgreSQL" ;;
        two-nodes) echo "2 nodes + nginx" ;;
    esac
}
request_name() {
    case "$1" in
        page) echo GetPage ;;
        highlights) echo GetHighlightedText ;;
        writes) echo SetHighlightedText ;;
    esac
}
group_name() {
    case "$1" in
        load) echo wrk ;;
        balancer) echo nginx ;;
        node_a) echo "node A" ;;
        node_b) echo "node B" ;;
        database) echo PostgreSQL ;;
    esac
}
echo
echo "CPU: the cores each one's processes used during the run / how busy its cores were with anything"
printf "%-18s %-18s %7s %7s |" "configuration" "request" "req/s" "p99 ms"
for group in "${groups[@]}"; do
    label="$(group_name "$group")"
    printf " %-11s" "${label/PostgreSQL/pg}/${allotted[$group]}"
done
printf "| %-5s %s\n" "A's %" "busiest"
for config in "${configs[@]}"; do
    for load in "${loads[@]}"; do
        printf "%-18s %-18s %7.0f %7.2f |" "$(describe "$config")" "$(request_name "$load")" \
            "$(median_field "$config" "$load" 4)" "$(median_field "$config" "$load" 5)"
        busiest="" busiest_share=0 busiest_cores=0
        for index in "${!groups[@]}"; do
            group="${groups[$index]}"
            if [[ " $(groups_of "$config") load " == *" $group "* ]]; then
                used="$(median_field "$config" "$load" $((6 + index)))"
                busy="$(median_field "$config" "$load" $((11 + index)))"
                printf " %5.2f/%-5.2f" "$used" "$busy"
                share="$(awk -v u="$used" -v a="${allotted[$group]}" 'BEGIN { printf "%.0f", 100 * u / a }')"
                if ((share > busiest_share)); then
                    busiest_share="$share"
                    busiest="$(group_name "$group")"
                    busiest_cores="$(awk -v b="$busy" -v a="${allotted[$group]}" 'BEGIN { printf "%.0f", 100 * b / a }')"
                fi
            else
                printf " %-11s" "     -"
            fi
        done
        split="-"
        if [[ "$config" == two-nodes ]]; then split="$(median_field "$config" "$load" 16)"; fi
        printf "| %-5s %s %s%% (its cores %s%% busy)\n" "$split" "$busiest" "$busiest_share" "$busiest_cores"
    done
done
echo
echo "load average (1, 5, 15 min): $load_start at the start, $load_end at the end"
