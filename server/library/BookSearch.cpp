#include "BookSearch.h"

#include "TextSearch.h"
#include "server/books/Chapters.h"
#include "server/books/IndexBuilder.h"
#include "server/store/LibraryStore.h"
#include "text/Utf8.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace ulklibrary {

std::string IndexedPart(std::string_view folded) {
    return utf8::CountCodePoints(folded) >= kMinIndexedCharacters ? std::string(folded)
                                                                  : std::string();
}

bool UsesTrigramIndex(std::string_view typed) {
    return !IndexedPart(FoldCase(NormalizeSearchText(typed))).empty();
}

std::optional<int> FindNextPage(LibraryStore& store, const FindQuery& query,
                                const CandidateLookup& candidates) {
    if (query.range == FindRange::Notes)
        return std::nullopt;
    const std::string needle = NormalizeSearchText(query.text);
    // No page's visible text holds a NUL, and the trigram query cannot carry one.
    if (needle.empty() || needle.find('\0') != std::string::npos)
        return std::nullopt;
    const std::optional<int> pageCount = store.PageCount(query.book);
    if (!pageCount || *pageCount == 0)
        return std::nullopt;

    int first = 0;
    int last = *pageCount - 1;
    if (query.range == FindRange::CurrentPage) {
        if (query.page < 0 || query.page > last)
            return std::nullopt;
        first = last = query.page;
    } else if (query.range == FindRange::CurrentChapter) {
        const std::vector<ContentsEntry> contents =
            store.Contents(query.book).value_or(std::vector<ContentsEntry>{});
        std::tie(first, last) = ChapterRange(contents, query.page, *pageCount);
    }

    // Pages in the order they are tried: after the current one to the end
    // of the range, then from its start round to the current one.
    std::vector<int> order;
    const int start = (query.page >= first && query.page <= last) ? query.page + 1 : first;
    for (int page = start; page <= last; ++page)
        order.push_back(page);
    for (int page = first; page < start; ++page)
        order.push_back(page);

    // The trigram index narrows long books down to candidate pages: those
    // holding the text, folded (see IndexedPart). Its pages are a superset
    // of the real matches; each is checked exactly below. A text too short
    // for it reads every page.
    std::vector<int> pages;
    const std::string part = IndexedPart(FoldCase(needle));
    const bool narrowed = !part.empty();
    if (narrowed)
        pages = candidates ? candidates(query.book, part) : store.CandidatePages(query.book, part);

    for (const int page : order) {
        if (narrowed && !std::binary_search(pages.begin(), pages.end(), page))
            continue;
        const std::optional<std::string> text = store.PageVisibleText(query.book, page);
        if (text && ContainsText(*text, needle, query.matchCase, query.wholeWord))
            return page;
    }
    return std::nullopt;
}

} // namespace ulklibrary
