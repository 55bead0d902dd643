#!/usr/bin/env bash
# Writes a picture of the reader on the first page that holds a list, a
# table, a code block and a footnote reference in Debian's English live
# manual and packaging guide, imported into a scratch library, to
# docs/screenshot-list.png, -table.png, -code.png and -footnote.png (or into
# the folder given). Set ULK_SCREENSHOT_PAGE_<KIND>=BOOK:PAGE to choose a page.
source "$(dirname "$0")/setup.sh"
source "$ULK_ROOT/scripts/book-screenshots.sh"
ulk_install_packages
ulk_build ulkreader ulklibrary ulk_reader_probe

folder=$(realpath -m "${1:-$ULK_ROOT/docs}")
ulk_serve_books /usr/share/doc/ubuntu-packaging-guide-epub/ubuntu-packaging-guide.epub \
    /usr/share/doc/live-manual/epub/live-manual.en.epub

# kind, the markup that shows it (an extended regular expression)
kinds=(
    "list <LI>"
    "table <TR>"
    "code <PRE"
    "footnote <SUP><A"
)

# The first book:page whose markup matches, searching both books.
first_page_with() {
    local pattern=$1 book page markup
    for book in 1 2; do
        for ((page = 1; ; ++page)); do
            markup=$(ulk_page_markup "$book" "$page") || break
            if grep -qiE -- "$pattern" <<<"$markup"; then
                echo "$book:$page"
                return 0
            fi
        done
    done
    return 1
}

mkdir -p "$folder"
for entry in "${kinds[@]}"; do
    read -r kind pattern <<<"$entry"
    chosen_variable=ULK_SCREENSHOT_PAGE_${kind^^}
    where=${!chosen_variable:-}
    if [ -z "$where" ] && ! where=$(first_page_with "$pattern"); then
        echo "No page holds a $kind ($pattern)" >&2
        exit 1
    fi
    ulk_snapshot_page "$folder/screenshot-$kind.png" "${where%%:*}" "${where##*:}"
done
