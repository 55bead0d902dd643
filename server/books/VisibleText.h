#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ulklibrary {

// The text of a page for Find and the index, built from the same runs the
// reader lays out (tags stripped, text read as the reader's tokenizer reads
// it, the blanks the run builder carries between runs). For searching,
// whitespace shows as blanks, a run of them as one, a paragraph that starts
// without one is parted from the previous word by one, and there is no
// leading or trailing blank. Where that adds or drops characters the map
// keeps the reader's character offsets, which highlights are stored by.
struct VisibleTextMap {
    // Where the text and the reader's page part: from visibleIndex on (up
    // to the next shift), index i stands for reader offset
    // readerOffset + (i - visibleIndex).
    struct Shift {
        std::size_t visibleIndex;
        int readerOffset;
    };

    std::string text;
    std::vector<Shift> shifts; // by visibleIndex, ascending, one per index at most

    // The reader's character offset of the boundary before text[index]
    // (index may be text.size(), the end). A blank that stands for several
    // whitespace characters spans all of them; one the reader does not
    // have spans none.
    int ReaderOffset(std::size_t index) const;
};

VisibleTextMap MapVisibleText(std::string_view markup);

// MapVisibleText's text. Find and the index both read pages through it.
std::string VisibleText(std::string_view markup);

} // namespace ulklibrary
