#pragma once

#include "ContentsEntry.h"
#include "LenientNumber.h"

#include <cstddef>
#include <string_view>

// Reads a GetContents reply entry by entry. Each entry is four fields,
//   id TAB parentId TAB title TAB page LF
// found by searching for the TABs and the LF from field to field, so a title
// may hold line breaks, and a line short of a TAB takes its missing fields
// from the text after it. The reply ends at its first NUL, if any. One pass
// over the reply, however it is made.
class ContentsReader {
public:
    explicit ContentsReader(std::string_view reply);

    // Delivers the next entry; false at the end of the reply, or when the
    // entry there is incomplete (it lacks a TAB or its closing LF), which is
    // dropped and ends the reading.
    bool ReadContentsLine(ContentsEntry& entry);

private:
    std::string_view reply_;
    LenientNumberReader numbers_;
    std::size_t position_ = 0;
};
