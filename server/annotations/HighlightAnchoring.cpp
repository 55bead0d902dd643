#include "HighlightAnchoring.h"

#include "server/common/DecimalInteger.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>

namespace ulklibrary {

namespace {

// The first index of the page text whose reader offset reaches offset.
std::size_t IndexOf(const VisibleTextMap& page, int offset) {
    std::size_t low = 0;
    std::size_t high = page.text.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (page.ReaderOffset(middle) < offset)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// All pages of an edition in one text, so that one search covers the book.
struct BookText {
    std::string text;
    std::vector<std::size_t> pageStart; // index in text of each page's first character

    explicit BookText(const std::vector<VisibleTextMap>& pages) {
        for (const VisibleTextMap& page : pages) {
            pageStart.push_back(text.size());
            text += page.text;
            text.push_back('\0'); // no match spans two pages
        }
    }

    std::size_t PageAt(std::size_t index) const {
        return static_cast<std::size_t>(
                   std::upper_bound(pageStart.begin(), pageStart.end(), index) -
                   pageStart.begin()) -
               1;
    }
};

// Up to count characters of the book's text before (backwards) or from
// (forwards) the byte at, nearest first. A page's end reads as a blank, as
// a paragraph's does: a passage that a new edition puts on another page, or
// at a page's start, keeps its context.
std::u32string ContextOf(const std::string& text, std::size_t at, std::size_t count,
                         bool backwards) {
    std::u32string context;
    while (context.size() < count && (backwards ? at > 0 : at < text.size())) {
        char32_t code = 0;
        if (backwards) {
            --at;
            while (at > 0 && utf8::IsContinuation(static_cast<unsigned char>(text[at])))
                --at;
            code = utf8::DecodeAt(text, at).codePoint;
        } else {
            const utf8::Decoded decoded = utf8::DecodeAt(text, at);
            code = decoded.codePoint;
            at += decoded.length;
        }
        if (code == U'\0')
            code = U' ';
        if (code == U' ' && !context.empty() && context.back() == U' ')
            continue; // an empty page adds nothing
        context.push_back(code);
    }
    return context;
}

// The words of a context (nearest the text first), parted by blanks.
std::vector<std::u32string_view> WordsOf(const std::u32string& context) {
    std::vector<std::u32string_view> words;
    const std::u32string_view text = context;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t blank = std::min(text.find(U' ', at), text.size());
        if (blank > at)
            words.push_back(text.substr(at, blank - at));
        at = blank + 1;
    }
    return words;
}

// What a word weighs: its characters and the blank that parts it.
std::size_t Weight(std::u32string_view word) {
    return word.size() + 1;
}

std::size_t Weight(const std::vector<std::u32string_view>& words) {
    std::size_t weight = 0;
    for (std::u32string_view word : words)
        weight += Weight(word);
    return weight;
}

// How much of old (a context, nearest the text first) a new context keeps,
// by weight: old's weight less the fewest edits, word by word (a word
// dropped, added or changed costs its weight), that turn old into the start
// of window. Words, not letters: two unrelated passages share many letters
// in some order, but few words in the same order. The window is longer, so
// that words added near the text push none of old out of reach; old's
// farthest word may be cut off, so the start of a word matches it.
std::size_t Kept(const std::vector<std::u32string_view>& old, const std::u32string& window) {
    const std::vector<std::u32string_view> now = WordsOf(window);
    std::vector<std::size_t> row(now.size() + 1, 0);
    for (std::size_t j = 1; j < row.size(); ++j)
        row[j] = row[j - 1] + Weight(now[j - 1]);
    for (std::size_t i = 1; i <= old.size(); ++i) {
        const std::u32string_view word = old[i - 1];
        std::size_t diagonal = row[0];
        row[0] += Weight(word);
        for (std::size_t j = 1; j <= now.size(); ++j) {
            const bool same = now[j - 1] == word ||
                              (i == old.size() && now[j - 1].substr(0, word.size()) == word);
            const std::size_t above = row[j];
            row[j] = std::min({above + Weight(word), row[j - 1] + Weight(now[j - 1]),
                               diagonal + (same ? 0 : Weight(word) + Weight(now[j - 1]))});
            diagonal = above;
        }
    }
    const std::size_t edits = *std::min_element(row.begin(), row.end());
    return Weight(old) - std::min(edits, Weight(old));
}

} // namespace

HighlightQuote QuoteOf(const VisibleTextMap& page, const AnchoredHighlight& highlight) {
    const std::string_view text = page.text;
    std::size_t from = IndexOf(page, highlight.start);
    const std::size_t to = std::max(from, IndexOf(page, highlight.end));
    // The blank that parts two paragraphs is no character of the reader's:
    // it goes before the text, not in it.
    while (from < to && text[from] == ' ' && page.ReaderOffset(from + 1) == page.ReaderOffset(from))
        ++from;
    std::size_t before = from;
    for (std::size_t n = 0; n < kQuoteContextCharacters && before > 0; ++n) {
        --before;
        while (before > 0 && utf8::IsContinuation(static_cast<unsigned char>(text[before])))
            --before;
    }
    return {std::string(text.substr(before, from - before)),
            std::string(text.substr(from, to - from)),
            std::string(utf8::PrefixOf(text.substr(to), kQuoteContextCharacters)), from};
}

std::vector<StoredHighlight> ParseHighlightRecords(std::string_view records) {
    std::vector<StoredHighlight> highlights;
    while (!records.empty()) {
        const std::size_t end = records.find("@@");
        const std::string_view record = records.substr(0, end);
        records = end == std::string_view::npos ? std::string_view() : records.substr(end + 2);
        const std::size_t first = record.find(',');
        const std::size_t second =
            first == std::string_view::npos ? first : record.find(',', first + 1);
        if (second == std::string_view::npos)
            continue;
        const std::optional<int> start = ParseInteger(record.substr(0, first));
        const std::optional<int> stop = ParseInteger(record.substr(first + 1, second - first - 1));
        if (start && stop)
            highlights.push_back({*start, *stop, std::string(record.substr(second + 1))});
    }
    return highlights;
}

std::string HighlightedText(const VisibleTextMap& page, const AnchoredHighlight& highlight) {
    const std::size_t from = IndexOf(page, highlight.start);
    const std::size_t to = std::max(from, IndexOf(page, highlight.end));
    return page.text.substr(from, to - from);
}

std::vector<HighlightPlacement> PlaceHighlights(const std::vector<VisibleTextMap>& oldPages,
                                                const std::vector<VisibleTextMap>& newPages,
                                                const std::vector<AnchoredHighlight>& highlights) {
    const BookText oldBook(oldPages);
    const BookText book(newPages);
    std::vector<HighlightPlacement> placements(highlights.size());
    for (std::size_t h = 0; h < highlights.size(); ++h) {
        const AnchoredHighlight& highlight = highlights[h];
        if (highlight.page < 0 || static_cast<std::size_t>(highlight.page) >= oldPages.size())
            continue;
        const std::size_t oldPage = static_cast<std::size_t>(highlight.page);
        const VisibleTextMap& old = oldPages[oldPage];
        const std::size_t from = IndexOf(old, highlight.start);
        const std::size_t to = std::max(from, IndexOf(old, highlight.end));
        const std::string text = old.text.substr(from, to - from);
        if (text.empty())
            continue;
        const std::u32string leading = ContextOf(oldBook.text, oldBook.pageStart[oldPage] + from,
                                                 kQuoteContextCharacters, true);
        const std::u32string trailing = ContextOf(oldBook.text, oldBook.pageStart[oldPage] + to,
                                                  kQuoteContextCharacters, false);
        const std::vector<std::u32string_view> wordsBefore = WordsOf(leading);
        const std::vector<std::u32string_view> wordsAfter = WordsOf(trailing);
        // The mean of the two sides' shares kept, of those that have words:
        // one side may have been rewritten if the other stands as it was.
        const std::size_t sides = (wordsBefore.empty() ? 0 : 1) + (wordsAfter.empty() ? 0 : 1);
        const auto share = [&](std::size_t keptBefore, std::size_t keptAfter) {
            if (sides == 0)
                return 1.0;
            const auto part = [](std::size_t kept, std::size_t weight) {
                return weight == 0 ? 0.0 : static_cast<double>(kept) / static_cast<double>(weight);
            };
            return (part(keptBefore, Weight(wordsBefore)) + part(keptAfter, Weight(wordsAfter))) /
                   static_cast<double>(sides);
        };
        const double wantedPage = oldPages.size() > 1
                                      ? static_cast<double>(highlight.page) *
                                            static_cast<double>(newPages.size() - 1) /
                                            static_cast<double>(oldPages.size() - 1)
                                      : 0.0;
        const double wantedPoint =
            static_cast<double>(from) / std::max<double>(1, static_cast<double>(old.text.size()));

        // Every place of the text; the context decides among them.
        struct Candidate {
            std::size_t index; // in the book's text
            double pageDistance;
            double pointDistance;
        };
        std::vector<Candidate> candidates;
        const std::boyer_moore_horspool_searcher searcher(text.begin(), text.end());
        for (auto at = book.text.begin();;) {
            const auto found = std::search(at, book.text.end(), searcher);
            if (found == book.text.end())
                break;
            const std::size_t index = static_cast<std::size_t>(found - book.text.begin());
            const std::size_t page = book.PageAt(index);
            const double size =
                std::max<double>(1, static_cast<double>(newPages[page].text.size()));
            candidates.push_back(
                {index, std::abs(static_cast<double>(page) - wantedPage),
                 std::abs(static_cast<double>(index - book.pageStart[page]) / size - wantedPoint)});
            at = found + 1;
        }
        HighlightPlacement& placement = placements[h];
        placement.textFound = !candidates.empty();
        const auto nearer = [](const Candidate& a, const Candidate& b) {
            return a.pageDistance != b.pageDistance ? a.pageDistance < b.pageDistance
                                                    : a.pointDistance < b.pointDistance;
        };
        if (candidates.size() > kMaxComparedPlaces) {
            std::nth_element(candidates.begin(), candidates.begin() + kMaxComparedPlaces,
                             candidates.end(), nearer);
            candidates.resize(kMaxComparedPlaces);
        }
        // The same context on both sides first, which most places of a
        // lightly revised edition have and which costs no comparison.
        const Candidate* best = nullptr;
        double bestShare = 0;
        for (const Candidate& candidate : candidates)
            if (ContextOf(book.text, candidate.index, leading.size(), true) == leading &&
                ContextOf(book.text, candidate.index + text.size(), trailing.size(), false) ==
                    trailing &&
                (!best || nearer(candidate, *best))) {
                best = &candidate;
                bestShare = 1.0;
            }
        if (!best)
            for (const Candidate& candidate : candidates) {
                const std::size_t window = 2 * kQuoteContextCharacters;
                const std::size_t keptBefore =
                    Kept(wordsBefore, ContextOf(book.text, candidate.index, window, true));
                if (best && share(keptBefore, Weight(wordsAfter)) < bestShare)
                    continue; // cannot do better than the best so far
                const double found =
                    share(keptBefore,
                          Kept(wordsAfter,
                               ContextOf(book.text, candidate.index + text.size(), window, false)));
                if (!best || found > bestShare ||
                    (found == bestShare && nearer(candidate, *best))) {
                    best = &candidate;
                    bestShare = found;
                }
            }
        if (!best)
            continue;
        placement.contextMatch = bestShare;
        if (placement.contextMatch < kMinContextMatch)
            continue;
        const std::size_t page = book.PageAt(best->index);
        const std::size_t start = best->index - book.pageStart[page];
        placement.place =
            AnchoredHighlight{static_cast<int>(page), newPages[page].ReaderOffset(start),
                              newPages[page].ReaderOffset(start + text.size())};
    }
    return placements;
}

std::vector<std::optional<AnchoredHighlight>>
ReanchorHighlights(const std::vector<VisibleTextMap>& oldPages,
                   const std::vector<VisibleTextMap>& newPages,
                   const std::vector<AnchoredHighlight>& highlights) {
    std::vector<std::optional<AnchoredHighlight>> places;
    places.reserve(highlights.size());
    for (HighlightPlacement& placement : PlaceHighlights(oldPages, newPages, highlights))
        places.push_back(std::move(placement.place));
    return places;
}

std::vector<std::optional<std::size_t>>
MatchPictures(const std::vector<PictureRecord>& oldPictures,
              const std::vector<PictureRecord>& newPictures) {
    std::vector<bool> taken(newPictures.size(), false);
    std::unordered_multimap<std::string_view, std::size_t> byImage;
    for (std::size_t i = 0; i < newPictures.size(); ++i)
        byImage.emplace(newPictures[i].largeBitmap, i);
    std::vector<std::optional<std::size_t>> matches(oldPictures.size());
    // Same image first, for all pictures, so that a caption match cannot
    // take a picture another one has by content.
    for (std::size_t i = 0; i < oldPictures.size(); ++i) {
        const auto [first, last] = byImage.equal_range(oldPictures[i].largeBitmap);
        for (auto candidate = first; candidate != last; ++candidate)
            if (!taken[candidate->second]) {
                taken[candidate->second] = true;
                matches[i] = candidate->second;
                break;
            }
    }
    for (std::size_t i = 0; i < oldPictures.size(); ++i) {
        if (matches[i])
            continue;
        for (std::size_t j = 0; j < newPictures.size(); ++j)
            if (!taken[j] && newPictures[j].caption == oldPictures[i].caption) {
                taken[j] = true;
                matches[i] = j;
                break;
            }
    }
    return matches;
}

} // namespace ulklibrary
