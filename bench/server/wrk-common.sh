# shellcheck shell=bash
# Shared by the wrk scripts of bench/server (sourced, not run): the reader's traffic as a
# wrk Lua script, and the figures read from wrk's output.

# How many cores a taskset list names ("4-14", "0,2,4-6"); empty output for anything else.
cpu_count() {
    local total=0 part parts
    IFS=, read -r -a parts <<<"$1"
    for part in "${parts[@]}"; do
        if [[ "$part" =~ ^([0-9]+)-([0-9]+)$ ]]; then
            total=$((total + BASH_REMATCH[2] - BASH_REMATCH[1] + 1))
        elif [[ "$part" =~ ^[0-9]+$ ]]; then
            total=$((total + 1))
        else
            return 1
        fi
    done
    echo "$total"
}

# Writes a wrk Lua script of the reader's traffic: the read queries in turns, and every
# WRITE_EVERY-th request (0: none) a highlight upload to SET_QUERY followed by a page
# number, spread over pages 1 to PAGES-1. With CLIENTS above 1, "{client}" in a query
# becomes a number from 1 to CLIENTS that changes with every request, so that one script
# plays many readers (each with a user of their own); with FORWARDED 1 each request also
# names its reader's made-up address (10.77.x.y) in X-Forwarded-For, for a balancer that
# keys on the client's address.
write_reader_script() { # file write_every pages clients forwarded set_query [read_query...]
    local file="$1" write_every="$2" pages="$3" clients="$4" forwarded="$5" set_query="$6"
    shift 6
    local reads="" query
    for query in "$@"; do
        reads+="${reads:+, }\"$query\""
    done
    cat >"$file" <<LUA
local reads = { $reads }
local write_every = $write_every
local pages = $pages
local clients = $clients
local forwarded = $forwarded
local counter = 0
-- Each thread starts elsewhere in the sequence, so threads do not send the same
-- reader's same page at the same moment.
local threads = 0
setup = function(thread)
    thread:set("first", threads * 7919)
    threads = threads + 1
end
init = function()
    counter = first or 0
end
local function as_client(query, client)
    return (query:gsub("{client}", tostring(client)))
end
request = function()
    counter = counter + 1
    local client = counter % clients + 1
    local headers = {}
    if forwarded == 1 then
        headers["X-Forwarded-For"] = "10.77." .. math.floor(client / 256) % 256 .. "." .. client % 256
    end
    if write_every > 0 and counter % write_every == 0 then
        local page = 1 + math.floor(counter / write_every) % (pages - 1)
        local start = counter % 1000
        local records = start .. "," .. (start + 40) .. ",@@\r\n"
        headers["X-Text"] = #records .. "," .. records:gsub("\r", "%%0D"):gsub("\n", "%%0A")
        return wrk.format("POST", as_client("$set_query", client) .. page, headers, "")
    end
    return wrk.format("GET", as_client(reads[counter % #reads + 1], client), headers)
end
LUA
}

# Latency as wrk prints it (us, ms, s) in milliseconds.
p99_ms() { # file
    awk '$1 == "99%" { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v);
         f = (u == "us") ? 0.001 : (u == "s") ? 1000 : (u == "m") ? 60000 : 1; printf "%.3f", v * f }' "$1"
}
requests_per_second() { # file
    awk '/^Requests\/sec:/ { printf "%.0f", $2 }' "$1"
}
median() { # numbers, one a line
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2];
                   else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# CPU time from /proc in clock ticks (getconf CLK_TCK): a process's own, all its threads,
# with that of its live children (nginx's workers) and of those that have ended.
process_tree_ticks() { # pid
    local total=0 stat fields child
    [[ -n "$1" && -r "/proc/$1/stat" ]] || {
        echo 0
        return
    }
    stat="$(<"/proc/$1/stat")"
    read -r -a fields <<<"${stat##*) }"
    total=$((fields[11] + fields[12] + fields[13] + fields[14]))
    for child in $(ps -o pid= --ppid "$1"); do
        stat="$(cat "/proc/$child/stat" 2>/dev/null)" || continue
        read -r -a fields <<<"${stat##*) }"
        total=$((total + fields[11] + fields[12]))
    done
    echo "$total"
}

# The CPU time, in clock ticks, of this shell's ended children (wrk once it has returned),
# into children_ticks. It must run in the shell itself, not in a subshell or a pipe, which
# would count only their own; scratch is a file it may overwrite.
ended_children_ticks() { # scratch
    times >"$1"
    children_ticks="$(awk -v hz="$(getconf CLK_TCK)" 'NR == 2 { total = 0; for (i = 1; i <= 2; i++) {
        split($i, p, "m"); sub(/s$/, "", p[2]); total += p[1] * 60 + p[2] } printf "%.0f", total * hz }' "$1")"
}

await_http() { # url pid: 0 once url answers at all, 1 if pid ends first or 5 s pass
    local url=$1 pid=$2
    for _ in $(seq 1 50); do
        curl --silent --max-time 2 --output /dev/null "$url" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
