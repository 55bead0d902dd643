#pragma once

#include "BookModel.h"

#include <utility>
#include <vector>

namespace ulklibrary {

// A chapter is a top-level contents entry; it runs from its page to the page
// before the next top-level entry that starts later. Pages before the first
// chapter form a chapter of their own without a title.

// The chapter holding page, or null when no top-level entry starts at or
// before it.
const ContentsEntry* ChapterOfPage(const std::vector<ContentsEntry>& contents, int page);

// First and last page of the chapter holding page, in a book of pageCount
// pages (the whole book when it has no contents).
std::pair<int, int> ChapterRange(const std::vector<ContentsEntry>& contents, int page,
                                 int pageCount);

} // namespace ulklibrary
