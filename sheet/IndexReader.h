#pragma once

#include "LenientNumber.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One row of an index text: a word, the page it leads to, and what the list
// shows beside it. Texts are 8-bit Windows-1252, as the server sent them.
struct IndexRow {
    std::string word;
    std::int32_t page = 0;
    std::string chapter; // may be empty
    std::string context; // may be empty

    friend bool operator==(const IndexRow&, const IndexRow&) = default;
};

// The rows the index page shows before any lookup, in the reply format: two
// first names and "Final", rows of two and four fields, the last one ended by
// the end of the text.
inline constexpr std::string_view SampleIndexText =
    "Margaret\t40\nTobias\t340\tchap1\tcontext\nFinal\t4";

// Reads an index text (a GetIndexWord reply) row by row. A row is
//   word TAB page [TAB chapter [TAB context]] LF
// and the last row may end with the text instead of an LF. The TAB after
// the word is looked for across line ends, so a line without one is joined
// to the text after it. The text ends at its first NUL, if any. One pass
// over the text, however it is made.
class IndexReader {
public:
    explicit IndexReader(std::string_view text);

    // Delivers the next row; false once the text holds no further word
    // ended by a TAB.
    bool ReadIndexRow(IndexRow& row);

private:
    // The next LF at or after from; remembers a search that found none, so
    // rows that end at TABs for want of an LF do not search again.
    std::size_t FindLineEnd(std::size_t from);
    // Where the next row starts, or npos once a search ran past the end.
    void EndRowAt(std::size_t separator);
    void EndText();

    std::string_view text_;
    LenientNumberReader numbers_;
    std::size_t position_ = 0;
    bool ended_ = false;
    bool noLineEndLeft_ = false;
};

// The rows of an index text as far as kIndexReplyLimits let: rows beyond the
// first 20,000, or past the text's first 2 MiB, are left out and cut is set.
// replyCut says the request layer delivered only the reply's start: its last
// row, which may be part of one, is left out too.
struct IndexText {
    std::vector<IndexRow> rows;
    bool cut = false;
};
IndexText ReadIndexText(std::string_view text, bool replyCut = false);
