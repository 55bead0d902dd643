#!/bin/bash
# Import throughput and library size per book for EPUB files:
#   bench/server/import-epub.sh build/server/ulklibrary [FILE.epub ...]
# Without files it imports the books of Debian's live-manual-epub package.
# Each book goes into a library of its own, so the size is that book's.
set -euo pipefail
ulklibrary=${1:?usage: $0 ULKLIBRARY [FILE.epub ...]}
shift
books=("$@")
[ ${#books[@]} -gt 0 ] || books=(/usr/share/doc/live-manual/epub/*.epub)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-28s %9s %7s %9s %10s %10s\n' book "epub KB" pages "import ms" "MB/s" "library KB"
total_bytes=0
total_ns=0
for book in "${books[@]}"; do
    db="$work/$(basename "$book").db"
    "$ulklibrary" init "$db" >/dev/null
    # The empty library's size, to count only what the book adds.
    empty=$(stat -c %s "$db")
    start=$(date +%s%N)
    out=$("$ulklibrary" import "$db" "$book" 2>/dev/null)
    end=$(date +%s%N)
    "$ulklibrary" books "$db" >/dev/null # folds the write-ahead log into the file
    bytes=$(stat -c %s "$book")
    size=$(( $(stat -c %s "$db") - empty ))
    ns=$((end - start))
    pages=$(sed -n 's/^  \([0-9]*\) pages.*/\1/p' <<<"$out")
    total_bytes=$((total_bytes + bytes))
    total_ns=$((total_ns + ns))
    awk -v b="$(basename "$book")" -v k="$bytes" -v p="$pages" -v n="$ns" -v s="$size" 'BEGIN {
        printf "%-28s %9.0f %7d %9.1f %10.2f %10.0f\n", b, k / 1024, p, n / 1e6, (k / 1048576) / (n / 1e9), s / 1024 }'
done
awk -v k="$total_bytes" -v n="$total_ns" -v c="${#books[@]}" 'BEGIN {
    printf "all %d books: %.2f MB in %.2f s, %.2f MB/s\n", c, k / 1048576, n / 1e9, (k / 1048576) / (n / 1e9) }'
