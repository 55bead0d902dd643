#pragma once

#include "server/books/BookModel.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ulklibrary {

// The contents as a tree, to say which entry holds a place of the book: the
// deepest one that starts at or before it. An entry names only its page, and
// a page may start several (a section and its subsections on one page), so
// on that page an entry starts where its title first stands in the page's
// visible text (after the entries before it on the page), or, when the
// title is not there, where the entry before it on the page starts.
class ContentsSections {
public:
    explicit ContentsSections(const std::vector<ContentsEntry>& contents);

    // The titles from the top-level entry down to the one holding the byte
    // index of page's visible text pageText; empty before the first entry.
    std::vector<std::string> At(int page, std::size_t index, std::string_view pageText) const;

private:
    struct Entry {
        const ContentsEntry* entry;
        std::size_t parent; // in entries_, or npos at the top
    };
    std::vector<Entry> entries_; // in reading order: each entry before its children
};

} // namespace ulklibrary
