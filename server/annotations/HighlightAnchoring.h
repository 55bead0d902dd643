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

// Characters (code points) of context taken on each side of a highlight,
// for export and for finding it again in a new edition.
constexpr std::size_t kQuoteContextCharacters = 32;

// A highlight's text with the text round it on its page, as the page's
// visible text has it: up to kQuoteContextCharacters characters on each
// side, fewer at the page's start and end.
struct HighlightQuote {
    std::string prefix;
    std::string exact;
    std::string suffix;
    std::size_t index = 0; // of exact in the page's visible text, in bytes
};
HighlightQuote QuoteOf(const VisibleTextMap& page, const AnchoredHighlight& highlight);

// The share of a highlight's old context (both sides together, up to
// kQuoteContextCharacters each, read across page ends) that a place in a new
// edition must have round the same text to be taken as that highlight. Below
// it the same words stand in another passage (a phrase a chapter repeats, a
// chapter deleted while the phrase stays elsewhere): the highlight is kept
// aside rather than moved onto them.
constexpr double kMinContextMatch = 0.6;

// The places of a highlight's text whose context is compared: those nearest
// its old place. Comparing costs the same for each place, and a short text
// (a word, a letter) stands thousands of times in a book, so without a
// bound a client's highlights of one letter would make a new edition's
// import take hours; such a text is placed by its context only near where
// it was, else kept aside.
constexpr std::size_t kMaxComparedPlaces = 256;

// Where one highlight went, and if nowhere, how near it came.
struct HighlightPlacement {
    std::optional<AnchoredHighlight> place;
    bool textFound = false;  // the text stands somewhere in the new edition
    double contextMatch = 0; // the best share of the context matched, 0 to 1
};

// Where each highlight of an old edition goes in a new one: where its text
// stands exactly, with the most of its context matched (each side's
// characters nearest the text first, an edit distance that lets a few
// characters be added, dropped or changed), at least kMinContextMatch of
// it; of equal places the nearest to its old place (the page at the same
// point of the book, then the same point of the page). Of a text standing
// more than kMaxComparedPlaces times, only the places nearest are compared. A highlight whose
// old page had no text round it needs the text alone. Offsets count as the
// reader counts.
std::vector<HighlightPlacement> PlaceHighlights(const std::vector<VisibleTextMap>& oldPages,
                                                const std::vector<VisibleTextMap>& newPages,
                                                const std::vector<AnchoredHighlight>& highlights);

// PlaceHighlights' places alone: null for a highlight kept aside.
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
