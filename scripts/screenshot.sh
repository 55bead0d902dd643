#!/usr/bin/env bash
# Writes a picture of the reader's whole window to docs/screenshot.png (or
# the file given): starts a library with the sample book on loopback, stores
# a highlight and a picture note for the demo user, and opens the reader under
# Xvfb, connected on that page, with the page's thumbnails in the strip.
source "$(dirname "$0")/setup.sh"
ulk_install_packages
ulk_build ulkreader ulklibrary ulk_reader_probe

output=$(realpath -m "${1:-$ULK_ROOT/docs/screenshot.png}")
book=1
page=${ULK_SCREENSHOT_PAGE:-7}
# Character offsets of the highlighted stretch on that page.
highlight=${ULK_SCREENSHOT_HIGHLIGHT:-120,180}
# Xvfb has no window manager to maximise the window: it gets this size.
geometry=1200x760+0+0

work=$(mktemp -d)
server=$ULK_BUILD_DIR/server/ulklibrary
trap 'kill "${ULK_SERVER_PID:-}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

"$server" init "$work/library.db" >/dev/null
"$server" import "$work/library.db" "$ULK_ROOT/server/sample/books/carrow-head" >/dev/null
password=$(tr -dc 'A-Za-z0-9' </dev/urandom | head -c 12 || true)
(umask 077 && printf '%s\n' "$password" >"$work/password")
printf '%s\n' "$password" | "$server" user add "$work/library.db" demo >/dev/null

source "$ULK_ROOT/scripts/library-server.sh"
ulk_serve_library "$server" "$work/library.db" "$work/server.log"
port=$ULK_SERVER_PORT

# The highlight as the reader uploads it: records ended by "@@", then a line
# break; the X-Text header carries the length, a comma and the text with its
# line break percent-encoded.
record="$highlight,@@"
# The URL holds the password, so it reaches curl on stdin, not in its arguments.
printf 'url = "http://127.0.0.1:%s/ULKLibrary.dll?SetHighlightedText?UserName=demo&Password=%s&Book=%s&Page=%s"\n' \
    "$port" "$password" "$book" "$page" |
    curl -sf -o /dev/null -K - -X POST -H "X-Text: $((${#record} + 2)),$record%0D%0A"

# A note on the page's second picture, so that its thumbnail carries the
# note marker; the text travels in X-Text, blanks percent-encoded.
note="Two flashes every fifteen seconds, seen from the harbour wall."
printf 'url = "http://127.0.0.1:%s/ULKLibrary.dll?AddNote?UserName=demo&Password=%s&Book=%s&Page=%s&Index=2"\n' \
    "$port" "$password" "$book" "$page" |
    curl -sf -o /dev/null -K - -X POST -H "X-Text: ${#note},${note// /%20}"

# The reader's desktop registration and profile go to the scratch folder.
XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config \
    xvfb-run -a -s "-screen 0 1280x800x24" \
    "$ULK_BUILD_DIR/app/ulk_reader_probe" --snapshot "$output" -- \
    --library "127.0.0.1:$port" --user demo --password-file "$work/password" \
    --page "$page" --book "$book" -geometry "$geometry" >/dev/null
echo "Wrote $output"
