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

namespace {

// Characters the index of a library stored before may hold in another
// form: µ, which only Unicode folding makes μ (PostgreSQL's folded text),
// and the five bytes Windows-1252 leaves undefined, stored there as U+FFFD.
bool IsIndexedCharacter(char32_t c) {
    return c != 0x03BC && (c < 0x80 || c > 0x9F);
}

} // namespace

std::string IndexedPart(std::string_view folded) {
    std::string_view best;
    std::size_t bestCharacters = 0;
    std::size_t start = 0;
    std::size_t characters = 0;
    const auto endPart = [&](std::size_t end) {
        if (characters > bestCharacters) {
            best = folded.substr(start, end - start);
            bestCharacters = characters;
        }
    };
    for (std::size_t i = 0; i < folded.size();) {
        const utf8::Decoded d = utf8::DecodeAt(folded, i);
        if (IsIndexedCharacter(d.codePoint)) {
            ++characters;
        } else {
            endPart(i);
            start = i + d.length;
            characters = 0;
        }
        i += d.length;
    }
    endPart(folded.size());
    return bestCharacters >= kMinIndexedCharacters ? std::string(best) : std::string();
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
    // holding a part of the text, folded, that it can look up (see
    // IndexedPart). Its pages are a superset of the real matches; each is
    // checked exactly below. A text with no such part reads every page.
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
