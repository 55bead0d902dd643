#!/usr/bin/env bash
# Start-up of the reader: time from launch to the main window shown, time to
# the library's first page laid out (connected at start as the demo user),
# and resident memory with that page shown. Medians over RUNS launches
# against a loopback ulklibrary with the sample book.
#
#   bench/startup/run.sh [BUILD_DIR] [RUNS] [PAGE]   (default build/, 10, the home page)
#
# PAGE opens that page of the sample book instead (7 has three pictures).
#
# Under Xvfb when it is installed (a real X display, fonts and all), else
# with the offscreen platform. Aims: shown under 300 ms, under 60 MiB.
set -euo pipefail

# One launch per line of output: shown_ms page_ms rss_kib. Run by this
# script under the display it chose.
if [ "${1:-}" = --launches ]; then
    for _ in $(seq 1 "$runs"); do
        launched=${EPOCHREALTIME/[.,]/}
        XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config "$probe" \
            --launched-at "$launched" -- --library "127.0.0.1:$port" --user demo \
            --password-file "$work/password" ${page:+--page "$page" --book 1} 2>/dev/null |
            awk '{value[$1] = $2} END {print value["shown_ms"], value["page_ms"], value["rss_kib"]}'
    done
    exit 0
fi

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${2:-10}
page=${3:-}
script=$(realpath "$0")
server=$build/server/ulklibrary
probe=$build/app/ulk_reader_probe
for program in "$server" "$probe"; do
    [ -x "$program" ] || { echo "Build $program first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'kill "${ULK_SERVER_PID:-}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
"$server" init "$work/library.db" >/dev/null
"$server" import "$work/library.db" "$root/server/sample/books/carrow-head" >/dev/null
(umask 077 && echo "bench password" >"$work/password")
"$server" user add "$work/library.db" demo <"$work/password" >/dev/null
source "$root/scripts/library-server.sh"
ulk_serve_library "$server" "$work/library.db" "$work/server.log"
port=$ULK_SERVER_PORT

export work port probe runs page

if command -v xvfb-run >/dev/null; then
    platform="xcb under Xvfb"
    results=$(xvfb-run -a -s "-screen 0 1920x1080x24" "$script" --launches)
else
    platform=offscreen
    results=$(QT_QPA_PLATFORM=offscreen "$script" --launches)
fi

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
echo "ulkreader start-up, $runs launches, $platform, sample library on 127.0.0.1:$port"
printf '  launch to main window shown:  median %6.1f ms  (max %.1f)\n' \
    "$(cut -d' ' -f1 <<<"$results" | median)" "$(cut -d' ' -f1 <<<"$results" | sort -n | tail -1)"
label="home page"
[ -n "$page" ] && label="page $page"
printf '  launch to %s laid out: median %6.1f ms\n' "$label" "$(cut -d' ' -f2 <<<"$results" | median)"
printf '  resident memory, page shown:  median %6.1f MiB\n' \
    "$(cut -d' ' -f3 <<<"$results" | median | awk '{print $1 / 1024}')"
