#!/usr/bin/env bash
# Writes a picture of the reader on one page of each of three real books in
# other scripts and languages: Debian's Japanese and Polish live manuals and
# its Russian packaging guide, imported into a scratch library, to
# docs/screenshot-ja.png, docs/screenshot-pl.png and docs/screenshot-ru.png
# (or into the folder given).
source "$(dirname "$0")/setup.sh"
source "$ULK_ROOT/scripts/book-screenshots.sh"
ulk_install_packages
ulk_build ulkreader ulklibrary ulk_reader_probe

folder=$(realpath -m "${1:-$ULK_ROOT/docs}")
# language, book file, page shown
books=(
    "ja /usr/share/doc/live-manual/epub/live-manual.ja.epub ${ULK_SCREENSHOT_PAGE_JA:-7}"
    "pl /usr/share/doc/live-manual/epub/live-manual.pl.epub ${ULK_SCREENSHOT_PAGE_PL:-9}"
    "ru /usr/share/doc/ubuntu-packaging-guide-epub-ru/ubuntu-packaging-guide.epub ${ULK_SCREENSHOT_PAGE_RU:-4}"
)
files=()
for entry in "${books[@]}"; do
    read -r _ file _ <<<"$entry"
    files+=("$file")
done
ulk_serve_books "${files[@]}"

mkdir -p "$folder"
book=0
for entry in "${books[@]}"; do
    read -r language _ page <<<"$entry"
    book=$((book + 1))
    ulk_snapshot_page "$folder/screenshot-$language.png" "$book" "$page"
done
