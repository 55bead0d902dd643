#pragma once

#include "server/books/BookModel.h"
#include "server/books/VisibleText.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ulklibrary {

// A highlight as stored: a page and the reader's character offsets on it.
struct AnchoredHighlight {
    int page = 0;
    int start = 0;
    int end = 0;
};

// One record of a page's stored highlights.
struct StoredHighlight {
    int start = 0;
    int end = 0;
    std::string text;
};

// The records of a stored form ("start,end,text@@" each); malformed ones
// are left out.
std::vector<StoredHighlight> ParseHighlightRecords(std::string_view records);

// Where each highlight of an old edition goes in a new one: first where
// its text stands with the same context on both sides, else where its text
// alone stands, either taken nearest to its old place (the page at the
// same point of the book, then the same point of the page). Null when the
// text is nowhere in the new edition. Offsets count as the reader counts.
std::vector<std::optional<AnchoredHighlight>>
ReanchorHighlights(const std::vector<VisibleTextMap>& oldPages,
                   const std::vector<VisibleTextMap>& newPages,
                   const std::vector<AnchoredHighlight>& highlights);

// The text a highlight covers on its page.
std::string HighlightedText(const VisibleTextMap& page, const AnchoredHighlight& highlight);

// Where each picture of an old edition is in a new one: the picture with the
// same image (the same bitmap), else the first one not yet taken with the
// same caption. Null when there is none.
std::vector<std::optional<std::size_t>>
MatchPictures(const std::vector<PictureRecord>& oldPictures,
              const std::vector<PictureRecord>& newPictures);

} // namespace ulklibrary
