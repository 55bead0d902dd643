#include "HighlightAnchoring.h"

#include "server/common/DecimalInteger.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <unordered_map>

namespace ulklibrary {

namespace {

// Characters of context kept on each side of a highlight's text.
constexpr std::size_t kContextChars = 32;

// Where the kContextChars characters of text before the byte at begin
// start, never inside a character.
std::size_t ContextStart(const std::string& text, std::size_t at) {
    for (std::size_t characters = 0; at > 0 && characters < kContextChars; ++characters) {
        --at;
        while (at > 0 && utf8::IsContinuation(static_cast<unsigned char>(text[at])))
            --at;
    }
    return at;
}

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

struct Match {
    std::size_t page = 0;
    std::size_t index = 0; // in the page's text
};

// The occurrence of needle nearest to the old place: the page at the same
// point of the book first, then the same point of the page.
std::optional<Match> Nearest(const BookText& book, const std::string& needle, double wantedPage,
                             double wantedPoint, const std::vector<VisibleTextMap>& pages) {
    std::optional<Match> best;
    double bestPage = 0;
    double bestPoint = 0;
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    for (auto at = book.text.begin();;) {
        const auto found = std::search(at, book.text.end(), searcher);
        if (found == book.text.end())
            break;
        const std::size_t index = static_cast<std::size_t>(found - book.text.begin());
        const std::size_t page = book.PageAt(index);
        const std::size_t inPage = index - book.pageStart[page];
        const double pageDistance = std::abs(static_cast<double>(page) - wantedPage);
        const double size = std::max<double>(1, static_cast<double>(pages[page].text.size()));
        const double pointDistance = std::abs(static_cast<double>(inPage) / size - wantedPoint);
        if (!best || pageDistance < bestPage ||
            (pageDistance == bestPage && pointDistance < bestPoint)) {
            best = Match{page, inPage};
            bestPage = pageDistance;
            bestPoint = pointDistance;
        }
        at = found + 1;
    }
    return best;
}

} // namespace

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

std::vector<std::optional<AnchoredHighlight>>
ReanchorHighlights(const std::vector<VisibleTextMap>& oldPages,
                   const std::vector<VisibleTextMap>& newPages,
                   const std::vector<AnchoredHighlight>& highlights) {
    const BookText book(newPages);
    std::vector<std::optional<AnchoredHighlight>> placed;
    placed.reserve(highlights.size());
    for (const AnchoredHighlight& highlight : highlights) {
        if (highlight.page < 0 || static_cast<std::size_t>(highlight.page) >= oldPages.size()) {
            placed.emplace_back();
            continue;
        }
        const VisibleTextMap& old = oldPages[static_cast<std::size_t>(highlight.page)];
        const std::size_t from = IndexOf(old, highlight.start);
        const std::size_t to = std::max(from, IndexOf(old, highlight.end));
        const std::string text = old.text.substr(from, to - from);
        if (text.empty()) {
            placed.emplace_back();
            continue;
        }
        const std::size_t before = ContextStart(old.text, from);
        const std::string leading = old.text.substr(before, from - before);
        const std::string trailing(
            utf8::PrefixOf(std::string_view(old.text).substr(to), kContextChars));
        const double wantedPage = oldPages.size() > 1
                                      ? static_cast<double>(highlight.page) *
                                            static_cast<double>(newPages.size() - 1) /
                                            static_cast<double>(oldPages.size() - 1)
                                      : 0.0;
        const double wantedPoint =
            static_cast<double>(from) / std::max<double>(1, static_cast<double>(old.text.size()));
        // The text with its context on both sides, then on one side (the
        // other may have changed), then alone.
        const std::pair<std::string, std::size_t> needles[] = {
            {leading + text + trailing, leading.size()},
            {leading + text, leading.size()},
            {text + trailing, 0},
            {text, 0}};
        std::optional<Match> match;
        std::size_t skip = 0;
        for (const auto& [needle, offset] : needles) {
            if (needle.size() == text.size() && &needle != &needles[3].first)
                continue; // no context on that side
            match = Nearest(book, needle, wantedPage, wantedPoint, newPages);
            skip = offset;
            if (match)
                break;
        }
        if (!match) {
            placed.emplace_back();
            continue;
        }
        const VisibleTextMap& page = newPages[match->page];
        const std::size_t start = match->index + skip;
        placed.push_back(AnchoredHighlight{static_cast<int>(match->page), page.ReaderOffset(start),
                                           page.ReaderOffset(start + text.size())});
    }
    return placed;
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
