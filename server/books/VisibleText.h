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
    // Where the text and the reader's page part: from the character
    // visibleIndex of text on (up to the next shift), character i stands
    // for reader offset readerOffset + (i - visibleIndex).
    struct Shift {
        std::size_t visibleIndex; // in characters (code points) of text
        int readerOffset;
    };

    std::string text;          // UTF-8
    std::vector<Shift> shifts; // by visibleIndex, ascending, one per index at most
    // Characters of text before each kCheckpointBytes-th byte, so that a byte
    // index is turned into a character index without reading the page.
    static constexpr std::size_t kCheckpointBytes = 64;
    std::vector<std::size_t> checkpoints;

    // The reader's character offset of the boundary before the byte
    // text[index] (index may be text.size(), the end); a byte inside a
    // character counts as the start of that character. A blank that stands
    // for several whitespace characters spans all of them; one the reader
    // does not have spans none.
    int ReaderOffset(std::size_t index) const;

    // The index in characters of the character that starts at (or holds)
    // the byte text[index]; the count of characters at text.size().
    std::size_t CharacterIndex(std::size_t index) const;
};

VisibleTextMap MapVisibleText(std::string_view markup);

// MapVisibleText's text. Find and the index both read pages through it.
std::string VisibleText(std::string_view markup);

} // namespace ulklibrary
