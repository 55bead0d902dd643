#!/usr/bin/env bash
# Writes a picture of the reader on a page that holds a list, a table, a
# code block and a footnote reference in Debian's English packaging
# guide (an EPUB) and New Maintainers' Guide (a folder of HTML files, with
# tables and footnotes), imported into a scratch library, to
# docs/screenshot-list.png, -table.png, -code.png and -footnote.png (or into
# the folder given). Set ULK_SCREENSHOT_PAGE_<KIND>=BOOK:PAGE to choose a page.
source "$(dirname "$0")/setup.sh"
source "$ULK_ROOT/scripts/book-screenshots.sh"
ulk_install_packages
ulk_build ulkreader ulklibrary ulk_reader_probe

folder=$(realpath -m "${1:-$ULK_ROOT/docs}")
ulk_serve_books /usr/share/doc/ubuntu-packaging-guide-epub/ubuntu-packaging-guide.epub \
    /usr/share/doc/maint-guide/html

# kind, the page shown (book:page, chosen by looking: the element near the
# top of the window), the markup that shows it (an extended regular
# expression). When the page does not show it (another version of the
# book), the first page that does is taken.
kinds=(
    "list 1:8 <LI>"
    "table 2:3 <TR><TD>"
    "code 1:44 <PRE"
    "footnote 2:23 <SUP><A"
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
    read -r kind where pattern <<<"$entry"
    chosen_variable=ULK_SCREENSHOT_PAGE_${kind^^}
    where=${!chosen_variable:-$where}
    if ! ulk_page_markup "${where%%:*}" "${where##*:}" | grep -qiE -- "$pattern" &&
        ! where=$(first_page_with "$pattern"); then
        echo "No page holds a $kind ($pattern)" >&2
        exit 1
    fi
    ulk_snapshot_page "$folder/screenshot-$kind.png" "${where%%:*}" "${where##*:}"
done
