#!/usr/bin/env bash
# Writes a picture of the reader on one page of each of three real books in
# other scripts and languages: Debian's Japanese and Polish live manuals and
# its Russian packaging guide, imported into a scratch library, to
# docs/screenshot-ja.png, docs/screenshot-pl.png and docs/screenshot-ru.png
# (or into the folder given).
source "$(dirname "$0")/setup.sh"
ulk_install_packages
ulk_build ulkreader ulklibrary ulk_reader_probe

folder=$(realpath -m "${1:-$ULK_ROOT/docs}")
# Xvfb has no window manager to maximise the window: it gets this size.
geometry=1200x760+0+0
# language, book file, page shown
books=(
    "ja /usr/share/doc/live-manual/epub/live-manual.ja.epub ${ULK_SCREENSHOT_PAGE_JA:-7}"
    "pl /usr/share/doc/live-manual/epub/live-manual.pl.epub ${ULK_SCREENSHOT_PAGE_PL:-9}"
    "ru /usr/share/doc/ubuntu-packaging-guide-epub-ru/ubuntu-packaging-guide.epub ${ULK_SCREENSHOT_PAGE_RU:-4}"
)

work=$(mktemp -d)
server=$ULK_BUILD_DIR/server/ulklibrary
trap 'kill "${ULK_SERVER_PID:-}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

"$server" init "$work/library.db" >/dev/null
for entry in "${books[@]}"; do
    read -r _ file _ <<<"$entry"
    "$server" import "$work/library.db" "$file" >/dev/null
done
password=$(tr -dc 'A-Za-z0-9' </dev/urandom | head -c 12 || true)
(umask 077 && printf '%s\n' "$password" >"$work/password")
printf '%s\n' "$password" | "$server" user add "$work/library.db" demo >/dev/null

source "$ULK_ROOT/scripts/library-server.sh"
ulk_serve_library "$server" "$work/library.db" "$work/server.log"

mkdir -p "$folder"
book=0
for entry in "${books[@]}"; do
    read -r language _ page <<<"$entry"
    book=$((book + 1))
    output="$folder/screenshot-$language.png"
    # The reader's desktop registration and profile go to the scratch folder.
    XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config \
        xvfb-run -a -s "-screen 0 1280x800x24" \
        "$ULK_BUILD_DIR/app/ulk_reader_probe" --snapshot "$output" -- \
        --library "127.0.0.1:$ULK_SERVER_PORT" --user demo --password-file "$work/password" \
        --page "$page" --book "$book" -geometry "$geometry" >/dev/null
    echo "Wrote $output"
done
