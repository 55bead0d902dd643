#!/usr/bin/env bash
# Fails when a file includes from a room its room may not include from, so
# that the arrows between rooms keep running one way (docs/architecture.md).
set -euo pipefail
cd "$(dirname "$0")/.."

# Each room and the rooms it may include from, besides itself.
declare -A may=(
    [text]=""
    [res]=""
    [platform]="res"
    [session]="text"
    [net]="platform session text"
    [page]="net platform res session text"
    [notes]="net page platform res session text"
    [pictures]="net page platform res session text"
    [sheet]="net page platform res session text"
    [frame]="app net notes page pictures platform res session sheet text"
    [app]="frame net notes page pictures platform res session sheet text"
    [server/common]=""
    [server/http]="server/common text"
    [server/books]="server/common text page"
    [server/store]="server/books server/common text"
    [server/accounts]="server/store server/common text"
    [server/annotations]="server/store server/books server/common text"
    [server/library]="server/http server/accounts server/store server/books server/common text"
    [server/cli]="server/library server/annotations server/accounts server/store server/books server/http server/common text"
    [server]="server/cli"
)

# The room an include names: server/ROOM for the server's, else its first folder.
room_of() {
    case "$1" in
    server/*/*) echo "${1%/*}" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
    esac
}

status=0
for room in "${!may[@]}"; do
    [ -d "$room" ] || continue
    depth=(-maxdepth 1)
    [ "$room" = server ] || depth=()
    while IFS= read -r file; do
        while IFS= read -r included; do
            target=$(room_of "$included")
            [ -z "$target" ] || [ "$target" = "$room" ] && continue
            case " ${may[$room]} " in
            *" $target "*) ;;
            *)
                echo "$file includes $included: $room may not include from $target"
                status=1
                ;;
            esac
        done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
    done < <(find "$room" "${depth[@]}" -path server/tools -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print)
done
exit $status
