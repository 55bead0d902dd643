# Sourced by scripts/screenshot-books.sh and scripts/screenshot-elements.sh:
# a scratch library of real books served on loopback, and pictures of the
# reader on its pages. Needs setup.sh sourced and the programs built.
#
# ulk_serve_books FILE...: imports each book (book 1, 2, ... in that order)
# into a scratch library with the user "demo" and serves it. Sets
# ULK_BOOKS_WORK (removed on exit) and what ulk_serve_library sets.
ulk_serve_books() {
    ULK_BOOKS_WORK=$(mktemp -d)
    trap 'kill "${ULK_SERVER_PID:-}" 2>/dev/null; wait 2>/dev/null; rm -rf "$ULK_BOOKS_WORK"' EXIT
    local server=$ULK_BUILD_DIR/server/ulklibrary work=$ULK_BOOKS_WORK
    "$server" init "$work/library.db" >/dev/null
    local file
    for file in "$@"; do
        "$server" import "$work/library.db" "$file" >/dev/null
    done
    local password
    password=$(tr -dc 'A-Za-z0-9' </dev/urandom | head -c 12 || true)
    (umask 077 && printf '%s\n' "$password" >"$work/password")
    printf '%s\n' "$password" | "$server" user add "$work/library.db" demo >/dev/null
    source "$ULK_ROOT/scripts/library-server.sh"
    ulk_serve_library "$server" "$work/library.db" "$work/server.log"
}

# ulk_page_markup BOOK PAGE: prints the page's markup as the server sends
# it; fails when there is no such page.
ulk_page_markup() {
    curl -sf "http://127.0.0.1:$ULK_SERVER_PORT/ULKLibrary.dll?GetPage?Book=$1&Page=$2"
}

# ulk_snapshot_page OUTPUT BOOK PAGE: the reader's window on that page,
# logged in as "demo", written to OUTPUT.
ulk_snapshot_page() {
    # Xvfb has no window manager to maximise the window: it gets this size.
    local geometry=1200x760+0+0 work=$ULK_BOOKS_WORK
    # The reader's desktop registration and profile go to the scratch folder.
    XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config \
        xvfb-run -a -s "-screen 0 1280x800x24" \
        "$ULK_BUILD_DIR/app/ulk_reader_probe" --snapshot "$1" -- \
        --library "127.0.0.1:$ULK_SERVER_PORT" --user demo --password-file "$work/password" \
        --page "$3" --book "$2" -geometry "$geometry" >/dev/null
    echo "Wrote $1"
}
