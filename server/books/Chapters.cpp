/*
 * Finds a page's chapter by scanning the whole contents list, so the entries need not be sorted by
 * page.
 */
#include "Chapters.h"

namespace ulklibrary {

const ContentsEntry* ChapterOfPage(const std::vector<ContentsEntry>& contents, int page) {
    const ContentsEntry* chapter = nullptr;
    // When two chapters start on the same page, the later entry wins.
    for (const ContentsEntry& entry : contents)
        if (entry.parentId == 0 && entry.page <= page && (!chapter || entry.page >= chapter->page))
            chapter = &entry;
    return chapter;
}

std::pair<int, int> ChapterRange(const std::vector<ContentsEntry>& contents, int page,
                                 int pageCount) {
    const ContentsEntry* chapter = ChapterOfPage(contents, page);
    const int first = chapter ? chapter->page : 0;
    // With chapters at pages 0, 5 and 9 of 12 pages, page 6 gives {5, 8}.
    int last = pageCount - 1;
    for (const ContentsEntry& entry : contents)
        if (entry.parentId == 0 && entry.page > first && entry.page - 1 < last)
            last = entry.page - 1;
    return {first, last};
}

} // namespace ulklibrary
